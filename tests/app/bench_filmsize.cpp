// Not a test: the editor at a film's size, step by step, beside a short project.
//
// Builds two projects through the real main window (media import with its
// probe, thumbnails and waveform; subtitle import; save): a 110-minute
// 640x360 video with 2,000 subtitles that carry markup and non-ASCII text,
// and a 60 s video with 20. Then, round after round with the order flipped,
// opens each from its saved project in a fresh window (once the start page
// lists its library, as a user first can) and takes the steps a user takes:
// open, scroll to the end, each zoom click out to the widest and
// in to the closest and back, select a subtitle in view, delete it, undo,
// save. For every step it prints the longest interface stall (how much later
// than asked a 5 ms timer on the interface thread came, from the step's click
// until the window has settled), the medians of the rounds side by side with
// their ratio, the same for a bare thread of the process that only sleeps (a
// stall it meets too is the machine's), and the slowest event of the step.
//
// The videos are made once with ffmpeg and kept in the build's bench-media
// folder. Settings, projects and work files go to a scratch folder. Run it
// on a screen of a real size, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/tests/bin/bench_filmsize [rounds=3]
// With HALCREST_BENCH_STEPS=<file> it writes each step's name, project and
// span (CLOCK_MONOTONIC seconds) there, to cut a profile taken with
// `perf record -k CLOCK_MONOTONIC` into steps.

#include "app/FirstShowWidget.h"
#include "app/MainWidget.h"
#include "app/TopWidget.h"
#include "app/project/ProjectConfig.h"
#include "app/services/MediaOperations.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "style/AttrabuteProfileWidget.h"
#include "timeline/CTrackItem.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyTableListWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "BenchmarkSupport.h"
#include "TestSupport.h"

using MyQtCustom::ModalResponder;

namespace {

constexpr int kTickMs = 5;
// After a step's own work, the window runs this long so that what it left to
// timers (pictures, delayed loaders, deletions) counts to the step.
constexpr int kSettleMs = 400;

// The slowest top-level event since the last reset, named by its receiver.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        // Named before it runs: the event may delete its receiver.
        const char *className = receiver->metaObject()->className();
        const QObject *parent = receiver->parent();
        const char *parentName = parent ? parent->metaObject()->className() : nullptr;
        const int type = int(event->type());
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(receiver, event);
        const double ms = clock.nsecsElapsed() / 1e6;
        --m_depth;
        if (ms > m_slowestMs) {
            m_slowestMs = ms;
            m_slowest =
                QStringLiteral("%1%2 event %3")
                    .arg(receiver == m_stepAction ? QStringLiteral("the step's own action")
                                                  : QString::fromLatin1(className))
                    .arg(parentName ? QStringLiteral(" in ") + QString::fromLatin1(parentName)
                                    : QString())
                    .arg(type);
        }
        return result;
    }

    // The object whose event is the step itself (the click).
    void setStepAction(const QObject *action) { m_stepAction = action; }
    void resetSlowest()
    {
        m_slowestMs = 0.0;
        m_slowest.clear();
    }
    double slowestMs() const { return m_slowestMs; }
    QString slowest() const { return m_slowest; }

private:
    int m_depth = 0;
    const QObject *m_stepAction = nullptr;
    double m_slowestMs = 0.0;
    QString m_slowest;
};

// How much later than asked a timer on the interface thread came, at most.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestMs = std::max(m_longestMs, (now - m_last) / 1e6 - kTickMs);
            m_last = now;
        });
    }
    void start()
    {
        m_longestMs = 0.0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        // A stall still running when the step ends counts too.
        return std::max(m_longestMs, (m_clock.nsecsElapsed() - m_last) / 1e6 - kTickMs);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longestMs = 0.0;
};

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds (checked every few milliseconds).
bool runUntil(const std::function<bool()> &done, int limitMs = 600000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        runFor(5);
    }
    return true;
}

struct StepResult
{
    double stallMs = 0.0;
    double bareMs = 0.0;
    double slowestEventMs = 0.0;
    QString slowestEvent;
};

// What the user's project is made of.
struct ProjectContents
{
    QString name;
    int seconds = 0;
    int cues = 0;
    QString video;
    QString subtitles;
    QString description; // the saved project
};

QString timeText(qint64 ms)
{
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                             ms / 1000 % 60, ms % 1000);
}

// Cues spread over the whole length, with markup and text from several scripts.
QByteArray srtText(int cues, int seconds)
{
    static const char *const lines[] = {
        "<i>Où est la gare, s'il vous plaît?</i>",
        "<b>¿Dónde está el andén número 7?</b>",
        "Der Zug fährt um <u>halb acht</u> ab.",
        "<font color=\"#ffcc00\">火车几点出发？</font>\n我们快要迟到了。",
        "Поезд отправляется с платформы <i>три</i>.",
        "{\\an8}電車は七時半に出ます。",
        "The <b>last</b> train — don't miss it ♪",
    };
    const qint64 spacing = qint64(seconds) * 1000 / cues;
    QByteArray text;
    for (int i = 0; i < cues; ++i) {
        const qint64 start = i * spacing;
        const qint64 end = start + spacing * 3 / 4;
        text += QByteArray::number(i + 1) + "\n" + timeText(start).toLatin1() + " --> " +
                timeText(end).toLatin1() + "\n" + QByteArray(lines[i % 7]) + "\n\n";
    }
    return text;
}

// A small, quick video: a moving test picture at one frame a second and a
// tone that swells and fades, so the waveform has a shape.
bool makeVideo(const QString &path, int seconds)
{
    if (QFileInfo(path).size() > 0)
        return true;
    std::printf("making %s (once)...\n", qPrintable(QFileInfo(path).fileName()));
    std::fflush(stdout);
    const QString partial = path + ".part.mp4";
    // About 25 MB for the film: 20 kb/s of picture, 8 kb/s of sound.
    const QStringList arguments = {
        "-f",       "lavfi",
        "-i",       "testsrc2=size=640x360:rate=1",
        "-f",       "lavfi",
        "-i",       "aevalsrc='0.8*sin(2*PI*330*t)*abs(sin(2*PI*t/7))':s=8000",
        "-t",       QString::number(seconds),
        "-c:v",     "libx264",
        "-preset",  "ultrafast",
        "-g",       "10",
        "-b:v",     "20k",
        "-pix_fmt", "yuv420p",
        "-c:a",     "aac",
        "-b:a",     "8k",
        "-ac",      "1"};
    const bool made = TestSupport::makeMedia(partial, arguments);
    return made && QFile::rename(partial, path);
}

TrackLine *subtitleRow(MainWidget *window)
{
    return window->timeline()->GetTrackLine4ID(TimeLineWidget::kSubtitleListId);
}

TrackLine *mediaRow(MainWidget *window)
{
    return window->timeline()->GetTrackLine4ID(TimeLineWidget::kVideoListId);
}

bool projectOpen(MainWidget *window, int cues)
{
    TrackLine *subtitles = subtitleRow(window);
    TrackLine *media = mediaRow(window);
    return subtitles && media && !subtitles->isLoading() && subtitles->itemCount() == cues &&
           media->itemCount() == 1;
}

std::unique_ptr<MainWidget> newWindow()
{
    auto window = std::make_unique<MainWidget>();
    window->show();
    runFor(50);
    return window;
}

// A project can be opened from the library once the start page lists it
// (1.2 s after the window is made); the style panel has listed its profiles
// by then (1 s after the panels are made, right after the first paint).
bool libraryListed(MainWidget *window)
{
    auto *startPage = window->findChild<FirstShowWidget *>();
    auto *library = startPage ? startPage->findChild<MyTableListWidget *>() : nullptr;
    auto *profiles = window->findChild<AttrabuteProfileWidget *>();
    return library && !library->m_privateDatas.isEmpty() && profiles && profiles->isLoaded();
}

void closeWindow(std::unique_ptr<MainWidget> window)
{
    // The rows' engine lists outlive the window.
    if (window->isProjectMode()) {
        for (TrackLine *line : window->timeline()->trackLines)
            line->removeAllTrackItems();
    }
    window.reset();
    runFor(50);
}

// Through the window as a user would: new project, import the video (no
// recognition), import the subtitle file, save.
bool buildProject(ProjectContents &contents)
{
    std::unique_ptr<MainWidget> window = newWindow();
    window->openproject_slots(QStringLiteral("NULL"));
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText(QStringLiteral("No")));
    QElapsedTimer clock;
    clock.start();
    window->mediaOperations()->importMedia(contents.video);
    const double importMs = clock.elapsed();
    window->mediaOperations()->importSubtitle(contents.subtitles);
    if (!runUntil([&] { return projectOpen(window.get(), contents.cues); }))
        return false;
    if (!window->project()->SaveProject(false)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(window->project()->lastError()));
        return false;
    }
    contents.description = window->project()->descriptionFile();
    std::printf("built %s: media import %.1f s\n", qPrintable(contents.name), importMs / 1000.0);
    closeWindow(std::move(window));
    return true;
}

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Where the steps' spans go, when asked for.
FILE *stepLog()
{
    static FILE *log = qEnvironmentVariableIsEmpty("HALCREST_BENCH_STEPS")
                           ? nullptr
                           : std::fopen(qgetenv("HALCREST_BENCH_STEPS").constData(), "w");
    return log;
}

// Runs one step from the event loop, as a click arrives, then lets the window
// settle: until `settled` holds, and kSettleMs more.
StepResult measureStep(TimedApplication &app, const std::function<void()> &action,
                       const std::function<bool()> &settled)
{
    StallMeter meter;
    BenchmarkSupport::BareSleeper bare(kTickMs);
    app.resetSlowest();
    bool ran = false;
    QObject click;
    app.setStepAction(&click);
    meter.start();
    bare.start();
    QTimer::singleShot(0, &click, [&] {
        action();
        ran = true;
    });
    runUntil([&] { return ran && settled(); });
    runFor(kSettleMs);
    StepResult result;
    result.stallMs = meter.stop();
    result.bareMs = bare.stop();
    result.slowestEventMs = app.slowestMs();
    result.slowestEvent = app.slowest();
    app.setStepAction(nullptr);
    return result;
}

void click(QWidget *widget, QPoint at)
{
    for (QEvent::Type type :
         {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// A subtitle widget whose middle the user sees.
CTrackItem *subtitleInView(MainWidget *window)
{
    QWidget *viewport = window->timeline()->scrollArea->viewport();
    for (CTrackItem *item : subtitleRow(window)->trackItems) {
        if (!item->isVisible())
            continue;
        const QPoint middle = item->mapTo(viewport, item->rect().center());
        if (viewport->rect().contains(middle))
            return item;
    }
    return nullptr;
}

using Steps = std::vector<std::pair<QString, StepResult>>;

// One round on one project, in a fresh window.
Steps runSteps(TimedApplication &app, const ProjectContents &contents)
{
    Steps steps;
    const auto step = [&](
                          const QString &name, const std::function<void()> &action,
                          const std::function<bool()> &settled = [] { return true; }) {
        const double startedAt = monotonicSeconds();
        steps.emplace_back(name, measureStep(app, action, settled));
        if (FILE *log = stepLog()) {
            std::fprintf(log, "%s\t%s\t%.6f\t%.6f\t%.1f\n", qPrintable(contents.name),
                         qPrintable(name), startedAt, monotonicSeconds(),
                         steps.back().second.stallMs);
            std::fflush(log);
        }
    };
    std::unique_ptr<MainWidget> window = newWindow();
    if (!runUntil([&] { return libraryListed(window.get()); }, 60000))
        std::fprintf(stderr, "%s: the start page never listed the library\n",
                     qPrintable(contents.name));
    step(
        "open", [&] { window->openproject_slots(contents.description); },
        [&] { return projectOpen(window.get(), contents.cues); });
    TimeLineWidget *panel = window->timeline();
    TimeLineToolsBarWidget *bar = window->timelineToolBar();
    QScrollBar *scroll = panel->scrollArea->horizontalScrollBar();
    step("scroll to the end", [&] { scroll->triggerAction(QAbstractSlider::SliderToMaximum); });
    const auto clickButton = [](QWidget *button) {
        return [button] { click(button, button->rect().center()); };
    };
    const auto pps = [&] { return int(panel->graduation->pixelsPerSecond); };
    const int start = pps();
    while (pps() > bar->zoomLineSlider->minimum())
        step("zoom out, each click", clickButton(bar->zoomoutLineButton));
    while (pps() < bar->zoomLineSlider->maximum())
        step("zoom in, each click", clickButton(bar->zoomin1LineButton));
    while (pps() > start)
        step("zoom out, each click", clickButton(bar->zoomoutLineButton));
    CTrackItem *item = subtitleInView(window.get());
    if (!item) {
        std::fprintf(stderr, "%s: no subtitle in view after the zooms\n",
                     qPrintable(contents.name));
    } else {
        step("select a subtitle", [&] { click(item, item->rect().center()); });
        const int cues = subtitleRow(window.get())->itemCount();
        step("delete it", clickButton(bar->deleteButton),
             [&] { return subtitleRow(window.get())->itemCount() == cues - 1; });
        step("undo", clickButton(bar->undoButton),
             [&] { return subtitleRow(window.get())->itemCount() == cues; });
    }
    // The step lasts until the project's files are written.
    step("save", [&] { window->topWidget()->saveAction_slots(); },
         [&] { return !window->project()->isSaving(); });
    closeWindow(std::move(window));
    return steps;
}

// Per step name: the longest of each round, for each figure.
struct Collected
{
    std::map<QString, std::vector<double>> stall;
    std::map<QString, std::vector<double>> bare;
    std::map<QString, std::pair<double, QString>> slowestEvent;
    std::vector<QString> order;
};

void collect(Collected &into, const Steps &steps)
{
    std::map<QString, StepResult> longest;
    for (const auto &step : steps) {
        StepResult &kept = longest[step.first];
        kept.stallMs = std::max(kept.stallMs, step.second.stallMs);
        kept.bareMs = std::max(kept.bareMs, step.second.bareMs);
        if (step.second.slowestEventMs > kept.slowestEventMs) {
            kept.slowestEventMs = step.second.slowestEventMs;
            kept.slowestEvent = step.second.slowestEvent;
        }
        if (std::find(into.order.begin(), into.order.end(), step.first) == into.order.end())
            into.order.push_back(step.first);
    }
    for (const auto &step : longest) {
        into.stall[step.first].push_back(step.second.stallMs);
        into.bare[step.first].push_back(step.second.bareMs);
        auto &slowest = into.slowestEvent[step.first];
        if (step.second.slowestEventMs > slowest.first)
            slowest = {step.second.slowestEventMs, step.second.slowestEvent};
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // Never the user's settings, projects or work folder.
    for (const char *name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString folder = scratch.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        qputenv(name, folder.toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type >= QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    TimedApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 3;
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    // The program's folder: the codec library, fonts and helper programs.
    g_AppDirPath =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin")).absolutePath();
    qputenv("HALCREST_APP_DIR", g_AppDirPath.toUtf8());

    const QString media = BenchmarkSupport::generatedMediaFolder();
    ProjectContents film;
    film.name = QStringLiteral("film");
    film.seconds = 6600;
    film.cues = 2000;
    ProjectContents small;
    small.name = QStringLiteral("short");
    small.seconds = 60;
    small.cues = 20;
    for (ProjectContents *contents : {&film, &small}) {
        contents->video =
            media + QStringLiteral("/filmsize-%1s-640x360-20k.mp4").arg(contents->seconds);
        if (!makeVideo(contents->video, contents->seconds)) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(contents->video));
            return 1;
        }
        contents->subtitles = scratch.filePath(contents->name + QStringLiteral(".srt"));
        if (!TestSupport::writeFile(contents->subtitles,
                                    srtText(contents->cues, contents->seconds)))
            return 1;
    }
    const QString loadAtStart = BenchmarkSupport::machineLoad();
    for (ProjectContents *contents : {&film, &small}) {
        if (!buildProject(*contents)) {
            std::fprintf(stderr, "could not build the %s project\n", qPrintable(contents->name));
            return 1;
        }
    }

    Collected filmFigures;
    Collected smallFigures;
    for (int round = 0; round < rounds; ++round) {
        // The order flips every round.
        if (round % 2 == 0) {
            collect(filmFigures, runSteps(app, film));
            collect(smallFigures, runSteps(app, small));
        } else {
            collect(smallFigures, runSteps(app, small));
            collect(filmFigures, runSteps(app, film));
        }
        std::printf("round %d of %d done\n", round + 1, rounds);
        std::fflush(stdout);
    }

    const QSize screen = QApplication::primaryScreen()->size();
    std::printf("\nLongest interface stall per step, median of %d rounds (ms); a %d x %d screen\n",
                rounds, screen.width(), screen.height());
    std::printf("machine load (1 min average) at start %s, at end %s, %d cores\n",
                qPrintable(loadAtStart), qPrintable(BenchmarkSupport::machineLoad()),
                std::thread::hardware_concurrency());
    std::printf("%-22s %12s %12s %8s %15s   %s\n", "step", "110 min/2000", "60 s/20", "ratio",
                "bare thread", "slowest event of the film's step");
    for (const QString &step : filmFigures.order) {
        const double filmMs = BenchmarkSupport::median(filmFigures.stall[step]);
        const double smallMs = BenchmarkSupport::median(smallFigures.stall[step]);
        const auto &slowest = filmFigures.slowestEvent[step];
        std::printf("%-22s %12.1f %12.1f %8.1f %7.1f/%-7.1f   %.1f ms, %s\n", qPrintable(step),
                    filmMs, smallMs, filmMs / std::max(smallMs, 0.1),
                    BenchmarkSupport::median(filmFigures.bare[step]),
                    BenchmarkSupport::median(smallFigures.bare[step]), slowest.first,
                    qPrintable(slowest.second));
    }
    return 0;
}
