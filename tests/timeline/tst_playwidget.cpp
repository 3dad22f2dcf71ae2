#include "TimelineTestSupport.h"

#include "common/QCommonUtils.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CRenderInterface.h"
#include "engine/SDKUtils.h"
#include "tests/support/TestSupport.h"
#include "timeline/CTrackItem.h"
#include "timeline/PlayWidget.h"
#include "timeline/RenderVideo4QWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using TimelineTest::addSubtitle;
using TimelineTest::PanelFixture;

namespace {

VESDKManager::CRenderInterface *renderer()
{
    return VESDKManager::CRenderInterface::getInstance();
}

// The grey level of the middle of the frame the player shows.
int shownGrey(PlayWidget &player)
{
    const QImage frame = player.frameView->frame();
    if (frame.isNull())
        return -1;
    return qGray(frame.pixel(frame.width() / 2, frame.height() / 2));
}

// The player in the panel's main window, with the player's own geometry.
struct PlayerFixture
{
    PlayerFixture()
    {
        player = new PlayWidget(&panel.services.window);
        panel.services.playWidget = player;
        player->setGeometry(0, 0, 624, 370);
        player->Layout();
        player->initUI();
        player->retranslateUi();
        player->show();
    }
    ~PlayerFixture()
    {
        renderer()->Stop();
        renderer()->Seek(0);
        delete player;
    }

    // The clip on the video row from the start of the timeline.
    void addClip(const QString &path, MyUtilsDecoder::VACoderINFO *info)
    {
        TrackLine *video = panel.videoLine();
        video->addTrackItem(video->createTrackItem(
            video->SDKTracklist->AddVideoItem(path.toStdString(), info, 0)));
    }

    PanelFixture panel;
    PlayWidget *player = nullptr;
};

} // namespace

class tst_PlayWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void layoutOfBarAndView();
    void wideFrameFitsNarrowView();
    void initRenderSizesTheView();
    void swapRedBlue_data();
    void swapRedBlue();
    void idleRendererShowsPlay();
    void negativeSeekReachesRendererAsZero();
    void selectingAnItemSeeksOnlyWhenNeeded_data();
    void selectingAnItemSeeksOnlyWhenNeeded();
    void labelsSurviveRetranslateWhilePlaying();
    void labelsKeepTheTimeAfterALanguageSwitch_data();
    void labelsKeepTheTimeAfterALanguageSwitch();
    void playsPausesSeeksAndStopsAClip();
    void seekBeforeEverPlayingShowsThatFrame();
    void playingPastTheEndGoesBackToTheStart();
    void playbackAndSeeksLeaveTheLogAlone();

private:
    QTemporaryDir m_dir;
    QString m_clip;
    MyUtilsDecoder::VACoderINFO m_info;
};

void tst_PlayWidget::initTestCase()
{
    TimelineTest::initResources();
    QVERIFY(m_dir.isValid());
    // Ten frames a second, each a shade of grey six levels above the last,
    // so the frame on screen tells the time it belongs to.
    m_clip = m_dir.filePath("ramp.mp4");
    QVERIFY(TestSupport::makeMedia(
        m_clip, {"-f", "lavfi", "-i", "color=c=black:s=320x240:r=10:d=4,format=gray,geq=lum='N*6'",
                 "-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-c:v", "libx264", "-qp",
                 "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}));
    QCOMPARE(VESDKManager::SDKUtils::GetVideoInfo(m_clip.toStdString(), &m_info, ""), 0);
}

void tst_PlayWidget::init()
{
    renderer()->Stop();
    renderer()->Seek(0);
}

void tst_PlayWidget::layoutOfBarAndView()
{
    PlayerFixture fixture;
    PlayWidget *player = fixture.player;
    QCOMPARE(player->controlBar->geometry(), QRect(12, 324, 600, 34));
    QCOMPARE(player->viewContainer->geometry(), QRect(12, 12, 600, 300));
    // A 1920 x 1080 frame in a 600 x 300 container: 533 x 300, 33 px in.
    QCOMPARE(player->videoView->geometry(), QRect(12 + 33, 12, 533, 300));
    QCOMPARE(player->frameView->geometry(), QRect(0, 0, 533, 300));
    QCOMPARE(player->currentTimeLabel->geometry(), QRect(0, 0, 200, 34));
    QCOMPARE(player->playButton->geometry(), QRect(288, 5, 24, 24));
    QCOMPARE(player->pauseButton->geometry(), QRect(288, 5, 24, 24));
    QCOMPARE(player->durationLabel->geometry(), QRect(400, 5, 200, 24));
    fixture.panel.services.maximized = true;
    player->Layout();
    QCOMPARE(player->controlBar->geometry(), QRect(12, 370 - 12 - 46, 600, 46));
}

void tst_PlayWidget::wideFrameFitsNarrowView()
{
    PlayerFixture fixture;
    fixture.player->setGeometry(0, 0, 324, 370);
    fixture.player->Layout();
    // 300 x 300 cannot hold 533 px: the view takes the width, centred in height.
    QCOMPARE(fixture.player->videoView->geometry(), QRect(12, 12 + 66, 300, 168));
}

void tst_PlayWidget::initRenderSizesTheView()
{
    QWidget parent;
    parent.resize(800, 600);
    RenderVideo4QWidget view(&parent);
    view.move(40, 30);
    QVERIFY(view.initRender(320, 180));
    QCOMPARE(view.geometry(), QRect(0, 0, 320, 180));
}

void tst_PlayWidget::swapRedBlue_data()
{
    QTest::addColumn<QByteArray>("pixels");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QByteArray>("swapped");
    const QByteArray three("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
    QTest::newRow("one pixel") << three.left(4) << 1 << 1 << QByteArray("\x03\x02\x01\x04", 4);
    QTest::newRow("a row of two") << three.left(8) << 2 << 1
                                  << QByteArray("\x03\x02\x01\x04\x07\x06\x05\x08", 8);
    QTest::newRow("only w x h pixels")
        << three << 1 << 2 << QByteArray("\x03\x02\x01\x04\x07\x06\x05\x08\x09\x0a\x0b\x0c", 12);
    QTest::newRow("no width") << three << 0 << 3 << three;
    QTest::newRow("negative height") << three << 3 << -1 << three;
    QTest::newRow("both negative") << three << -1 << -3 << three;
}

void tst_PlayWidget::swapRedBlue()
{
    QFETCH(QByteArray, pixels);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QByteArray, swapped);
    RenderVideo4QWidget::swapRedBlue(reinterpret_cast<uchar *>(pixels.data()), w, h);
    QCOMPARE(pixels, swapped);
    RenderVideo4QWidget::swapRedBlue(nullptr, w, h); // nothing to swap, nothing to crash
}

void tst_PlayWidget::idleRendererShowsPlay()
{
    PlayerFixture fixture;
    QVERIFY(!fixture.player->playButton->isHidden());
    QVERIFY(fixture.player->pauseButton->isHidden());
    fixture.player->pause();
    QVERIFY(!fixture.player->playButton->isHidden());
    // With nothing on the timeline there is nothing to draw: it stays idle.
    QVERIFY(!renderer()->isPlaying());
    QCOMPARE(fixture.player->currentTimeLabel->text(), QString("00:00:00"));
    QCOMPARE(fixture.player->durationLabel->text(), QString("00:00:00"));
}

void tst_PlayWidget::negativeSeekReachesRendererAsZero()
{
    PlayerFixture fixture;
    fixture.player->seekTo(4000000);
    QCOMPARE(renderer()->getCurrentTime(), qint64(4000000));
    fixture.player->seekTo(-5);
    QCOMPARE(fixture.player->seekTime, qint64(-5));
    QCOMPARE(renderer()->getCurrentTime(), qint64(0));
}

void tst_PlayWidget::selectingAnItemSeeksOnlyWhenNeeded_data()
{
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("expected");
    // The item runs from 10 s to 20 s.
    QTest::newRow("inside, far from the end") << qint64(15000000) << qint64(15000000);
    QTest::newRow("at its start") << qint64(10000000) << qint64(10000000);
    QTest::newRow("half a second before the end") << qint64(19500000) << qint64(10000000);
    QTest::newRow("exactly one second before the end") << qint64(19000000) << qint64(10000000);
    QTest::newRow("before it") << qint64(3000000) << qint64(10000000);
}

void tst_PlayWidget::selectingAnItemSeeksOnlyWhenNeeded()
{
    QFETCH(qint64, cursor);
    QFETCH(qint64, expected);
    PlayerFixture fixture;
    TimeLineWidget *panel = fixture.panel.panel;
    // 10 px a second, so every time here is a whole pixel.
    panel->setScale(10);
    CTrackItem *item = addSubtitle(fixture.panel.subtitleLine(), "x", 10000000, 20000000);
    panel->setCursorTime(cursor);
    renderer()->Seek(cursor);
    fixture.player->setCurrentItem(item->sdkItem);
    QCOMPARE(renderer()->getCurrentTime(), expected);
    QCOMPARE(panel->getCursorTime(), expected);
    QVERIFY(renderer()->isPaused());
    QVERIFY(!fixture.player->m_timer->isActive());
    // The same item again does not seek, but still pauses.
    renderer()->Seek(0);
    fixture.player->setCurrentItem(item->sdkItem);
    QCOMPARE(renderer()->getCurrentTime(), qint64(0));
    fixture.player->setCurrentItem(nullptr);
    QVERIFY(!fixture.player->currentItem);
}

void tst_PlayWidget::labelsSurviveRetranslateWhilePlaying()
{
    PlayerFixture fixture;
    renderer()->Seek(62000000);
    fixture.player->m_timer->start(100000);
    fixture.player->m_timer_slots();
    QCOMPARE(fixture.player->currentTimeLabel->text(), QString("00:01:02"));
    fixture.player->retranslateUi();
    QCOMPARE(fixture.player->currentTimeLabel->text(), QString("00:01:02"));
    fixture.player->m_timer->stop();
    fixture.player->retranslateUi();
    QCOMPARE(fixture.player->currentTimeLabel->text(), QString("00:00:00"));
}

void tst_PlayWidget::labelsKeepTheTimeAfterALanguageSwitch_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("paused where the user clicked") << false;
    // An export or a media import stops the preview and leaves the play head.
    QTest::newRow("stopped for an export") << true;
}

void tst_PlayWidget::labelsKeepTheTimeAfterALanguageSwitch()
{
    QFETCH(bool, stopped);
    PlayerFixture fixture;
    PlayWidget *player = fixture.player;
    fixture.addClip(m_clip, &m_info);
    player->seekTo(3100000);
    QTRY_COMPARE(player->currentTimeLabel->text(), QString("00:00:03"));
    QCOMPARE(player->durationLabel->text(), QString("00:00:04"));
    if (stopped) {
        player->stop();
        QVERIFY(!renderer()->isPlaying());
    }
    // The main window's texts pass after a choice in the language menu.
    player->retranslateUi();
    QCOMPARE(player->currentTimeLabel->text(), QString("00:00:03"));
    QCOMPARE(player->durationLabel->text(), QString("00:00:04"));
    QVERIFY(!player->m_timer->isActive());
}

void tst_PlayWidget::playsPausesSeeksAndStopsAClip()
{
    PlayerFixture fixture;
    PlayWidget *player = fixture.player;
    fixture.addClip(m_clip, &m_info);
    QVERIFY(qAbs(renderer()->getDuration() - 4000000) < 100000);

    player->play();
    QVERIFY(renderer()->isPlaying());
    QVERIFY(!renderer()->isPaused());
    QVERIFY(player->playButton->isHidden());
    QVERIFY(!player->pauseButton->isHidden());
    QVERIFY(player->m_timer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(player->framesShown() >= 2, TestSupport::kHangLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(renderer()->getCurrentTime() >= 600000, TestSupport::kHangLimitMs);
    QCOMPARE(player->frameView->frame().size(), player->videoView->size());
    QVERIFY(shownGrey(*player) > 0);

    player->pause();
    QVERIFY(renderer()->isPaused());
    QVERIFY(!player->m_timer->isActive());
    QVERIFY(!player->playButton->isHidden());
    // A step of the render loop may have been under way at the pause, and
    // frames from before it may still be on their way: all of them show about
    // the paused time. A seek a second or more away is told by its picture;
    // once that shows, the loop has taken the seek and holds the clock there.
    const qint64 held = renderer()->getCurrentTime() < 2000000 ? 3000000 : 1000000;
    player->seekTo(held);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(shownGrey(*player) - int(held / 100000) * 6) <= 3,
                             TestSupport::kHangLimitMs);
    QCOMPARE(renderer()->getCurrentTime(), held);
    // The labels and the timeline cursor show the renderer's clock.
    player->m_timer_slots();
    QCOMPARE(renderer()->getCurrentTime(), held);
    QCOMPARE(player->currentTimeLabel->text(), MyQtCustom::QCommonUtils::TimetoString(held));
    QCOMPARE(player->durationLabel->text(), QString("00:00:04"));
    QVERIFY(qAbs(fixture.panel.panel->getCursorTime() - held) < 34000);

    // A seek while paused stays paused and shows the frame at that time:
    // 2.05 s is frame 20, grey 120.
    player->seekTo(2050000);
    QVERIFY(renderer()->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(shownGrey(*player) - 120) <= 3, TestSupport::kHangLimitMs);
    QCOMPARE(renderer()->getCurrentTime(), qint64(2050000));
    QTRY_COMPARE(player->currentTimeLabel->text(), QString("00:00:02"));
    QVERIFY(renderer()->isPaused());

    player->togglePlayPause();
    QVERIFY(!renderer()->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(renderer()->getCurrentTime() > 2200000, TestSupport::kHangLimitMs);
    player->togglePlayPause();
    QVERIFY(renderer()->isPaused());

    player->stop();
    QVERIFY(!renderer()->isPlaying());
    QVERIFY(!player->playButton->isHidden());
    QVERIFY(player->pauseButton->isHidden());
    // A stopped preview starts again from where it stood.
    player->play();
    QVERIFY(renderer()->isPlaying());
    const int shownBefore = player->framesShown();
    QTRY_VERIFY_WITH_TIMEOUT(player->framesShown() > shownBefore, TestSupport::kHangLimitMs);
    player->stop();
}

void tst_PlayWidget::seekBeforeEverPlayingShowsThatFrame()
{
    PlayerFixture fixture;
    PlayWidget *player = fixture.player;
    fixture.addClip(m_clip, &m_info);
    QVERIFY(!renderer()->isPlaying());

    // A clip just imported, or a click on the ruler, shows its picture at once,
    // paused: 2.05 s is frame 20, grey 120.
    player->seekTo(2050000);
    QVERIFY(renderer()->isPaused());
    QVERIFY(!player->playButton->isHidden());
    QVERIFY(!player->m_timer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(shownGrey(*player) - 120) <= 3, TestSupport::kHangLimitMs);
    QCOMPARE(player->durationLabel->text(), QString("00:00:04"));
    QTRY_COMPARE(player->currentTimeLabel->text(), QString("00:00:02"));
    QCOMPARE(renderer()->getCurrentTime(), qint64(2050000));
    // A texts pass (the project opening, a language change) keeps them.
    player->retranslateUi();
    QCOMPARE(player->currentTimeLabel->text(), QString("00:00:02"));
    QCOMPARE(player->durationLabel->text(), QString("00:00:04"));

    // Play goes on from there.
    player->play();
    QVERIFY(!renderer()->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(renderer()->getCurrentTime() > 2200000, TestSupport::kHangLimitMs);
    player->stop();
}

void tst_PlayWidget::playingPastTheEndGoesBackToTheStart()
{
    PlayerFixture fixture;
    PlayWidget *player = fixture.player;
    addSubtitle(fixture.panel.subtitleLine(), "short", 0, 1500000);
    player->seekTo(1200000);
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(renderer()->isPaused() && renderer()->getCurrentTime() == 0,
                             TestSupport::kHangLimitMs);
    QVERIFY(!player->playButton->isHidden());
    QVERIFY(!player->m_timer->isActive());
    QCOMPARE(fixture.panel.panel->getCursorTime(), qint64(0));
}

// The log is for what goes wrong: a second of playback and a run of seeks
// write nothing to it, whatever the number of frames and ticks.
void tst_PlayWidget::playbackAndSeeksLeaveTheLogAlone()
{
    PlayerFixture fixture;
    PlayWidget *player = fixture.player;
    fixture.addClip(m_clip, &m_info);
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(player->framesShown() >= 2, TestSupport::kHangLimitMs);

    // From here on, messages go to the program's log file.
    const QString log = MyQtCustom::QCommonUtils::LogFilePath();
    QFile::remove(log);
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    MyQtCustom::QCommonUtils::MyInstallMessageHandler();
    const int shown = player->framesShown();
    const int ticks = 10;
    for (int tick = 0; tick < ticks; ++tick)
        player->m_timer_slots();
    QTRY_VERIFY_WITH_TIMEOUT(player->framesShown() >= shown + 10, TestSupport::kHangLimitMs);
    // Each seek is followed by a frame, so the render loop has taken it.
    for (int seek = 1; seek <= 10; ++seek) {
        const int before = player->framesShown();
        player->seekTo(seek * 300000);
        QTRY_VERIFY_WITH_TIMEOUT(player->framesShown() > before, TestSupport::kHangLimitMs);
    }
    player->stop();
    qInstallMessageHandler(previous);

    QFile file(log);
    const QString written = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "";
    QVERIFY2(written.isEmpty(), qPrintable(written.left(2000)));
}

QTEST_MAIN(tst_PlayWidget)
#include "tst_playwidget.moc"
