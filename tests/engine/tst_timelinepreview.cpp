#include "engine/AudioRender.h"
#include "engine/AudioRenderOutput.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CRenderInterface.h"
#include "engine/CTimeLineRender.h"
#include "engine/SDKUtils.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <vector>

using namespace VESDKManager;

namespace {

std::atomic<int> g_frames{0};
std::atomic<int> g_ends{0};

// A preview frame lasts 0.1 s.
const int64_t kFrame = 100000;

// The clock the playback keeps pace with, moved only by the tests. Every
// reading is counted, so a test can tell when the playback has seen a change.
std::atomic<int64_t> g_clockMs{0};
std::atomic<int> g_clockReadings{0};

int64_t testClock()
{
    ++g_clockReadings;
    return g_clockMs;
}

// True once the playback has read the test clock `readings` more times: it
// has then seen everything set before the call and acted on it.
bool clockReadAgain(int readings = 5)
{
    const int from = g_clockReadings;
    return QTest::qWaitFor([&] { return g_clockReadings >= from + readings; },
                           TestSupport::kHangLimitMs);
}

void recordMessage(int code, int)
{
    if (code == kMsgNewFrame)
        ++g_frames;
    else if (code == kMsgEnd)
        ++g_ends;
}

CRenderInterface *renderer()
{
    return CRenderInterface::getInstance();
}

bool anyNonZero(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0)
            return true;
    }
    return false;
}

} // namespace

class tst_TimelinePreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void idleRenderer();
    void negativeSeekBecomesZero();
    void leadDecidesSleep_data();
    void leadDecidesSleep();
    void sinkHandsOutHeldFrame();
    void playsFramesAndAdvances();
    void playsGeneratedClip();
    void pauseAndSeekWhilePaused();
    void reportsEndOnce();
    void startStopManyTimes();

private:
    ScriptInfo m_info;
    V4Style m_style;
    std::vector<V4Style *> m_styles;
    void play();
    void useTestClock();
    static CTimeLineRender *render() { return static_cast<CTimeLineRender *>(renderer()); }
    CItemlistInterface *m_list = nullptr;
};

void tst_TimelinePreview::initTestCase()
{
    // The sound device's libraries come with the first preview, not before.
    QVERIFY(!TestSupport::isLibraryLoaded("libQt5Multimedia"));
    // Made before any item, so that every test's items refresh its duration.
    QVERIFY(renderer());
    QVERIFY(!TestSupport::isLibraryLoaded("libQt5Multimedia"));
    // Subtitles are drawn in the style holder's first style.
    m_style.Fontsize = 60;
    m_styles = {&m_style};
    CLibassConvert_Interface::GetInstance()->setAssParams(1, &m_info, &m_styles);
}

void tst_TimelinePreview::init()
{
    g_frames = 0;
    g_ends = 0;
    m_list = CMediaManagerInterface::getInstance()->addTimeLine();
}

void tst_TimelinePreview::cleanup()
{
    renderer()->Stop();
    render()->setTickSource(nullptr);
    m_list->ClearAllItem(true);
    CMediaManagerInterface::getInstance()->deleteTimeLine(m_list);
    renderer()->Seek(0);
}

void tst_TimelinePreview::play()
{
    renderer()->setMsgCallBack(&recordMessage);
    QCOMPARE(renderer()->StartRender(), 0);
    QVERIFY(renderer()->isPlaying());
    QVERIFY(!renderer()->isPaused());
}

// The clock stands still until a test moves it; playback then plays what
// the moved time holds and waits again.
void tst_TimelinePreview::useTestClock()
{
    g_clockMs = 1000000;
    render()->setTickSource(&testClock);
}

void tst_TimelinePreview::idleRenderer()
{
    int width = -7;
    int height = -7;
    QVERIFY(renderer()->GetVideoData(&width, &height) == nullptr);
    QCOMPARE(width, -7);
    QCOMPARE(height, -7);
    renderer()->Stop(); // nothing to wait for
    QVERIFY(!renderer()->isPlaying());

    // Adding an item refreshes the duration through the renderer.
    m_list->AddSubTitleItem("Line", 0, 3000000);
    QCOMPARE(renderer()->getDuration(), int64_t(3000000));
}

void tst_TimelinePreview::negativeSeekBecomesZero()
{
    renderer()->Seek(7000000);
    QCOMPARE(renderer()->getCurrentTime(), int64_t(7000000));
    renderer()->Seek(-5000000);
    QCOMPARE(renderer()->getCurrentTime(), int64_t(0));
}

void tst_TimelinePreview::leadDecidesSleep_data()
{
    QTest::addColumn<qint64>("lead");
    QTest::addColumn<qint64>("sleep");
    QTest::newRow("far ahead re-anchors") << qint64(501000) << qint64(-1);
    QTest::newRow("just below the limit") << qint64(500999) << qint64(500);
    QTest::newRow("one millisecond") << qint64(1000) << qint64(1);
    QTest::newRow("less than a millisecond") << qint64(999) << qint64(0);
    QTest::newRow("behind") << qint64(-40000) << qint64(0);
}

void tst_TimelinePreview::leadDecidesSleep()
{
    QFETCH(qint64, lead);
    QFETCH(qint64, sleep);
    QCOMPARE(qint64(CTimeLineRender::clockSleepForLead(lead)), sleep);
}

void tst_TimelinePreview::sinkHandsOutHeldFrame()
{
    AudioRender sink;
    QCOMPARE(AudioRender::current(), &sink);
    sink.AudioRenderInit(2, 16, 22050);
    std::vector<uint8_t> frame(8);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i + 1);
    uint8_t out[6];
    sink.GetAudoBuffers(out, 6);
    QVERIFY(!anyNonZero(out, 6)); // paused: silence

    sink.PlayWave(frame.data(), 0, 8);
    QCOMPARE(sink.state(), 1);
    sink.GetAudoBuffers(out, 6);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 6), QByteArray("\1\2\3\4\5\6"));
    // Two bytes remain, then the held frame starts again.
    sink.GetAudoBuffers(out, 6);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 6), QByteArray("\7\10\1\2\3\4"));

    sink.Pause();
    sink.GetAudoBuffers(out, 6);
    QVERIFY(!anyNonZero(out, 6));
    sink.SetVolume(140);
    QCOMPARE(sink.volume(), 100);
    sink.SetVolume(-3);
    QCOMPARE(sink.volume(), 0);
}

void tst_TimelinePreview::playsFramesAndAdvances()
{
    useTestClock();
    m_list->AddSubTitleItem("Preview line", 0, 20000000);
    play();
    // The clock stands still: one frame plays, then the playback waits for the
    // clock to reach it instead of running ahead.
    QTRY_COMPARE(render()->playedFrames(), int64_t(1));
    QVERIFY(clockReadAgain());
    QCOMPARE(render()->playedFrames(), int64_t(1));
    QCOMPARE(renderer()->getCurrentTime(), kFrame);

    // 0.6 s on the clock: six more frames, each 0.1 s further, and the wait.
    g_clockMs += 600;
    QTRY_COMPARE(render()->playedFrames(), int64_t(7));
    QVERIFY(clockReadAgain());
    QCOMPARE(render()->playedFrames(), int64_t(7));
    QCOMPARE(renderer()->getCurrentTime(), 7 * kFrame);

    QTRY_VERIFY(g_frames >= 1);
    int width = 0;
    int height = 0;
    const uint8_t *frame = renderer()->GetVideoData(&width, &height);
    QVERIFY(frame);
    QCOMPARE(width, 1920);
    QCOMPARE(height, 1080);
    QVERIFY(anyNonZero(frame, size_t(width) * size_t(height) * 4)); // the subtitle is drawn

    // The sound goes out, to a device or the silent sink.
    QVERIFY(render()->audioOutput());
    QTRY_VERIFY_WITH_TIMEOUT(render()->audioOutput()->drainedBytes() > 0,
                             TestSupport::kHangLimitMs);
    QVERIFY(TestSupport::isLibraryLoaded("libhalcrest_audiooutput") &&
            TestSupport::isLibraryLoaded("libQt5Multimedia"));

    renderer()->Stop();
    QVERIFY(!renderer()->isPlaying());
    QVERIFY(renderer()->GetVideoData(&width, &height) == nullptr);
    // Stop has joined both loops: with the clock moving on, nothing plays.
    const int framesAtStop = g_frames;
    const int readingsAtStop = g_clockReadings;
    g_clockMs += 1000;
    QCOMPARE(int(g_frames), framesAtStop);
    QCOMPARE(int(g_clockReadings), readingsAtStop);
    QCOMPARE(render()->playedFrames(), int64_t(7));
}

void tst_TimelinePreview::playsGeneratedClip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = dir.filePath("clip.mp4");
    QVERIFY(TestSupport::makeMedia(clip,
                                   {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4",
                                    "-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-c:v",
                                    "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}));
    MyUtilsDecoder::VACoderINFO info;
    QCOMPARE(SDKUtils::GetVideoInfo(clip.toStdString(), &info, ""), 0);
    m_list->AddVideoItem(clip.toStdString(), &info, 0);
    QVERIFY(qAbs(renderer()->getDuration() - 4000000) < 100000);

    play();
    QTRY_VERIFY_WITH_TIMEOUT(g_frames >= 3, TestSupport::kHangLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(renderer()->getCurrentTime() >= 500000, TestSupport::kHangLimitMs);
    int width = 0;
    int height = 0;
    const uint8_t *frame = renderer()->GetVideoData(&width, &height);
    QVERIFY(frame);
    QCOMPARE(width, 320);
    QCOMPARE(height, 240);
    QVERIFY(anyNonZero(frame, size_t(width) * size_t(height) * 4));

    // Seeking near the end plays on to it and reports it.
    renderer()->Seek(3700000);
    QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, TestSupport::kHangLimitMs);
    renderer()->Stop();
    m_list->ClearAllItem(true);
}

void tst_TimelinePreview::pauseAndSeekWhilePaused()
{
    useTestClock();
    m_list->AddSubTitleItem("Paused line", 0, 20000000);
    play();
    QTRY_COMPARE(renderer()->getCurrentTime(), kFrame);
    renderer()->Pause();
    QVERIFY(renderer()->isPaused());
    // A second on the clock moves a paused playback nowhere.
    g_clockMs += 1000;
    QVERIFY(clockReadAgain());
    QCOMPARE(renderer()->getCurrentTime(), kFrame);
    QCOMPARE(render()->playedFrames(), int64_t(1));

    const int framesBefore = g_frames;
    renderer()->Seek(12000000);
    QVERIFY(renderer()->isPaused());
    // The frame at the new position is composed although the clock stands still.
    QTRY_VERIFY_WITH_TIMEOUT(g_frames > framesBefore, TestSupport::kHangLimitMs);
    g_clockMs += 1000;
    QVERIFY(clockReadAgain());
    QCOMPARE(renderer()->getCurrentTime(), int64_t(12000000));
    QVERIFY(renderer()->isPaused());

    // Resumed, it plays on from there: one frame ahead of the clock.
    renderer()->Resume();
    QVERIFY(!renderer()->isPaused());
    QTRY_COMPARE(renderer()->getCurrentTime(), 12000000 + kFrame);
    g_clockMs += 200;
    QTRY_COMPARE(renderer()->getCurrentTime(), 12000000 + 3 * kFrame);
}

void tst_TimelinePreview::reportsEndOnce()
{
    useTestClock();
    m_list->AddSubTitleItem("Short", 0, 300000);
    play();
    QTRY_COMPARE(renderer()->getCurrentTime(), kFrame);
    g_clockMs += 1000;
    QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, TestSupport::kHangLimitMs);
    // The end stays reported while the playback keeps looking at the clock.
    QVERIFY(clockReadAgain());
    QCOMPARE(int(g_ends), 1);
    // Back to the start, playing on to the end again.
    renderer()->Seek(0);
    QTRY_COMPARE(renderer()->getCurrentTime(), kFrame);
    g_clockMs += 1000;
    QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 2, TestSupport::kHangLimitMs);
}

void tst_TimelinePreview::startStopManyTimes()
{
    m_list->AddSubTitleItem("Again and again", 0, 20000000);
    for (int round = 0; round < 40; ++round) {
        renderer()->setMsgCallBack(&recordMessage);
        const int framesBefore = g_frames;
        QCOMPARE(renderer()->StartRender(), 0);
        if (round % 3 == 1)
            renderer()->Pause();
        if (round % 4 == 2)
            renderer()->Seek(round * 100000);
        // Stopped at once, after the first frame or after the second.
        QTRY_VERIFY(g_frames >= framesBefore + round % 3);
        renderer()->Stop();
        QVERIFY(!renderer()->isPlaying());
    }
    // Still plays after all that.
    g_frames = 0;
    play();
    QTRY_VERIFY_WITH_TIMEOUT(g_frames >= 2, TestSupport::kHangLimitMs);
}

QTEST_MAIN(tst_TimelinePreview)
#include "tst_timelinepreview.moc"
