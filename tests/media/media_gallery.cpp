// Shows the media operations at work in an editor-like window (player, tool
// bar and timeline on a main window stand-in) and saves screenshots of the
// whole screen at each step: the import's loading dialog and subtitle offer,
// the timeline with the media and subtitles, speech recognition and
// translation, the bilingual preview and the export's progress; then grabs a
// frame of the exported video with the media tool. Not a test: run it under
// Xvfb by hand.
//
//   media_gallery <folder for the pictures> [work folder]

#include "MediaTestSupport.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CRenderInterface.h"
#include "media/LoadingMedia2ProgressWidget.h"
#include "media/MediaObject.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/StyleHolderAccess.h"
#include "timeline/PlayWidget.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/ModalResponder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using MyQtCustom::ModalResponder;

namespace {

QString g_shots;

void shoot(const QString &name)
{
    QCoreApplication::processEvents();
    const QString path = g_shots + "/media-" + name + ".png";
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("saved %s\n", qPrintable(path));
    std::fflush(stdout);
}

// Takes the picture once the window is up, then runs `then` on it.
ModalResponder::Answer shootThen(const QString &name, const ModalResponder::Answer &then)
{
    return [name, then](QWidget *modal) {
        shoot(name);
        then(modal);
    };
}

void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Shows the frame at `time`: a paused renderer composes the frame of every
// seek; a stopped one is started and paused first.
void showFrameAt(PlayWidget *player, qint64 time)
{
    if (!VESDKManager::CRenderInterface::getInstance()->isPlaying()) {
        player->play();
        wait(300);
        player->pause();
    }
    player->seekTo(time);
    wait(800);
}

// The pictures the probe left in the project folder, side by side: the
// thumbnail, the strip's bitmaps and the waveform.
void showProbePictures(const QString &folder)
{
    QWidget panel;
    panel.setWindowTitle("Probe pictures");
    panel.setStyleSheet("background-color:#2e3033; color:#d2d2d2; font-size:14px;");
    auto *layout = new QVBoxLayout(&panel);
    const QDir project(folder);
    for (const QString &name : project.entryList({"*_thumb.png", "*_thumb_wav.png"}, QDir::Files)) {
        auto *label = new QLabel(name, &panel);
        layout->addWidget(label);
        auto *picture = new QLabel(&panel);
        picture->setPixmap(QPixmap(project.filePath(name)));
        picture->setStyleSheet("background-color:#111;");
        layout->addWidget(picture);
    }
    for (const QString &strip : project.entryList({"*_thumb"}, QDir::Dirs)) {
        layout->addWidget(new QLabel(strip + "/ (config and one bitmap per 5 s)", &panel));
        auto *row = new QHBoxLayout;
        const QDir bitmaps(project.filePath(strip));
        for (const QString &name : bitmaps.entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
            auto *picture = new QLabel(&panel);
            picture->setPixmap(QPixmap(bitmaps.filePath(name)));
            row->addWidget(picture);
        }
        row->addStretch();
        layout->addLayout(row);
        QFile config(bitmaps.filePath("config"));
        config.open(QIODevice::ReadOnly);
        layout->addWidget(new QLabel(QString::fromUtf8(config.readAll()).trimmed(), &panel));
    }
    layout->addStretch();
    panel.setGeometry(100, 100, 900, 600);
    panel.show();
    panel.raise();
    wait(400);
    shoot("probe-pictures");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: media_gallery <picture folder> [work folder]\n");
        return 2;
    }
    g_shots = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QDir work(argc > 2 ? QString::fromLocal8Bit(argv[2])
                             : QDir::currentPath() + "/media-gallery");
    QDir().mkpath(work.path());
    QDir().mkpath(g_shots);
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    // The application folder of the build: the codec library, the helper, the profiles.
    g_AppDirPath = QDir(QCoreApplication::applicationDirPath() + "/../../bin").absolutePath();
    qputenv("HALCREST_APP_DIR", g_AppDirPath.toUtf8());

    // A clip whose soundtrack is speech, and a subtitle file of the same name.
    const QString clip = work.absoluteFilePath("holiday.mp4");
    const QString speech = work.absoluteFilePath("holiday.wav");
    if (!MediaTest::runToEnd("flite", {"-voice", "slt", "-t",
                                       "Good morning. The house is big and the garden is green. "
                                       "We walk to the beach every day.",
                                       "-o", speech}) ||
        !MediaTest::runToEnd("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        "testsrc2=size=1280x720:rate=25", "-i", speech, "-shortest",
                                        "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac",
                                        "-ar", "44100", clip})) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    QFile srt(work.absoluteFilePath("holiday.srt"));
    srt.open(QIODevice::WriteOnly | QIODevice::Truncate);
    srt.write("1\n00:00:00,500 --> 00:00:02,000\nFrom the file beside the clip\n\n"
              "2\n00:00:02,500 --> 00:00:04,500\nSecond line of the file\n");
    srt.close();
    QFile vtt(work.absoluteFilePath("notes.vtt"));
    vtt.open(QIODevice::WriteOnly | QIODevice::Truncate);
    vtt.write("WEBVTT\n\n00:00.500 --> 00:02.000\n<i>A WebVTT cue</i> &amp; more\n\n"
              "00:02.500 --> 00:04.000\nWith hour-less times\n");
    vtt.close();

    TestMainWindowServices services;
    services.folder = work.absoluteFilePath("Holiday");
    QDir().mkpath(services.folder);
    QWidget &window = services.window;
    window.setWindowTitle("Halcrest");
    window.setStyleSheet("background-color:#1e1f22;");
    window.setGeometry(0, 0, 1400, 900);
    auto *player = new PlayWidget(&window);
    auto *toolBar = new TimeLineToolsBarWidget(&window);
    auto *timeline = new TimeLineWidget(&window);
    services.playWidget = player;
    services.toolBar = toolBar;
    services.timeLineWidget = timeline;
    player->setGeometry(200, 10, 1000, 520);
    toolBar->setGeometry(0, 540, 1400, 40);
    timeline->setGeometry(0, 580, 1400, 320);
    player->Layout();
    player->initUI();
    player->retranslateUi();
    toolBar->loadSkin();
    toolBar->retranslateUi();
    toolBar->resetLayout();
    timeline->loadSkin();
    timeline->retranslateUi();
    timeline->resetLayout();
    window.show();

    MediaObject media;
    services.media = &media;
    static ProfileItemData profile;
    if (readProfileIni(&profile, g_AppDirPath + "/profile/BlackEdgedWhite.ini"))
        StyleHolderAccess::handOver(&profile);
    wait(300);

    ModalResponder responder;
    // The loading dialog, as soon as its bar moves.
    QTimer loading;
    QObject::connect(&loading, &QTimer::timeout, [&] {
        if (media.m_exportProgress && media.m_exportProgress->progressBar()->value() > 0) {
            loading.stop();
            shoot("import-loading");
        }
    });
    loading.start(5);
    responder.answerNext(shootThen("import-offer", ModalResponder::clickButtonWithText("Import")));
    media.importMedia(clip);
    timeline->setScale(150);
    showFrameAt(player, 1000000);
    shoot("import-timeline");
    showProbePictures(services.folder + "/project");

    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    media.importSubtitle(vtt.fileName());
    wait(300);
    shoot("import-vtt");

    responder.answerNext(ModalResponder::clickButtonWithText("Yes, Generate"));
    // The busy overlay while the helper listens.
    QTimer::singleShot(1500, [] { shoot("ai-generating"); });
    responder.answerNext(shootThen("ai-generated", ModalResponder::clickButtonWithText("OK")));
    media.generateSubtitleAI();
    responder.answerNext(shootThen("ai-translated", ModalResponder::clickButtonWithText("OK")));
    media.translateSubtitleAI("es");
    VESDKManager::CLibassConvert_Interface::GetInstance()->setSubtitleShowMode(0);
    toolBar->retranslateUi();

    const QString exported = work.absoluteFilePath("holiday-export.mp4");
    QFile::remove(exported);
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        if (media.m_exportProgress && media.m_exportProgress->progressBar()->value() > 2000) {
            progress.stop();
            shoot("export-progress");
        }
    });
    progress.start(5);
    responder.answerNext(MediaTest::chooseFile(exported));
    responder.answerNext(shootThen("export-done", ModalResponder::clickButtonWithText("No")));
    media.exportVideo();
    MediaTest::runToEnd("ffmpeg", {"-v", "error", "-y", "-ss", "2.5", "-i", exported, "-frames:v",
                                   "1", g_shots + "/media-export-frame.png"});
    std::printf("saved %s/media-export-frame.png\n", qPrintable(g_shots));
    std::printf("answered %d boxes, %d unexpected\n", responder.answeredCount(),
                responder.unexpectedCount());
    delete timeline;
    delete toolBar;
    delete player;
    return 0;
}
