// Not a test: drives the translation page with many SRT files through the
// real helper program and prints how late the interface thread's timer got
// while the batch ran, against the same timer on the idle page first. It also
// times what a tab switch asks of the page (show, layout, style, texts),
// idle and while the batch runs. The interface thread's time while the
// batch runs is put down to its causes: starting a job's program (spawn),
// handling a program's end (reading its result, writing the output, choosing
// the next step) and laying out the rows that show the change, wall and
// processor time each, so that a stall explains itself; the longest stall is
// split into running, waiting for a processor and asleep, and set beside a
// bare thread of the same process that only sleeps a tick at a time (a stall
// that thread meets too is the machine's, not the program's). The layout
// requests the page hands out are counted, and the last line sets the longest
// interface event beside the goal of 15 ms.
//   bench_translatestall [files=200] [cues=40]
// The application folder is $HALCREST_APP_DIR, else ../../bin beside this
// program. Settings and work files go to a scratch folder of its own.

#include "BenchmarkSupport.h"

#include "common/JobProcess.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/TranslateSubtitleItemData.h"
#include "tools/TranstalteSubtitlesWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTickMs = 5;

// The interface thread's time on a processor and waiting for one, and how
// often it went to sleep in the kernel (waiting for a lock, the disk, a page)
// or waited for a page from the disk.
struct ThreadTimes
{
    double runningMs = 0.0;
    double waitingMs = 0.0;
    long sleeps = 0;
    long pageReads = 0;
};

// Call on the interface thread only: the file is the first caller's.
ThreadTimes threadTimes()
{
    // Opened once: reading a kept /proc file costs microseconds, opening it
    // far more, and the meter reads it at every tick.
    static const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    ThreadTimes times;
    char text[128];
    const ssize_t got = schedstat >= 0 ? ::pread(schedstat, text, sizeof text - 1, 0) : -1;
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    if (got > 0) {
        text[got] = '\0';
        if (std::sscanf(text, "%llu %llu", &running, &waiting) == 2) {
            times.runningMs = running / 1e6;
            times.waitingMs = waiting / 1e6;
        }
    }
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0) {
        times.sleeps = usage.ru_nvcsw;
        times.pageReads = usage.ru_majflt;
    }
    return times;
}

// A timer that notes how much later than asked each of its ticks came, and
// for the tick that came latest where the interface thread's time went: running,
// waiting for a processor (a busy machine), or asleep in the kernel.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_lateness.clear();
        m_ownLateness.clear();
        m_longest = Longest();
        m_clock.start();
        m_last = 0;
        m_lastTimes = threadTimes();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return m_longest.ms; }
    double percentileMs(double share) const
    {
        if (m_lateness.empty())
            return 0.0;
        std::vector<double> sorted = m_lateness;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<size_t>(share * (sorted.size() - 1))];
    }
    size_t ticks() const { return m_lateness.size(); }
    // The tick that came latest, and where the thread's time went since the one before.
    struct Longest
    {
        double ms = 0.0;
        double runningMs = 0.0;
        double waitingMs = 0.0; // for a processor
        long sleeps = 0;
        long pageReads = 0;
    };
    const Longest &longest() const { return m_longest; }
    // The longest lateness less the thread's wait for a processor in it: what
    // the program itself (or the kernel on its behalf) took.
    double longestOwnMs() const
    {
        return m_ownLateness.empty()
                   ? 0.0
                   : *std::max_element(m_ownLateness.begin(), m_ownLateness.end());
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const ThreadTimes times = threadTimes();
        const double lateness = std::max(0.0, (now - m_last) / 1e6 - kTickMs);
        const double waited = times.waitingMs - m_lastTimes.waitingMs;
        if (lateness > m_longest.ms) {
            m_longest =
                Longest{lateness, times.runningMs - m_lastTimes.runningMs, waited,
                        times.sleeps - m_lastTimes.sleeps, times.pageReads - m_lastTimes.pageReads};
        }
        m_lateness.push_back(lateness);
        m_ownLateness.push_back(std::max(0.0, lateness - waited));
        m_last = now;
        m_lastTimes = times;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    ThreadTimes m_lastTimes;
    Longest m_longest;
    std::vector<double> m_lateness;
    std::vector<double> m_ownLateness;
};

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the tools area asks of a page when its tab is chosen, from the click
// (an event waiting its turn in the queue) to the end of the repaint.
double timeTabSwitch(TranstalteSubtitlesWidget *page)
{
    QElapsedTimer clock;
    clock.start();
    double took = -1.0;
    QTimer::singleShot(0, page, [&] {
        page->hide();
        page->show();
        page->layoutWidgets();
        page->updateStyleSheet();
        page->retranslateUi();
        // Keep the language the batch was started with.
        page->languageComboBox->setCurrentIndex(page->languageComboBox->findData("es"));
        g_TranslateLanguage = QStringLiteral("es");
        page->repaint();
        took = clock.nsecsElapsed() / 1e6;
    });
    while (took < 0.0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return took;
}

// The calling thread's time on a processor so far.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A moment of the interface thread: wall clock and processor time.
struct Stamp
{
    double wallMs;
    double cpuMs;
};

QElapsedTimer g_wallClock;

Stamp now()
{
    return Stamp{g_wallClock.nsecsElapsed() / 1e6, threadCpuMs()};
}

// What the interface thread's time inside the events it hands out goes to.
enum Cause { Spawn, ProcessEnd, Layout, Other, CauseCount };
const char *const kCauseNames[CauseCount] = {"starting a program (spawn)",
                                             "a program's end (result, next step)",
                                             "row layout (state, progress)", "anything else"};

using CauseTimes = std::array<Stamp, CauseCount>;

// The causes measured inside the event being handed out now. Spawn and
// layout are timed where they happen; the rest of an event counts for a
// program's end when its receiver watches a job's program, else for
// anything else.
struct EventCauses
{
    bool open = false;
    Stamp spawn{0, 0};
    Stamp layout{0, 0};
    Stamp spawnStart{0, 0};
};
EventCauses g_event;

void addTo(Stamp &sum, const Stamp &from, const Stamp &to)
{
    sum.wallMs += to.wallMs - from.wallMs;
    sum.cpuMs += to.cpuMs - from.cpuMs;
}

// The translation page, with its row updates timed.
class MeasuredPage : public TranstalteSubtitlesWidget
{
public:
    void refreshItem(VoiceData *item) override
    {
        const Stamp start = now();
        TranstalteSubtitlesWidget::refreshItem(item);
        if (g_event.open)
            addTo(g_event.layout, start, now());
    }
    void Convertitem_updateProgress(VoiceData *item) override
    {
        const Stamp start = now();
        TranstalteSubtitlesWidget::Convertitem_updateProgress(item);
        if (g_event.open)
            addTo(g_event.layout, start, now());
    }
    // Times the start of every program the item's job runs.
    static void watchSpawns(VoiceData *item)
    {
        QObject::connect(&item->process, &JobProcess::stateChanged, item,
                         [](QProcess::ProcessState state) {
                             if (state == QProcess::Starting)
                                 g_event.spawnStart = now();
                             else if (g_event.open && g_event.spawnStart.wallMs > 0)
                                 addTo(g_event.spawn, g_event.spawnStart, now());
                             if (state != QProcess::Starting)
                                 g_event.spawnStart = Stamp{0, 0};
                         });
    }
};

// Times every event the interface thread hands out (the outermost dispatch
// only) and puts its time down to its causes, so that the longest stalls can
// be explained.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // Events that took this long or more are listed one by one.
    static constexpr double kSlowMs = 10.0;

    struct Slow
    {
        double ms;
        double cpuMs; // of that, on a processor
        CauseTimes causes;
        QString what;
    };

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_recording || m_depth > 0)
            return QApplication::notify(receiver, event);
        const QString what = QStringLiteral("%1 %2 (event %3)")
                                 .arg(QString::fromLatin1(receiver->metaObject()->className()),
                                      receiver->objectName())
                                 .arg(int(event->type()));
        // A notifier of a job's program (its end, or its output), or the end
        // of the writing of a job's output file.
        const bool jobProgram =
            (qobject_cast<QSocketNotifier *>(receiver) && receiver->parent() &&
             qobject_cast<JobProcess *>(receiver->parent())) ||
            (receiver->inherits("QFutureWatcherBase") &&
             qobject_cast<VoiceData *>(receiver->parent()));
        // A job process taking in the child made for it in the background.
        const bool childMade = qobject_cast<JobProcess *>(receiver) != nullptr;
        ++m_depth;
        g_event = EventCauses();
        g_event.open = true;
        const Stamp start = now();
        const bool result = QApplication::notify(receiver, event);
        const Stamp end = now();
        g_event.open = false;
        --m_depth;

        CauseTimes causes{};
        causes[Spawn] = g_event.spawn;
        causes[Layout] = g_event.layout;
        Stamp &rest = causes[childMade ? Spawn : jobProgram ? ProcessEnd : Other];
        rest.wallMs = end.wallMs - start.wallMs - g_event.spawn.wallMs - g_event.layout.wallMs;
        rest.cpuMs = end.cpuMs - start.cpuMs - g_event.spawn.cpuMs - g_event.layout.cpuMs;
        for (int cause = 0; cause < CauseCount; ++cause) {
            m_total[cause].wallMs += causes[cause].wallMs;
            m_total[cause].cpuMs += causes[cause].cpuMs;
            m_longest[cause].wallMs = std::max(m_longest[cause].wallMs, causes[cause].wallMs);
            m_longest[cause].cpuMs = std::max(m_longest[cause].cpuMs, causes[cause].cpuMs);
        }
        Stamp &kind = m_otherByKind[what];
        kind.wallMs += causes[Other].wallMs;
        kind.cpuMs += causes[Other].cpuMs;
        const double ms = end.wallMs - start.wallMs;
        m_longestEventMs = std::max(m_longestEventMs, ms);
        m_longestEventCpuMs = std::max(m_longestEventCpuMs, end.cpuMs - start.cpuMs);
        if (event->type() == QEvent::LayoutRequest) {
            ++m_layoutRequests;
            m_layoutRequestTime.wallMs += ms;
            m_layoutRequestTime.cpuMs += end.cpuMs - start.cpuMs;
        }
        if (ms >= kSlowMs)
            m_slow.push_back(Slow{ms, end.cpuMs - start.cpuMs, causes, what});
        return result;
    }
    void record(bool on) { m_recording = on; }
    // The most one event took on the interface thread, wall time.
    double longestEventMs() const { return m_longestEventMs; }
    // The most processor time one event took on the interface thread.
    double longestEventCpuMs() const { return m_longestEventCpuMs; }
    // The layout requests handed out, and the time they took.
    int layoutRequests() const { return m_layoutRequests; }
    const Stamp &layoutRequestTime() const { return m_layoutRequestTime; }
    std::vector<Slow> slowest(size_t count) const
    {
        std::vector<Slow> sorted = m_slow;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Slow &a, const Slow &b) { return a.ms > b.ms; });
        if (sorted.size() > count)
            sorted.resize(count);
        return sorted;
    }
    // Per cause: the most it took in one event, and all it took.
    const CauseTimes &longest() const { return m_longest; }
    const CauseTimes &total() const { return m_total; }
    // The kinds of event that took the most processor time outside the causes.
    std::vector<std::pair<QString, Stamp>> busiestOther(size_t count) const
    {
        std::vector<std::pair<QString, Stamp>> kinds(m_otherByKind.cbegin(), m_otherByKind.cend());
        std::sort(kinds.begin(), kinds.end(),
                  [](const auto &a, const auto &b) { return a.second.cpuMs > b.second.cpuMs; });
        if (kinds.size() > count)
            kinds.resize(count);
        return kinds;
    }

private:
    bool m_recording = false;
    int m_depth = 0;
    std::vector<Slow> m_slow;
    double m_longestEventMs = 0.0;
    double m_longestEventCpuMs = 0.0;
    int m_layoutRequests = 0;
    Stamp m_layoutRequestTime{0, 0};
    CauseTimes m_longest{};
    CauseTimes m_total{};
    std::map<QString, Stamp> m_otherByKind;
};

// The system's load averages (1, 5 and 15 minutes), as uptime shows them.
QString loadAverages()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2])
                              : QStringLiteral("unknown");
}

// The benchmark's own output stays readable: the jobs' logging is dropped.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

QByteArray srtText(int cues, int fileNumber)
{
    static const char *const lines[] = {
        "The house is big and the garden is green.", "We will go to the market tomorrow morning.",
        "My brother reads a book in the kitchen.", "The children play in the park after school."};
    QByteArray text;
    for (int i = 0; i < cues; ++i) {
        const int start = i * 3000;
        text += QByteArray::number(i + 1) + '\n';
        text += QString::asprintf("00:%02d:%02d,000 --> 00:%02d:%02d,500\n", start / 60000,
                                  start / 1000 % 60, start / 60000, start / 1000 % 60 + 2)
                    .toUtf8();
        text += QByteArray(lines[(i + fileNumber) % 4]) + "\n\n";
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // Never the user's settings or work folder.
    for (const char *name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        const QString folder = scratch.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        qputenv(name, folder.toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    g_wallClock.start();
    qInstallMessageHandler(quietMessages);
    TimedApplication app(argc, argv);
    const int fileCount = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 200;
    const int cueCount = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 40;
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    g_AppDirPath = qEnvironmentVariable("HALCREST_APP_DIR");
    if (g_AppDirPath.isEmpty())
        g_AppDirPath = QDir(QCoreApplication::applicationDirPath() + "/../../bin").absolutePath();
    if (!QFileInfo(GetEdgeTTSExePath()).isExecutable()) {
        std::fprintf(stderr, "no helper program in %s/data\n", qPrintable(g_AppDirPath));
        return 1;
    }

    QStringList files;
    const QString folder = scratch.filePath("subtitles");
    QDir().mkpath(folder);
    for (int i = 0; i < fileCount; ++i) {
        QFile file(folder + QStringLiteral("/episode%1.en.srt").arg(i + 1, 3, 10, QChar('0')));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(srtText(cueCount, i));
        files << file.fileName();
    }

    MeasuredPage page;
    page.resize(1366, 720);
    page.show();
    page.layoutWidgets();
    page.updateStyleSheet();
    page.retranslateUi();
    page.addItemsFromPaths(files);
    for (VoiceData *item : page.items())
        MeasuredPage::watchSpawns(item);
    page.languageComboBox->setCurrentIndex(page.languageComboBox->findData("es"));
    page.translateLangComboBox_slots();
    runFor(300);

    StallMeter meter;
    std::vector<double> idleSwitches;
    for (int i = 0; i < 9; ++i) {
        idleSwitches.push_back(timeTabSwitch(&page));
        runFor(50);
    }
    meter.start();
    runFor(2000);
    meter.stop();
    const double idleLongest = meter.longestMs();
    const double idleP99 = meter.percentileMs(0.99);

    const auto finished = [&page] {
        int ended = 0;
        for (const VoiceData *item : page.items())
            ended += item->state == VoiceData::StateDone || item->state == VoiceData::StateFailed;
        return ended;
    };
    const QString loadAtStart = loadAverages();
    QElapsedTimer batchClock;
    batchClock.start();
    const ThreadTimes before = threadTimes();
    meter.start();
    BenchmarkSupport::BareSleeper bare(kTickMs);
    bare.start();
    app.record(true);
    page.convertButton_slots();
    // The first half of the batch runs undisturbed: its stalls are the jobs'.
    while (finished() < fileCount / 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    meter.stop();
    const double bareLongest = bare.stop();
    app.record(false);
    const double busyLongest = meter.longestMs();
    const StallMeter::Longest busyLongestParts = meter.longest();
    const double busyLongestOwn = meter.longestOwnMs();
    const double busyP99 = meter.percentileMs(0.99);
    const size_t busyTicks = meter.ticks();
    const ThreadTimes after = threadTimes();
    const double halfSeconds = batchClock.elapsed() / 1000.0;
    std::vector<double> busySwitches;
    while (finished() < fileCount) {
        busySwitches.push_back(timeTabSwitch(&page));
        runFor(250);
    }
    const double batchSeconds = batchClock.elapsed() / 1000.0;

    int done = 0;
    for (const VoiceData *item : page.items())
        done += item->state == VoiceData::StateDone;
    std::printf("translation page, %d SRT files of %d cues, %d at a time: %d done in %.1f s\n",
                fileCount, cueCount, g_MaxParallelTasks, done, batchSeconds);
    std::printf("load average at the start %s, at the end %s (%d processors)\n",
                qPrintable(loadAtStart), qPrintable(loadAverages()), QThread::idealThreadCount());
    std::printf("interface thread, %d ms timer, lateness:\n", kTickMs);
    std::printf("  idle page        longest %7.1f ms   99th percentile %6.1f ms\n", idleLongest,
                idleP99);
    std::printf("  batch running    longest %7.1f ms   99th percentile %6.1f ms   (%zu ticks)\n",
                busyLongest, busyP99, busyTicks);
    std::printf("    the tick that came latest, %.1f ms after the one before: %.1f ms running, "
                "%.1f ms waiting for a processor, "
                "the rest asleep in the kernel (%ld sleeps, %ld pages read from disk)\n",
                busyLongestParts.ms + kTickMs, busyLongestParts.runningMs,
                busyLongestParts.waitingMs, busyLongestParts.sleeps, busyLongestParts.pageReads);
    std::printf("    the longest lateness less the wait for a processor in it: %.1f ms\n",
                busyLongestOwn);
    std::printf("  a bare thread of this process sleeping %d ms at a time, same span: longest "
                "%.1f ms\n",
                kTickMs, bareLongest);
    std::printf("  in the first %.1f s of the batch the thread ran %.0f ms and waited %.0f ms "
                "for a processor\n",
                halfSeconds, after.runningMs - before.runningMs,
                after.waitingMs - before.waitingMs);
    std::printf("  longest stall, batch / idle: %.2f\n",
                idleLongest > 0.0 ? busyLongest / idleLongest : 0.0);
    std::printf("tab switch (show, layout, style, texts, repaint), median of %zu / %zu:\n",
                idleSwitches.size(), busySwitches.size());
    const double idleSwitch = BenchmarkSupport::median(idleSwitches);
    const double busySwitch = BenchmarkSupport::median(busySwitches);
    std::printf("  idle %.1f ms, batch running %.1f ms, ratio %.2f\n", idleSwitch, busySwitch,
                idleSwitch > 0.0 ? busySwitch / idleSwitch : 0.0);
    std::printf("the interface thread's time in the first half of the batch, by cause "
                "(wall / on a processor):\n");
    std::printf("  %-38s %21s %21s\n", "", "most in one event", "in all");
    for (int cause = 0; cause < CauseCount; ++cause)
        std::printf("  %-38s %8.1f / %6.1f ms   %8.1f / %6.1f ms\n", kCauseNames[cause],
                    app.longest()[cause].wallMs, app.longest()[cause].cpuMs,
                    app.total()[cause].wallMs, app.total()[cause].cpuMs);
    std::printf("  layout requests handed out: %d, %.1f / %.1f ms in all\n", app.layoutRequests(),
                app.layoutRequestTime().wallMs, app.layoutRequestTime().cpuMs);
    std::printf("  of anything else, the most (wall / on a processor):\n");
    for (const auto &kind : app.busiestOther(5))
        std::printf("    %8.1f / %6.1f ms  %s\n", kind.second.wallMs, kind.second.cpuMs,
                    qPrintable(kind.first));
    std::printf("slowest events handed out in the first half of the batch "
                "(spawn / end / layout / other, wall ms):\n");
    const std::vector<TimedApplication::Slow> slowest = app.slowest(8);
    if (slowest.empty())
        std::printf("  none took %.0f ms or more\n", TimedApplication::kSlowMs);
    for (const TimedApplication::Slow &slow : slowest)
        std::printf("  %7.1f ms (%5.1f ms on a processor) = %5.1f / %5.1f / %5.1f / %5.1f  %s\n",
                    slow.ms, slow.cpuMs, slow.causes[Spawn].wallMs, slow.causes[ProcessEnd].wallMs,
                    slow.causes[Layout].wallMs, slow.causes[Other].wallMs, qPrintable(slow.what));
    std::printf("longest interface event while the batch ran: %.1f ms (%s 15 ms), %.1f ms on a "
                "processor at the most; longest stall: %.1f ms, less the wait for a processor "
                "%.1f ms; a bare sleeping thread's longest: %.1f ms\n",
                app.longestEventMs(), app.longestEventMs() < 15.0 ? "under" : "NOT under",
                app.longestEventCpuMs(), busyLongest, busyLongestOwn, bareLongest);
    return 0;
}
