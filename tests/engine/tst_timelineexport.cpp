#include "engine/CConvertInterface.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CRenderInterface.h"
#include "engine/CTimeLineConvert.h"
#include "engine/SDKUtils.h"
#include "engine/VDstData.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QWaitCondition>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using namespace VESDKManager;

namespace {

QMutex g_eventsMutex;
QWaitCondition g_eventArrived;
std::vector<std::pair<int, int>> g_events;

// Called on the export's thread.
void recordEvent(int code, int value)
{
    QMutexLocker locker(&g_eventsMutex);
    g_events.emplace_back(code, value);
    g_eventArrived.wakeAll();
}

std::vector<std::pair<int, int>> events()
{
    QMutexLocker locker(&g_eventsMutex);
    return g_events;
}

// The caller holds g_eventsMutex.
int finishCountLocked()
{
    return int(std::count_if(g_events.begin(), g_events.end(),
                             [](const std::pair<int, int> &e) { return e.first == kMsgFinished; }));
}

int finishCount()
{
    QMutexLocker locker(&g_eventsMutex);
    return finishCountLocked();
}

// Waits until the export reports its end; the limit only keeps a hung export
// from holding the test forever.
bool waitForFinish(int limitMs = 5 * 60 * 1000)
{
    const QDeadlineTimer deadline(limitMs);
    QMutexLocker locker(&g_eventsMutex);
    while (finishCountLocked() == 0) {
        if (!g_eventArrived.wait(&g_eventsMutex, deadline))
            break;
    }
    return finishCountLocked() > 0;
}

ConvertOpts mp4Options(const QString &path, int den, int num)
{
    ConvertOpts options;
    options.OutFileName = path.toStdString();
    options.FormatName = "mp4";
    options.VideoCodec = "libx264";
    options.VideoBitRate = 1000000;
    options.FrameRateDen = den;
    options.FrameRateNum = num;
    options.AudioCodec = "aac";
    options.AudioBitRate = 64000;
    options.SampleRate = 48000;
    options.Channels = 2;
    options.BitsPerSample = 16;
    return options;
}

// The streams of a media file as ffprobe reports them (empty when it fails).
QJsonObject probe(const QString &path)
{
    QString output;
    const int code = TestSupport::runProgram(
        "ffprobe", {"-v", "error", "-count_frames", "-show_streams", "-of", "json", path}, &output);
    if (code != 0)
        return {};
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

// The loudest sample of the file's sound (signed 16-bit), -1 when it cannot be read.
int loudestSample(const QString &path, const QString &scratch)
{
    const int code = TestSupport::runProgram(
        "ffmpeg", {"-v", "error", "-y", "-i", path, "-vn", "-f", "s16le", "-ac", "1", scratch});
    QFile file(scratch);
    if (code != 0 || !file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    const int16_t *samples = reinterpret_cast<const int16_t *>(data.constData());
    int loudest = 0;
    for (int i = 0; i < data.size() / 2; ++i)
        loudest = std::max(loudest, std::abs(int(samples[i])));
    return loudest;
}

// The brightest luma value of the picture at `seconds`, -1 when it cannot be read.
int brightestAt(const QString &path, const QString &seconds, const QString &scratch)
{
    const int code = TestSupport::runProgram("ffmpeg", {"-v", "error", "-y", "-ss", seconds, "-i",
                                                        path, "-frames:v", "1", "-f", "rawvideo",
                                                        "-pix_fmt", "gray", scratch});
    QFile file(scratch);
    if (code != 0 || !file.open(QIODevice::ReadOnly))
        return -1;
    int brightest = 0;
    for (const char byte : file.readAll())
        brightest = std::max(brightest, int(uchar(byte)));
    return brightest;
}

// Counts the times the GUI thread (the preview's Stop) uninitialises it.
class WatchedItem : public CItemBaseInterface
{
public:
    WatchedItem() { MediaType = 1; }
    void Init(VDstData *, int) override { m_inited = true; }
    void UnInit() override
    {
        if (m_inited && QThread::currentThread() == qApp->thread())
            ++unInitsFromGui;
        m_inited = false;
    }
    std::atomic<int> unInitsFromGui{0};
};

// Every frame of a video in `pixelFormat` ("gray": the luma plane, 8 bits a
// pixel; "yuv420p": all three planes), decoded by the media tool.
QByteArray rawFrames(const QString &path, const QString &scratch,
                     const QString &pixelFormat = "gray")
{
    const int code = TestSupport::runProgram(
        "ffmpeg", {"-v", "error", "-y", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                   "-pix_fmt", pixelFormat, scratch});
    QFile file(scratch);
    if (code != 0 || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// How far two luma pictures lie apart inside `area`: the largest and the mean
// difference.
QPair<int, double> lumaDistance(const uchar *a, const uchar *b, int width, const QRect &area)
{
    int largest = 0;
    qint64 total = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int d = qAbs(int(a[y * width + x]) - int(b[y * width + x]));
            largest = std::max(largest, d);
            total += d;
        }
    }
    return {largest, double(total) / (double(area.width()) * area.height())};
}

// Whether every luma value inside `area` is black (gray pictures are read
// with the full range, so black is 0).
bool blackInside(const uchar *luma, int width, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (luma[y * width + x] > 2)
                return false;
        }
    }
    return true;
}

QJsonObject stream(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue &value : probed.value("streams").toArray()) {
        if (value.toObject().value("codec_type").toString() == type)
            return value.toObject();
    }
    return {};
}

} // namespace

class tst_TimelineExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void audioShareKeepsStep_data();
    void audioShareKeepsStep();
    void exportsSubtitleTimeline_data();
    void exportsSubtitleTimeline();
    void exportsClipWithSubtitles();
    void progressOfPartialLastFrame();
    void stoppedExportLeavesNoFile();
    void secondExportIsRefused();
    void unwritablePathFails_data();
    void unwritablePathFails();
    void writeFailureSaysTheSystemsReason();
    void exportAndPreviewNeverShareTheTracks();
    void frameLargerThanTheEngineComposesIsRefused_data();
    void frameLargerThanTheEngineComposesIsRefused();
    void exportedFramesShowTheTimeline();
    void planesAgreeWithThirtyTwoBitFrames();

private:
    ScriptInfo m_info;
    V4Style m_style;
    std::vector<V4Style *> m_styles;
    CItemlistInterface *m_list = nullptr;
    QTemporaryDir m_dir;
};

void tst_TimelineExport::initTestCase()
{
    // Subtitles are drawn in the style holder's first style.
    m_style.Fontsize = 60;
    m_styles = {&m_style};
    CLibassConvert_Interface::GetInstance()->setAssParams(1, &m_info, &m_styles);
}

void tst_TimelineExport::init()
{
    QVERIFY(m_dir.isValid());
    {
        QMutexLocker locker(&g_eventsMutex);
        g_events.clear();
    }
    m_list = CMediaManagerInterface::getInstance()->addTimeLine();
    CConvertInterface::getInstance()->setMsgCallBack(&recordEvent);
}

void tst_TimelineExport::cleanup()
{
    CConvertInterface::getInstance()->Stop();
    CTimeLineConvert *converter = static_cast<CTimeLineConvert *>(CConvertInterface::getInstance());
    QTRY_VERIFY_WITH_TIMEOUT(!converter->isRunning(), 60000);
    m_list->ClearAllItem(true);
    CMediaManagerInterface::getInstance()->deleteTimeLine(m_list);
}

void tst_TimelineExport::audioShareKeepsStep_data()
{
    QTest::addColumn<int>("den");
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("rate");
    QTest::newRow("25 fps at 48 kHz") << 1 << 25 << 48000;
    QTest::newRow("29.97 fps at 48 kHz") << 1001 << 30000 << 48000;
    QTest::newRow("23.976 fps at 44.1 kHz") << 1001 << 24000 << 44100;
}

// Over an hour of frames the sound handed out equals the sound of an hour:
// rounding each frame's share down would lose seconds.
void tst_TimelineExport::audioShareKeepsStep()
{
    QFETCH(int, den);
    QFETCH(int, num);
    QFETCH(int, rate);
    VDstData format;
    format.Channels = 2;
    format.BitsPerSample = 16;
    format.SampleRate = rate;
    format.FrameRateDen = den;
    format.FrameRateNum = num;
    const int64_t frames = int64_t(3600) * num / den;
    int64_t bytes = 0;
    for (int64_t index = 0; index < frames; ++index) {
        const int32_t share = CTimeLineConvert::audioBytesOfFrame(format, index);
        QVERIFY(share % 4 == 0);
        QVERIFY(share <= VDstDataAudioBytesPerFrame(format) + 4);
        bytes += share;
    }
    const int64_t expectedSamples = frames * den * int64_t(rate) / num;
    QCOMPARE(bytes / 4, expectedSamples);
}

void tst_TimelineExport::exportsSubtitleTimeline_data()
{
    QTest::addColumn<int>("audioDisable");
    QTest::newRow("with sound") << 0;
    QTest::newRow("pictures only") << 1;
}

void tst_TimelineExport::exportsSubtitleTimeline()
{
    QFETCH(int, audioDisable);
    m_list->AddSubTitleItem("First line", 0, 1000000);
    m_list->AddSubTitleItem("Second line", 1000000, 2000000);

    const QString path = m_dir.filePath("out.mp4");
    ConvertOpts options = mp4Options(path, 1, 25);
    options.AudioDisable = audioDisable;
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), 0);
    QVERIFY(waitForFinish());

    const auto all = events();
    QCOMPARE(finishCount(), 1);
    QCOMPARE(all.back(), std::make_pair(int(kMsgFinished), int(kConvertSucceeded)));
    int last = -1;
    int progressCount = 0;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        QCOMPARE(all[i].first, int(kMsgProgress));
        QVERIFY(all[i].second > last);
        last = all[i].second;
        ++progressCount;
    }
    QCOMPARE(progressCount, 50);
    QCOMPARE(last, 10000);

    const QJsonObject probed = probe(path);
    const QJsonObject video = stream(probed, "video");
    QCOMPARE(video.value("width").toInt(), 1920);
    QCOMPARE(video.value("height").toInt(), 1080);
    QCOMPARE(video.value("r_frame_rate").toString(), QString("25/1"));
    QCOMPARE(video.value("nb_read_frames").toString(), QString("50"));
    const QJsonObject audio = stream(probed, "audio");
    if (audioDisable) {
        QVERIFY(audio.isEmpty());
    } else {
        QCOMPARE(audio.value("codec_name").toString(), QString("aac"));
        QCOMPARE(audio.value("sample_rate").toString(), QString("48000"));
        QCOMPARE(audio.value("channels").toInt(), 2);
        QVERIFY(qAbs(audio.value("duration").toString().toDouble() - 2.0) < 0.05);
    }
    // White text on a black frame: the subtitles are burnt in.
    QVERIFY(brightestAt(path, "0.5", m_dir.filePath("frame.gray")) > 200);
}

// A generated clip (picture and tone) as the main item with subtitles over it.
void tst_TimelineExport::exportsClipWithSubtitles()
{
    const QString clip = m_dir.filePath("clip.mp4");
    QVERIFY(TestSupport::makeMedia(
        clip, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=44100:duration=3", "-c:v", "libx264", "-pix_fmt",
               "yuv420p", "-c:a", "aac", "-shortest"}));
    MyUtilsDecoder::VACoderINFO info;
    QCOMPARE(SDKUtils::GetVideoInfo(clip.toStdString(), &info, ""), 0);
    CItemlistInterface *subtitles = CMediaManagerInterface::getInstance()->addTimeLine();
    m_list->AddVideoItem(clip.toStdString(), &info, 0);
    subtitles->AddSubTitleItem("Over the clip", 500000, 2500000);

    const QString path = m_dir.filePath("clip-out.mp4");
    ConvertOpts options = mp4Options(path, 1, 25);
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), 0);
    QVERIFY(waitForFinish());
    subtitles->ClearAllItem(true);
    CMediaManagerInterface::getInstance()->deleteTimeLine(subtitles);

    QCOMPARE(finishCount(), 1);
    QCOMPARE(events().back(), std::make_pair(int(kMsgFinished), int(kConvertSucceeded)));
    const QJsonObject probed = probe(path);
    const QJsonObject video = stream(probed, "video");
    // The clip's own size: the timeline and the encoder share it.
    QCOMPARE(video.value("width").toInt(), 320);
    QCOMPARE(video.value("height").toInt(), 240);
    QCOMPARE(video.value("r_frame_rate").toString(), QString("25/1"));
    QCOMPARE(video.value("nb_read_frames").toString(), QString("75"));
    const QJsonObject audio = stream(probed, "audio");
    QCOMPARE(audio.value("codec_name").toString(), QString("aac"));
    QCOMPARE(audio.value("sample_rate").toString(), QString("48000"));
    // As long as the pictures: the sound neither falls behind nor runs ahead.
    QVERIFY2(qAbs(audio.value("duration").toString().toDouble() - 3.0) < 0.05,
             qPrintable(audio.value("duration").toString()));
    QVERIFY(loudestSample(path, m_dir.filePath("sound.raw")) > 3000);
    QVERIFY(brightestAt(path, "1.0", m_dir.filePath("frame.gray")) > 200);
}

// 1.05 s at ten frames a second: eleven frames, the last step passes the end.
void tst_TimelineExport::progressOfPartialLastFrame()
{
    m_list->AddSubTitleItem("Short", 0, 1050000);
    const QString path = m_dir.filePath("short.mp4");
    ConvertOpts options = mp4Options(path, 1, 10);
    options.AudioDisable = 1;
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), 0);
    QVERIFY(waitForFinish());
    const auto all = events();
    QCOMPARE(int(all.size()), 12);
    QCOMPARE(all[10], std::make_pair(int(kMsgProgress), 10476));
    QCOMPARE(all[11], std::make_pair(int(kMsgFinished), int(kConvertSucceeded)));
    QCOMPARE(stream(probe(path), "video").value("nb_read_frames").toString(), QString("11"));
}

void tst_TimelineExport::stoppedExportLeavesNoFile()
{
    m_list->AddSubTitleItem("A long line", 0, 600000000);
    const QString path = m_dir.filePath("stopped.mp4");
    ConvertOpts options = mp4Options(path, 1, 25);
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), 0);
    QTRY_VERIFY_WITH_TIMEOUT(events().size() >= 3, 60000);
    CConvertInterface::getInstance()->Stop();
    QVERIFY(waitForFinish());
    QCOMPARE(finishCount(), 1);
    QCOMPARE(events().back(), std::make_pair(int(kMsgFinished), int(kConvertStopped)));
    QVERIFY(!QFile::exists(path));
}

void tst_TimelineExport::secondExportIsRefused()
{
    m_list->AddSubTitleItem("A long line", 0, 600000000);
    const QString first = m_dir.filePath("first.mp4");
    const QString second = m_dir.filePath("second.mp4");
    ConvertOpts options = mp4Options(first, 1, 25);
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), 0);
    ConvertOpts other = mp4Options(second, 1, 25);
    QCOMPARE(CConvertInterface::getInstance()->convert(&other), -1);
    QCOMPARE(CConvertInterface::getInstance()->lastRefusal(), int(kRefusedBusy));
    QVERIFY(!QFile::exists(second));
    CConvertInterface::getInstance()->Stop();
    QVERIFY(waitForFinish());
    QCOMPARE(finishCount(), 1);

    // Once the first has ended, the next export runs.
    {
        QMutexLocker locker(&g_eventsMutex);
        g_events.clear();
    }
    m_list->ClearAllItem(true);
    m_list->AddSubTitleItem("Short", 0, 400000);
    QCOMPARE(CConvertInterface::getInstance()->convert(&other), 0);
    QCOMPARE(CConvertInterface::getInstance()->lastRefusal(), int(kRefusedNothing));
    QVERIFY(waitForFinish());
    QCOMPARE(events().back(), std::make_pair(int(kMsgFinished), int(kConvertSucceeded)));
    QVERIFY(QFile::exists(second));
}

void tst_TimelineExport::unwritablePathFails_data()
{
    QTest::addColumn<QString>("relativePath");
    // The codec library's reason, as it reaches the program's log.
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "missing/folder/out.mp4"
                                    << "No such file or directory";
    QTest::newRow("below a file") << "plain-file/out.mp4"
                                  << "Not a directory";
}

void tst_TimelineExport::unwritablePathFails()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, reason);
    QFile plain(m_dir.filePath("plain-file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    m_list->AddSubTitleItem("Line", 0, 1000000);
    const QString path = m_dir.filePath(relativePath);
    ConvertOpts options = mp4Options(path, 1, 25);
    const TestSupport::WarningCollector log;
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), -1);
    QCOMPARE(CConvertInterface::getInstance()->lastRefusal(), int(kRefusedEncoder));
    QCOMPARE(QString::fromStdString(CConvertInterface::getInstance()->lastFailure()), reason);
    // Refused before any worker started: nothing is left to report.
    QVERIFY(events().empty());
    QVERIFY(!QFile::exists(path));
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(),
                                      {"MyEncoder: encoder: cannot create", path, reason}),
             qPrintable(log.warnings().join('\n')));
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(), {"Export of", path, "refused"}),
             qPrintable(log.warnings().join('\n')));
}

// The export and the playing preview would both seek and step the same track
// lists: whichever runs first keeps them, the other is refused with a reason,
// and the preview's stop leaves a running export's tracks alone.
// A disk that runs full part of the way: the export fails, says the system's
// reason, and leaves no file; the next export that succeeds has no reason.
void tst_TimelineExport::writeFailureSaysTheSystemsReason()
{
    m_list->AddSubTitleItem("Line", 0, 4000000);
    const QString path = m_dir.filePath("full.mp4");
    ConvertOpts options = mp4Options(path, 1, 25);
    {
        const TestSupport::FileSizeLimit limit(16 * 1024);
        QVERIFY(limit.isActive());
        QCOMPARE(CConvertInterface::getInstance()->convert(&options), 0);
        QVERIFY(waitForFinish());
    }
    QCOMPARE(events().back(), std::make_pair(int(kMsgFinished), int(kConvertFailed)));
    QCOMPARE(QString::fromStdString(CConvertInterface::getInstance()->lastFailure()),
             QString::fromLocal8Bit(std::strerror(EFBIG)));
    QVERIFY(!QFile::exists(path));

    {
        QMutexLocker locker(&g_eventsMutex);
        g_events.clear();
    }
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), 0);
    QVERIFY(waitForFinish());
    QCOMPARE(events().back(), std::make_pair(int(kMsgFinished), int(kConvertSucceeded)));
    QCOMPARE(CConvertInterface::getInstance()->lastFailure(), std::string());
}

void tst_TimelineExport::exportAndPreviewNeverShareTheTracks()
{
    CRenderInterface *preview = CRenderInterface::getInstance();
    auto *watched = new WatchedItem;
    watched->setTimeLineEndPos(600000000);
    m_list->AddItem(watched);
    const QString path = m_dir.filePath("shared.mp4");
    ConvertOpts options = mp4Options(path, 1, 25);
    const TestSupport::WarningCollector log;

    QCOMPARE(preview->StartRender(), 0);
    QVERIFY(preview->isPlaying());
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), -1);
    QCOMPARE(CConvertInterface::getInstance()->lastRefusal(), int(kRefusedPreviewPlaying));
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(),
                                      {"Export of", path, "refused", "preview is playing"}),
             qPrintable(log.warnings().join('\n')));
    QVERIFY(!QFile::exists(path));
    QVERIFY(preview->isPlaying());
    preview->Stop();

    QCOMPARE(CConvertInterface::getInstance()->convert(&options), 0);
    QTRY_VERIFY_WITH_TIMEOUT(events().size() >= 3, 60000);
    QCOMPARE(preview->StartRender(), -1);
    QVERIFY(!preview->isPlaying());
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(), {"Preview refused", "export is running"}),
             qPrintable(log.warnings().join('\n')));
    // The player's stop runs before every export and may run during one.
    watched->unInitsFromGui = 0;
    preview->Stop();
    QCOMPARE(watched->unInitsFromGui.load(), 0);
    CConvertInterface::getInstance()->Stop();
    QVERIFY(waitForFinish());
    QCOMPARE(events().back(), std::make_pair(int(kMsgFinished), int(kConvertStopped)));

    // Once the export has ended the preview plays again.
    QCOMPARE(preview->StartRender(), 0);
    QVERIFY(preview->isPlaying());
    preview->Stop();
    QVERIFY(!preview->isPlaying());
}

void tst_TimelineExport::frameLargerThanTheEngineComposesIsRefused_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // 65536 x 4 x 65537 bytes is 256 KiB in 32 bits.
    QTest::newRow("65536 x 65537") << 65536 << 65537;
    QTest::newRow("2147483647 wide") << 2147483647 << 1080;
    QTest::newRow("2147483647 high") << 1920 << 2147483647;
}

// A main item whose picture claims a size no frame of the engine can have
// (as a damaged project file may say): neither the preview nor the export
// sizes a buffer from it, and both say why.
void tst_TimelineExport::frameLargerThanTheEngineComposesIsRefused()
{
    QFETCH(int, width);
    QFETCH(int, height);
    MyUtilsDecoder::VACoderINFO info;
    info.Duration = 4000000;
    info.bVideoStream = 1;
    info.Width = width;
    info.Height = height;
    m_list->AddVideoItem(m_dir.filePath("absent.mp4").toStdString(), &info, 0);
    m_list->AddSubTitleItem("Drawn into the frame", 0, 4000000);
    const TestSupport::WarningCollector log;

    CRenderInterface *preview = CRenderInterface::getInstance();
    QCOMPARE(preview->StartRender(), -1);
    QVERIFY(!preview->isPlaying());
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(), {"Preview refused"}),
             qPrintable(log.warnings().join('\n')));

    const QString path = m_dir.filePath("oversized.mp4");
    ConvertOpts options = mp4Options(path, 1, 25);
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), -1);
    QCOMPARE(CConvertInterface::getInstance()->lastRefusal(), int(kRefusedOptions));
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(), {"Export of", path, "frame size"}),
             qPrintable(log.warnings().join('\n')));
    QVERIFY(!QFile::exists(path));
}

// The exported pictures, losslessly stored, are the timeline's: a clip's frames
// as the clip shows them, a smaller clip fitted in black bands, black where no
// picture lies, and the subtitle over it. Each frame starts from nothing: none
// shows what an earlier frame held.
void tst_TimelineExport::exportedFramesShowTheTimeline()
{
    const QString main = m_dir.filePath("frames-main.mkv");
    const QString small = m_dir.filePath("frames-small.mkv");
    QVERIFY(TestSupport::makeMedia(main,
                                   {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1",
                                    "-pix_fmt", "yuv420p", "-c:v", "ffv1"}));
    QVERIFY(TestSupport::makeMedia(small,
                                   {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1",
                                    "-pix_fmt", "yuv420p", "-c:v", "ffv1"}));
    MyUtilsDecoder::VACoderINFO mainInfo;
    MyUtilsDecoder::VACoderINFO smallInfo;
    QCOMPARE(SDKUtils::GetVideoInfo(small.toStdString(), &smallInfo, ""), 0);
    QCOMPARE(SDKUtils::GetVideoInfo(main.toStdString(), &mainInfo, ""), 0);
    // The main item (the last added) sets the frame size: 320 x 240.
    m_list->AddVideoItem(small.toStdString(), &smallInfo, 1000000);
    m_list->AddVideoItem(main.toStdString(), &mainInfo, 0);
    m_list->getItemList()->back()->setTimeLineEndPos(1600000);
    CItemlistInterface *subtitles = CMediaManagerInterface::getInstance()->addTimeLine();
    subtitles->AddSubTitleItem("End", 1700000, 2000000);

    const QString path = m_dir.filePath("frames.mkv");
    ConvertOpts options = mp4Options(path, 1, 25);
    options.FormatName = "matroska";
    options.VideoCodec = "ffv1";
    options.AudioDisable = 1;
    QCOMPARE(CConvertInterface::getInstance()->convert(&options), 0);
    QVERIFY(waitForFinish());
    subtitles->ClearAllItem(true);
    CMediaManagerInterface::getInstance()->deleteTimeLine(subtitles);
    QCOMPARE(events().back(), std::make_pair(int(kMsgFinished), int(kConvertSucceeded)));

    const int width = 320;
    const int height = 240;
    const int frameBytes = width * height;
    const QByteArray exported = rawFrames(path, m_dir.filePath("frames.gray"));
    const QByteArray source = rawFrames(main, m_dir.filePath("source.gray"));
    QCOMPARE(exported.size(), 50 * frameBytes);
    QCOMPARE(source.size(), 25 * frameBytes);
    const auto frame = [&](const QByteArray &frames, int index) {
        return reinterpret_cast<const uchar *>(frames.constData()) + index * frameBytes;
    };
    const QRect whole(0, 0, width, height);

    // The main clip as it is, up to the rounding of its way through 32-bit
    // pixels (where saturated colours clip, a few pixels move further).
    for (int index : {0, 10, 24}) {
        const QPair<int, double> distance =
            lumaDistance(frame(exported, index), frame(source, index), width, whole);
        QVERIFY2(
            distance.first <= 40 && distance.second < 1.0,
            qPrintable(
                QString("frame %1: %2 / %3").arg(index).arg(distance.first).arg(distance.second)));
    }
    // The small clip fitted as 320 x 180, black above and below, although the
    // frame before showed the main clip there.
    const uchar *fitted = frame(exported, 30);
    QVERIFY(blackInside(fitted, width, QRect(0, 0, width, 30)));
    QVERIFY(blackInside(fitted, width, QRect(0, 210, width, 30)));
    QVERIFY(!blackInside(fitted, width, QRect(0, 30, width, 180)));
    // After the pictures: black, then the subtitle on black. (An item shows
    // from the frame after its start through the frame after its end.)
    QVERIFY(blackInside(frame(exported, 43), width, whole));
    const uchar *captioned = frame(exported, 45);
    QVERIFY(!blackInside(captioned, width, whole));
    QVERIFY(blackInside(captioned, width, QRect(0, 0, width, 100)));
}

// A clip as stored with a subtitle over it is composed in the clip's own
// planes: its pictures pass through untouched, and the subtitle comes out as
// it does through 32-bit pixels.
void tst_TimelineExport::planesAgreeWithThirtyTwoBitFrames()
{
    const int width = 320;
    const int height = 240;
    const QString main = m_dir.filePath("planes-main.mkv");
    QVERIFY(TestSupport::makeMedia(main,
                                   {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1",
                                    "-pix_fmt", "yuv420p", "-c:v", "ffv1"}));
    MyUtilsDecoder::VACoderINFO info;
    QCOMPARE(SDKUtils::GetVideoInfo(main.toStdString(), &info, ""), 0);
    m_list->AddVideoItem(main.toStdString(), &info, 0);
    CItemlistInterface *subtitles = CMediaManagerInterface::getInstance()->addTimeLine();
    subtitles->AddSubTitleItem("Planes and pixels", 300000, 800000);

    CTimeLineConvert *converter = static_cast<CTimeLineConvert *>(CConvertInterface::getInstance());
    const auto exportTo = [&](const QString &path, bool planes) {
        {
            QMutexLocker locker(&g_eventsMutex);
            g_events.clear();
        }
        converter->setComposeInPlanes(planes);
        ConvertOpts options = mp4Options(path, 1, 25);
        options.FormatName = "matroska";
        options.VideoCodec = "ffv1";
        options.AudioDisable = 1;
        const bool done =
            converter->convert(&options) == 0 && waitForFinish() &&
            events().back() == std::make_pair(int(kMsgFinished), int(kConvertSucceeded));
        converter->setComposeInPlanes(true);
        return done;
    };
    const QString inPlanes = m_dir.filePath("planes.mkv");
    const QString inPixels = m_dir.filePath("pixels.mkv");
    const bool exported = exportTo(inPlanes, true) && exportTo(inPixels, false);
    subtitles->ClearAllItem(true);
    CMediaManagerInterface::getInstance()->deleteTimeLine(subtitles);
    QVERIFY(exported);

    const int frameBytes = width * height * 3 / 2;
    const QByteArray source = rawFrames(main, m_dir.filePath("source.yuv"), "yuv420p");
    const QByteArray planes = rawFrames(inPlanes, m_dir.filePath("planes.yuv"), "yuv420p");
    const QByteArray pixels = rawFrames(inPixels, m_dir.filePath("pixels.yuv"), "yuv420p");
    QCOMPARE(source.size(), 25 * frameBytes);
    QCOMPARE(planes.size(), 25 * frameBytes);
    QCOMPARE(pixels.size(), 25 * frameBytes);
    const auto frame = [&](const QByteArray &frames, int index) {
        return frames.mid(index * frameBytes, frameBytes);
    };
    // Before and after the subtitle: the clip's own bytes.
    for (int index : {0, 4, 22, 24})
        QVERIFY2(frame(planes, index) == frame(source, index), qPrintable(QString::number(index)));

    for (int index : {10, 18}) {
        const QByteArray drawn = frame(planes, index);
        const QByteArray reference = frame(pixels, index);
        const QByteArray clip = frame(source, index);
        const auto *drawnBytes = reinterpret_cast<const uchar *>(drawn.constData());
        const auto *referenceBytes = reinterpret_cast<const uchar *>(reference.constData());
        const auto *clipBytes = reinterpret_cast<const uchar *>(clip.constData());
        // Where the subtitle lies: the luma moved well away from the clip's.
        QRect text;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (qAbs(int(drawnBytes[y * width + x]) - int(clipBytes[y * width + x])) > 40)
                    text |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY2(text.width() > width / 2 && text.height() > 20,
                 qPrintable(QString("frame %1: text in %2x%3")
                                .arg(index)
                                .arg(text.width())
                                .arg(text.height())));
        // There both ways agree, up to the rounding of 32-bit pixels.
        const QRect chroma(text.left() / 2, text.top() / 2, (text.width() + 1) / 2,
                           (text.height() + 1) / 2);
        const struct
        {
            const char *name;
            int offset;
            int columns;
            QRect area;
        } planesOf[] = {{"luma", 0, width, text},
                        {"blue", width * height, width / 2, chroma},
                        {"red", width * height * 5 / 4, width / 2, chroma}};
        for (const auto &plane : planesOf) {
            const QPair<int, double> distance =
                lumaDistance(drawnBytes + plane.offset, referenceBytes + plane.offset,
                             plane.columns, plane.area);
            QVERIFY2(distance.first <= 40 && distance.second < (plane.offset == 0 ? 1.5 : 2.5),
                     qPrintable(QString("frame %1, %2: %3 / %4")
                                    .arg(index)
                                    .arg(plane.name)
                                    .arg(distance.first)
                                    .arg(distance.second)));
        }
    }
}

QTEST_MAIN(tst_TimelineExport)
#include "tst_timelineexport.moc"
