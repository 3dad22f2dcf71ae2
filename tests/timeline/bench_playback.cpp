// Plays a 1080p25 clip with subtitles in the preview player for 20 s
// (offscreen; run by hand, not by ctest) and prints the frames the renderer
// reported, the frames shown, the frames dropped and the worst interval
// between two frames on screen, next to the renderer's own frame interval.
#include "TimelineGalleryMedia.h"
#include "TimelineTestSupport.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CRenderInterface.h"
#include "engine/SDKUtils.h"
#include "timeline/PlayWidget.h"
#include "timeline/RenderVideo4QWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace TimelineTest;

namespace {

// The times at which the frame view is painted.
class PaintClock : public QObject
{
public:
    PaintClock(const QElapsedTimer &clock, const PlayWidget *player)
        : m_clock(clock), m_player(player)
    {}
    // Only paints of frames count: the view is also painted once when shown.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_player->framesShown() > 0)
            times.push_back(m_clock.nsecsElapsed() / 1e6);
        return false;
    }
    std::vector<double> times;

private:
    const QElapsedTimer &m_clock;
    const PlayWidget *m_player;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The codec library lies in the build's application folder.
    if (qEnvironmentVariableIsEmpty("HALCREST_APP_DIR"))
        qputenv("HALCREST_APP_DIR",
                QDir(QCoreApplication::applicationDirPath() + "/../../bin").absolutePath().toUtf8());
    initResources();
    const int seconds = argc > 1 ? QString(argv[1]).toInt() : 20;
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip1080.mp4");
    if (!TimelineGalleryMedia::makeClip(clip, seconds + 2, "1920x1080", QString())) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    MyUtilsDecoder::VACoderINFO info;
    if (VESDKManager::SDKUtils::GetVideoInfo(clip.toStdString(), &info, "") != 0)
        return 1;
    VESDKManager::ScriptInfo script;
    VESDKManager::V4Style style;
    std::vector<VESDKManager::V4Style *> styles = {&style};
    VESDKManager::CLibassConvert_Interface::GetInstance()->setAssParams(1, &script, &styles);

    PanelFixture fixture(1058, 204);
    auto *player = new PlayWidget(&fixture.services.window);
    fixture.services.playWidget = player;
    fixture.services.window.resize(1400, 900);
    player->setGeometry(0, 220, 1000, 600);
    player->Layout();
    player->initUI();
    player->show();
    TrackLine *video = fixture.videoLine();
    video->addTrackItem(
        video->createTrackItem(video->SDKTracklist->AddVideoItem(clip.toStdString(), &info, 0)));
    for (int i = 0; i < seconds; ++i)
        addSubtitle(fixture.subtitleLine(), QString("Subtitle line number %1").arg(i + 1),
                    i * 1000000LL + 100000, i * 1000000LL + 900000);

    QElapsedTimer clock;
    PaintClock paints(clock, player);
    player->frameView->installEventFilter(&paints);
    clock.start();
    player->play();
    QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    application.exec();
    const qint64 played = VESDKManager::CRenderInterface::getInstance()->getCurrentTime();
    player->stop();

    const int shown = player->framesShown();
    const int dropped = player->framesSkipped();
    double worst = 0;
    for (size_t i = 1; i < paints.times.size(); ++i)
        worst = std::max(worst, paints.times[i] - paints.times[i - 1]);
    const double frameInterval = 100.0; // the preview composes ten frames a second
    std::printf("played %.2f s of a 1920x1080 25 fps clip with %d subtitles\n", played / 1e6,
                seconds);
    std::printf("frames reported %d, shown %d, dropped %d (%.2f %%)\n", shown + dropped, shown,
                dropped, shown + dropped > 0 ? 100.0 * dropped / (shown + dropped) : 0.0);
    std::printf("first frame after %.0f ms; frames painted %d, worst interval %.1f ms (%.2f x "
                "the %.0f ms frame interval)\n",
                paints.times.empty() ? 0.0 : paints.times.front(), int(paints.times.size()), worst,
                worst / frameInterval, frameInterval);
    return 0;
}
