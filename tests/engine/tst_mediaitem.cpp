/*
 * Exercises CVideoItem and the SDKUtils probing calls against media files created in a temporary
 * directory. initTestCase requires the encoder library and creates a red-then-blue clip with
 * sound, a sound-only file, a picture-only file and an unreadable file. Most tests follow the same
 * path: GetVideoInfo fills a VACoderINFO, setMedia attaches it to an item, and Init opens the item
 * against an output VDstData format. ProcessVideo and ProcessAudio then fill caller buffers, while
 * Seek, NextFrame and IsEOF move through the clip and UnInit closes it. Other tests round-trip
 * items through getItem4Json and setItem4Json. Helpers read 32-bit pixels and compare colours with
 * a tolerance.
 */
#include "TestSupport.h"

#include "codec/MyEncoderLoader.h"
#include "engine/CVideoItem.h"
#include "engine/SDKUtils.h"
#include "engine/VDstData.h"

#include <cjson/cJSON.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using MyUtilsDecoder::VACoderINFO;
using VESDKManager::CVideoItem;
using VESDKManager::SDKUtils;
using VESDKManager::VDstData;

namespace {

// 0xAARRGGBB words, as the output frames hold them.
QColor colourAt(const std::vector<uint8_t> &frame, int width, int x, int y)
{
    // The offset is (y × width + x) × 4 bytes. For the centre (80, 60) of a 160-wide frame this is
    // (60 × 160 + 80) × 4 = 38720. The size_t cast keeps the product out of int arithmetic, and
    // alpha is dropped.
    const uint32_t word =
        *reinterpret_cast<const uint32_t *>(frame.data() + (size_t(y) * width + x) * 4);
    return QColor(qRed(word), qGreen(word), qBlue(word));
}

bool closeTo(const QColor &actual, const QColor &expected)
{
    // A tolerance of 24 per channel allows for colour shifts from lossy H.264 and yuv420p encoding
    // of the generated clips.
    return qAbs(actual.red() - expected.red()) <= 24 &&
           qAbs(actual.green() - expected.green()) <= 24 &&
           qAbs(actual.blue() - expected.blue()) <= 24;
}

VDstData exportFormat(int width, int height)
{
    VDstData format;
    format.Width = width;
    format.Height = height;
    // The output format is 16-bit stereo at 48 kHz and 25 frames a second.
    format.Channels = 2;
    format.BitsPerSample = 16;
    format.SampleRate = 48000;
    format.FrameRateDen = 1;
    format.FrameRateNum = 25;
    // AudioBytesPerFrame is derived from the fields above, so it must be set after them.
    format.AudioBytesPerFrame = VESDKManager::VDstDataAudioBytesPerFrame(format);
    return format;
}

double jsonNumber(const std::string &json, const char *key)
{
    cJSON *root = cJSON_Parse(json.c_str());
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(root, key);
    // -12345 marks a missing key, a non-number value or unparsable text, so a comparison fails
    // visibly instead of matching 0. A null root gives a null item, which fails cJSON_IsNumber.
    const double value = cJSON_IsNumber(item) ? item->valuedouble : -12345;
    cJSON_Delete(root);
    return value;
}

} // namespace

class MediaItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void probingFillsTheInformation();
    void probingAMissingOrBrokenFileLeavesInfoUntouched_data();
    void probingAMissingOrBrokenFileLeavesInfoUntouched();
    void probingWritesWaveDataAndThumbnails();
    void setMediaTakesFlagsFromTheStreams_data();
    void setMediaTakesFlagsFromTheStreams();
    void mediaDurationPrefersMaxPos();
    void jsonRoundTrip();
    void bothDisableFlagsSurviveJson();
    void playsPicturesAndSoundThroughItsDecoder();
    void audioOnlyItemLeavesTheFrameAlone();
    void disabledAudioGivesSilence();
    void largerPictureIsFittedIntoTheFrame();
    void subtitleKindIsNotInitialised();
    void missingFileGivesNoPictureAndNoCrash();

private:
    QString clip(const QString &name) const { return m_dir.filePath(name); }
    VACoderINFO probe(const QString &name);

    // The directory lives as long as the test object, so files made in initTestCase remain
    // available to every test.
    QTemporaryDir m_dir;
};

void MediaItemTest::initTestCase()
{
    // Stops the run with the loader's error text when the encoder library is not loaded.
    QVERIFY2(MyEncoderLoader::isLoaded(), MyEncoderLoader::errorText().c_str());
    QVERIFY(m_dir.isValid());
    // One second of red and then one second of blue at 160x120 and 25 fps, with two seconds of 440
    // Hz stereo sound at 48 kHz. Later tests rely on red before 1 s and blue after it.
    const QString graph = "color=c=red:s=160x120:r=25:d=1[v0];"
                          "color=c=blue:s=160x120:r=25:d=1[v1];"
                          "[v0][v1]concat=n=2:v=1:a=0,format=yuv420p[v];"
                          "sine=frequency=440:sample_rate=48000:duration=2,"
                          "aformat=channel_layouts=stereo[a]";
    QVERIFY(TestSupport::makeMedia(clip("media.mp4"),
                                   {"-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-c:v",
                                    "libx264", "-preset", "ultrafast", "-c:a", "aac"}));
    // Sound only, at a different rate (44.1 kHz) from the export format.
    QVERIFY(TestSupport::makeMedia(
        clip("sound.m4a"),
        {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=2", "-c:a", "aac"}));
    // Pictures only, at 64x48, smaller than the other clip.
    QVERIFY(TestSupport::makeMedia(clip("picture.mkv"),
                                   {"-f", "lavfi", "-i", "color=c=lime:s=64x48:r=25:d=1", "-c:v",
                                    "libx264", "-preset", "ultrafast"}));
    // 4096 bytes of 'x' under an .mp4 name form a file that exists but cannot be probed.
    QFile broken(clip("broken.mp4"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
}

VACoderINFO MediaItemTest::probe(const QString &name)
{
    VACoderINFO info;
    // The result code is ignored and no bitmap path is passed. Callers use only the filled info.
    SDKUtils::GetVideoInfo(clip(name).toStdString(), &info, std::string());
    return info;
}

void MediaItemTest::probingFillsTheInformation()
{
    VACoderINFO info;
    const QString bitmap = clip("first.bmp");
    // The third argument names a bitmap to write. Its size is checked at the end of this test.
    QCOMPARE(SDKUtils::GetVideoInfo(clip("media.mp4").toStdString(), &info, bitmap.toStdString()),
             0);
    // Duration is in microseconds: 2 s is 2000000, allowed to be off by up to 60000, which is 1.5
    // frames at 40 ms each.
    QVERIFY(qAbs(info.Duration - 2000000) < 60000);
    QCOMPARE(info.bVideoStream, 1);
    QCOMPARE(info.Width, 160);
    QCOMPARE(info.Height, 120);
    QCOMPARE(info.FrameRateNum, 25);
    QCOMPARE(info.FrameRateDen, 1);
    QCOMPARE(info.bAudioStream, 1);
    QCOMPARE(info.SampleRate, 48000);
    QCOMPARE(info.nChannel, 2);
    QCOMPARE(info.VideoCodecName, std::string("h264"));
    QCOMPARE(QImage(bitmap).size(), QSize(160, 120));
}

void MediaItemTest::probingAMissingOrBrokenFileLeavesInfoUntouched_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << "missing.mp4";
    QTest::newRow("broken") << "broken.mp4";
}

void MediaItemTest::probingAMissingOrBrokenFileLeavesInfoUntouched()
{
    QFETCH(QString, file);
    VACoderINFO info;
    // Sentinel values that a failed probe must leave unchanged.
    info.Width = 77;
    info.Duration = 5;
    QCOMPARE(SDKUtils::GetVideoInfo(clip(file).toStdString(), &info, std::string()), -1);
    QCOMPARE(info.Width, 77);
    QCOMPARE(info.Duration, int64_t(5));
    int progress = 0;
    QCOMPARE(SDKUtils::GetVideoWaveData(clip(file).toStdString(), clip(file + ".wav").toStdString(),
                                        &progress),
             -1);
    QCOMPARE(SDKUtils::GetVideoThumblist(clip(file).toStdString(), m_dir.path().toStdString(),
                                         &progress, 5, 150),
             -1);
}

void MediaItemTest::probingWritesWaveDataAndThumbnails()
{
    int progress = 0;
    const QString wave = clip("media.wav");
    QCOMPARE(
        SDKUtils::GetVideoWaveData(clip("media.mp4").toStdString(), wave.toStdString(), &progress),
        0);
    // 10000 is the progress value reported on completion.
    QCOMPARE(progress, 10000);
    QVERIFY(QFileInfo(wave).size() > 72);

    const QString folder = clip("thumbs");
    QVERIFY(QDir().mkpath(folder));
    progress = 0;
    // One thumbnail per second at width 150 gives 0.bmp and 1.bmp for the 2 s clip. Keeping the
    // 4:3 shape gives a height of 120 × 150 / 160 = 112.5, stored as 112. The thumbnail at 1 s
    // falls in the blue half.
    QCOMPARE(SDKUtils::GetVideoThumblist(clip("media.mp4").toStdString(), folder.toStdString(),
                                         &progress, 1, 150),
             0);
    QCOMPARE(progress, 10000);
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"0.bmp", "1.bmp"}));
    QImage second(folder + "/1.bmp");
    QCOMPARE(second.size(), QSize(150, 112));
    QVERIFY(closeTo(second.pixelColor(75, 56), Qt::blue));

    // Pictures only: no wave data.
    QCOMPARE(SDKUtils::GetVideoWaveData(clip("picture.mkv").toStdString(),
                                        clip("picture.wav").toStdString(), &progress),
             -1);
}

void MediaItemTest::setMediaTakesFlagsFromTheStreams_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("videoDisable");
    QTest::addColumn<int>("audioDisable");
    QTest::addColumn<int>("width");
    // The width column shows that a sound-only item reports a width of 1 rather than 0.
    QTest::newRow("video and sound") << "media.mp4" << 0 << 0 << 160;
    QTest::newRow("sound only") << "sound.m4a" << 1 << 0 << 1;
    QTest::newRow("picture only") << "picture.mkv" << 0 << 1 << 64;
}

void MediaItemTest::setMediaTakesFlagsFromTheStreams()
{
    QFETCH(QString, file);
    QFETCH(int, videoDisable);
    QFETCH(int, audioDisable);
    QFETCH(int, width);
    VACoderINFO info = probe(file);
    CVideoItem item;
    // Preset values that setMedia must reset: the start position to 0, the show index to 0, the
    // volume to 100 and the other three audio values to 0.
    item.TimeLineStartPos = 900;
    item.setShowIndex(4);
    item.setAjustAudio(50, 1, 2, 3);
    item.setMedia(clip(file).toStdString(), &info, 0);
    int video = -1;
    int audio = -1;
    item.getMediaDisable(&video, &audio);
    QCOMPARE(video, videoDisable);
    QCOMPARE(audio, audioDisable);
    QCOMPARE(item.getMediaInfo()->Width, width);
    QVERIFY(item.getMediaInfo()->Height >= 1);
    QCOMPARE(item.getFileName(), clip(file).toStdString());
    QCOMPARE(int64_t(item.TimeLineStartPos), int64_t(0));
    QCOMPARE(item.ShowIndex, 0);
    int volume = 0, fadeIn = -1, fadeOut = -1, fourth = -1;
    item.getAjustAudio(&volume, &fadeIn, &fadeOut, &fourth);
    QCOMPARE(volume, 100);
    QCOMPARE(fadeIn + fadeOut + fourth, 0);
}

void MediaItemTest::mediaDurationPrefersMaxPos()
{
    VACoderINFO info;
    // Until a maximum position is set, the duration is the probed Duration. Once it is set to
    // 7000000, that value is returned instead.
    info.Duration = 2500000;
    CVideoItem item;
    item.setMedia("x.mp4", &info, 0);
    QCOMPARE(item.getMediaDuration(), int64_t(2500000));
    item.setMediaMaxPos(7000000);
    QCOMPARE(item.getMediaDuration(), int64_t(7000000));
}

void MediaItemTest::jsonRoundTrip()
{
    VACoderINFO info = probe("media.mp4");
    CVideoItem item;
    item.setMedia(clip("media.mp4").toStdString(), &info, 0);
    item.setThumbName("/project/thumb.png");
    item.TimeLineStartPos = 1500000;
    item.TimeLineEndPos = 3500000;
    item.setAjustAudio(80, 10, 20, 0);
    item.setMediaMinPos(250000);
    item.setMediaMaxPos(123456789);
    const std::string json = item.getItem4Json();
    // The JSON text records media type 0 for a video item.
    QCOMPARE(SDKUtils::GetJson_MediaType(json), 0);

    CVideoItem copy;
    QVERIFY(copy.setItem4Json(json));
    QCOMPARE(copy.getFileName(), item.getFileName());
    QCOMPARE(copy.getThumbName(), std::string("/project/thumb.png"));
    QCOMPARE(int64_t(copy.TimeLineStartPos), int64_t(1500000));
    QCOMPARE(int64_t(copy.TimeLineEndPos), int64_t(3500000));
    QCOMPARE(copy.getMediaMinPos(), int64_t(250000));
    QCOMPARE(copy.getMediaMaxPos(), int64_t(123456789));
    int volume = 0, fadeIn = 0, fadeOut = 0, fourth = 0;
    copy.getAjustAudio(&volume, &fadeIn, &fadeOut, &fourth);
    QCOMPARE(volume, 80);
    QCOMPARE(fadeIn, 10);
    QCOMPARE(fadeOut, 20);
    const VACoderINFO *read = copy.getMediaInfo();
    QCOMPARE(read->Duration, info.Duration);
    QCOMPARE(read->Width, 160);
    QCOMPARE(read->SampleRate, 48000);
    QCOMPARE(read->FrameRateNum, 25);
    // The id is not taken from the JSON, so a copy gets its own id.
    QVERIFY(copy.id != item.id);

    // Unparsable text is refused, and the earlier fields stay as they were.
    QVERIFY(!copy.setItem4Json("{ not json"));
    QCOMPARE(copy.getMediaMaxPos(), int64_t(123456789));
}

void MediaItemTest::bothDisableFlagsSurviveJson()
{
    CVideoItem item;
    item.setMediaDisable(0, 1);
    const std::string json = item.getItem4Json();
    QCOMPARE(jsonNumber(json, "VideoDisable"), 0.0);
    QCOMPARE(jsonNumber(json, "AudioDisable"), 1.0);
    CVideoItem copy;
    QVERIFY(copy.setItem4Json(json));
    int video = -1;
    int audio = -1;
    copy.getMediaDisable(&video, &audio);
    QCOMPARE(video, 0);
    QCOMPARE(audio, 1);
}

void MediaItemTest::playsPicturesAndSoundThroughItsDecoder()
{
    VACoderINFO info = probe("media.mp4");
    CVideoItem item;
    item.setMedia(clip("media.mp4").toStdString(), &info, 0);
    item.TimeLineEndPos = info.Duration;
    VDstData format = exportFormat(160, 120);
    // Before Init, the item reports end of file.
    QVERIFY(item.IsEOF());
    item.Init(&format, 1);
    QVERIFY(item.isInited());
    QVERIFY(!item.IsEOF());

    std::vector<uint8_t> frame(160 * 120 * 4, 0);
    item.ProcessVideo(frame.data(), 0);
    QVERIFY(closeTo(colourAt(frame, 160, 80, 60), Qt::red));
    // Eight extra bytes of 0x5a act as a guard. After ProcessAudio, the guard must be untouched
    // and fewer than 100 of the written bytes may still be 0x5a, showing that sound was written
    // only inside the given length.
    std::vector<uint8_t> pcm(size_t(format.AudioBytesPerFrame) + 8, 0x5a);
    item.ProcessAudio(pcm.data(), format.AudioBytesPerFrame, 0);
    QCOMPARE(pcm.back(), uint8_t(0x5a));
    QVERIFY(std::count(pcm.begin(), pcm.end() - 8, 0x5a) < 100);

    // 1.2 s lies in the blue second of the clip.
    item.Seek(1200000);
    item.ProcessVideo(frame.data(), 1200000);
    QVERIFY(closeTo(colourAt(frame, 160, 80, 60), Qt::blue));

    int frames = 0;
    while (!item.IsEOF() && frames < 100) {
        item.NextFrame();
        ++frames;
    }
    QCOMPARE(frames, 20); // from 1.2 s to the end at 2 s, 25 frames a second
    item.UnInit();
    QVERIFY(!item.isInited());
    QVERIFY(item.IsEOF());
}

void MediaItemTest::audioOnlyItemLeavesTheFrameAlone()
{
    VACoderINFO info = probe("sound.m4a");
    CVideoItem item;
    item.setMedia(clip("sound.m4a").toStdString(), &info, 0);
    item.TimeLineEndPos = info.Duration;
    VDstData format = exportFormat(64, 48);
    item.Init(&format, 1);
    std::vector<uint8_t> frame(64 * 48 * 4, 0x33);
    item.ProcessVideo(frame.data(), 0);
    // An item with no pictures must not write to the frame, so every byte is still 0x33.
    QCOMPARE(std::count(frame.begin(), frame.end(), 0x33), long(frame.size()));
    std::vector<uint8_t> pcm(size_t(format.AudioBytesPerFrame), 0);
    item.ProcessAudio(pcm.data(), int(pcm.size()), 0);
    // At least half of the bytes must be non-zero, so that real sound was written rather than
    // silence.
    QVERIFY(std::count(pcm.begin(), pcm.end(), 0) < long(pcm.size()) / 2);
}

void MediaItemTest::disabledAudioGivesSilence()
{
    VACoderINFO info = probe("media.mp4");
    CVideoItem item;
    item.setMedia(clip("media.mp4").toStdString(), &info, 0);
    item.TimeLineEndPos = info.Duration;
    item.setMediaDisable(0, 1);
    VDstData format = exportFormat(160, 120);
    item.Init(&format, 0);
    std::vector<uint8_t> pcm(size_t(format.AudioBytesPerFrame), 0x5a);
    // 40000 µs is one frame at 25 fps.
    item.ProcessAudio(pcm.data(), int(pcm.size()), 40000);
    // With audio disabled, the whole buffer becomes zero even though it started as 0x5a.
    QCOMPARE(std::count(pcm.begin(), pcm.end(), 0), long(pcm.size()));
}

void MediaItemTest::largerPictureIsFittedIntoTheFrame()
{
    VACoderINFO info = probe("media.mp4");
    CVideoItem item;
    item.setMedia(clip("media.mp4").toStdString(), &info, 0);
    item.TimeLineEndPos = info.Duration;
    VDstData format = exportFormat(80, 80);
    item.Init(&format, 1);
    const size_t bytes = 80 * 80 * 4;
    // 64 guard bytes after the 80x80 frame catch writes past its end.
    std::vector<uint8_t> frame(bytes + 64, 0);
    std::fill(frame.begin() + bytes, frame.end(), uint8_t(0x5a));
    item.ProcessVideo(frame.data(), 0);
    QCOMPARE(std::count(frame.begin() + bytes, frame.end(), 0x5a), 64L);
    // 160x120 fits as 80x60, centred: red in the middle, untouched above.
    QVERIFY(closeTo(colourAt(frame, 80, 40, 40), Qt::red));
    // The 80x60 picture starts at row (80 − 60) / 2 = 10, so row 5 keeps the zero fill. That gives
    // exact black, with no tolerance.
    QCOMPARE(colourAt(frame, 80, 40, 5), QColor(0, 0, 0));
}

void MediaItemTest::subtitleKindIsNotInitialised()
{
    CVideoItem item;
    // A text that names the subtitle kind is refused whole: the class keeps its kind.
    QVERIFY(!item.setItem4Json("{\"CBaseContext\": \"{\\\"MediaType\\\": 2}\"}"));
    QCOMPARE(item.MediaType, 0);
    // A kind changed by hand still keeps the decoder closed.
    item.MediaType = 2;
    VDstData format = exportFormat(64, 48);
    item.Init(&format, 1);
    QVERIFY(!item.isInited());
    QVERIFY(item.IsEOF());
}

void MediaItemTest::missingFileGivesNoPictureAndNoCrash()
{
    CVideoItem item;
    VACoderINFO info;
    // The info claims both streams for a file that does not exist. Init still marks the item as
    // initialised but leaves it at end of file.
    info.bVideoStream = 1;
    info.bAudioStream = 1;
    info.Width = 64;
    info.Height = 48;
    info.Duration = 1000000;
    item.setMedia(clip("missing.mp4").toStdString(), &info, 0);
    item.TimeLineEndPos = info.Duration;
    VDstData format = exportFormat(64, 48);
    item.Init(&format, 1);
    QVERIFY(item.isInited());
    QVERIFY(item.IsEOF());
    std::vector<uint8_t> frame(64 * 48 * 4, 0x21);
    item.ProcessVideo(frame.data(), 0);
    item.Seek(0);
    item.NextFrame();
    // Processing, seeking and stepping leave every byte of the frame at 0x21.
    QCOMPARE(std::count(frame.begin(), frame.end(), 0x21), long(frame.size()));
    // getOrignalData returns true here even though no picture was decoded.
    QVERIFY(item.getOrignalData(frame.data()));
}

// This runs the test class with a core application and no GUI.
QTEST_GUILESS_MAIN(MediaItemTest)
#include "tst_mediaitem.moc"
