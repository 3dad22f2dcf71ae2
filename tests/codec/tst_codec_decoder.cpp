/*
 * Exercises the decoder interface against clips whose content is known. initTestCase builds them
 * once in the shared temporary folder m_dir, through the clip helpers and ffmpeg, and adds a
 * garbage, a truncated and a text file, so it must run before any test. Each test then opens a
 * decoder with openDecoder, or with startedDecoder when it needs a running one. It compares probed
 * fields, 32-bit pictures, 16-bit samples and written bitmaps and WAV files against what the clips
 * hold: red, green, blue and white seconds in colours.mp4, and a rising sawtooth in the saw clips.
 * Data-driven slots take their rows from the matching _data slot.
 */
#include "CodecTestClips.h"
#include "TestSupport.h"

#include "codec/MyEncoderLoader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>

using namespace CodecTestClips;
using MyUtilsDecoder::VACoderINFO;
using MyUtilsDecoder::VDecoderParam;

class CodecDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void probeFields_data();
    void probeFields();
    void firstFrameIsWrittenAsBitmap();
    void seekLandsOnTheRightSecond_data();
    void seekLandsOnTheRightSecond();
    void framesStepAtTheOutputRate();
    void audioByteCountsDoNotDrift_data();
    void audioByteCountsDoNotDrift();
    void audioFollowsASeek();
    void thumbnailsAreWritten();
    void waveDataIsWritten();
    void pictureFillsExactlyItsBytes_data();
    void pictureFillsExactlyItsBytes();
    void rotatedPictureIsTurned();
    void planesOnlyWhereNothingIsConverted_data();
    void planesOnlyWhereNothingIsConverted();
    void brokenOrMissingFileFailsCleanly_data();
    void brokenOrMissingFileFailsCleanly();
    void oneShotHelpersLeaveAPlayingDecoderAlone_data();
    void oneShotHelpersLeaveAPlayingDecoderAlone();

private:
    // Every clip lives in m_dir, so names are joined to its path; files outlive single tests and
    // are shared between them.
    QString clip(const QString &name) const { return m_dir.filePath(name); }
    // Opens the file, hands over param, turns preview off and starts; on any failure it returns a
    // null pointer, so callers need only QVERIFY(decoder).
    DecoderPointer startedDecoder(const QString &path, const VDecoderParam &param);

    // Shared by all tests; QTemporaryDir removes it with its files when the test object goes away.
    QTemporaryDir m_dir;
};

void CodecDecoderTest::initTestCase()
{
    // A failure in initTestCase stops Qt Test from running any test, so a missing library is
    // reported once, with the loader's reason.
    QVERIFY2(MyEncoderLoader::isLoaded(), MyEncoderLoader::errorText().c_str());
    QVERIFY(m_dir.isValid());
    QVERIFY(makeColourClip(clip("colours.mp4")));
    QVERIFY(makeColourClip(clip("colours-onekey.mp4"), true));
    QVERIFY(makeSawtoothClip(clip("saw25.mkv"), 13, "25"));
    // The 35 matches the 35000 ms that probeFields expects for saw2997.mkv; the rate is given as a
    // fraction.
    QVERIFY(makeSawtoothClip(clip("saw2997.mkv"), 35, "30000/1001"));
    QVERIFY(makeAudioOnlyClip(clip("sine.m4a")));
    QVERIFY(makeOddSizeClip(clip("odd.mkv")));
    // Phone-shaped pictures whose width is no multiple of 16.
    for (const QString &size : {QString("120x480"), QString("360x640")}) {
        // Each size gets its own one-second, 25 frames a second H.264 file, for example
        // narrow-120x480.mp4.
        QVERIFY(TestSupport::makeMedia(clip("narrow-" + size + ".mp4"),
                                       {"-f", "lavfi", "-i",
                                        "testsrc=size=" + size + ":rate=25:duration=1", "-c:v",
                                        "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}));
    }
    QVERIFY(makeRotatedClip(clip("rotated.mp4"), m_dir.path()));

    QFile garbage(clip("garbage.mp4"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // Bytes from a fixed formula, so the garbage file is identical on every run.
    QByteArray noise(8192, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    garbage.write(noise);
    garbage.close();

    QFile whole(clip("colours.mp4"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile truncated(clip("truncated.mp4"));
    QVERIFY(truncated.open(QIODevice::WriteOnly));
    // Keeps only the first 1500 bytes of a valid clip, so the file starts right but ends inside
    // its data.
    truncated.write(whole.read(1500));
    truncated.close();

    QFile text(clip("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("just some words\n");
    text.close();
}

DecoderPointer CodecDecoderTest::startedDecoder(const QString &path, const VDecoderParam &param)
{
    DecoderPointer decoder = openDecoder(path);
    if (!decoder)
        return decoder;
    decoder->SetParam(&param);
    decoder->SetThreadCount(0);
    // Preview off is the state every test starts from; framesStepAtTheOutputRate switches it on
    // afterwards.
    decoder->SetPreviewMode(false);
    // Start reports success as 0; the reset turns a failed start into a null pointer for the
    // caller.
    if (decoder->Start() != 0)
        decoder.reset();
    return decoder;
}

// One row per clip: the fields GetMediaInfo must report, with empty strings and zeros where the
// clip has no such stream.
void CodecDecoderTest::probeFields_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("hasVideo");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rateNum");
    QTest::addColumn<int>("rateDen");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("rotation");
    QTest::addColumn<int>("hasAudio");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<qint64>("durationMs");

    QTest::newRow("video and sound") << "colours.mp4" << 1 << 160 << 120 << 25 << 1 << "h264"
                                     << "" << 1 << 48000 << 2 << "aac" << qint64(4000);
    QTest::newRow("29.97 frames a second")
        << "saw2997.mkv" << 1 << 64 << 48 << 30000 << 1001 << "h264"
        << "" << 1 << 48000 << 2 << "pcm_s16le" << qint64(35000);
    QTest::newRow("sound only") << "sine.m4a" << 0 << 0 << 0 << 0 << 0 << ""
                                << "" << 1 << 44100 << 1 << "aac" << qint64(2000);
    QTest::newRow("odd size, no sound") << "odd.mkv" << 1 << 161 << 121 << 25 << 1 << "ffv1"
                                        << "" << 0 << 0 << 0 << "" << qint64(1000);
    QTest::newRow("display rotation") << "rotated.mp4" << 1 << 40 << 160 << 25 << 1 << "h264"
                                      << "270" << 0 << 0 << 0 << "" << qint64(1000);
}

void CodecDecoderTest::probeFields()
{
    QFETCH(QString, file);
    QFETCH(int, hasVideo);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rateNum);
    QFETCH(int, rateDen);
    QFETCH(QString, videoCodec);
    QFETCH(QString, rotation);
    QFETCH(int, hasAudio);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(QString, audioCodec);
    QFETCH(qint64, durationMs);

    DecoderPointer decoder = openDecoder(clip(file));
    QVERIFY(decoder);
    // An empty bitmap path asks for the fields only.
    std::unique_ptr<VACoderINFO> info(decoder->GetMediaInfo(std::string(), -1));
    QVERIFY(info);
    // Duration is in microseconds: colours.mp4's 4000 ms must come back within 60000, that is
    // between 3,940,000 and 4,060,000.
    QVERIFY2(qAbs(info->Duration - durationMs * 1000) <= 60000,
             qPrintable(QString::number(info->Duration)));
    // Every row expects Seekable 1, the sound-only file included.
    QCOMPARE(info->Seekable, 1);
    QCOMPARE(info->bVideoStream, hasVideo);
    QCOMPARE(info->Width, width);
    QCOMPARE(info->Height, height);
    QCOMPARE(info->FrameRateNum, rateNum);
    QCOMPARE(info->FrameRateDen, rateDen);
    QCOMPARE(QString::fromStdString(info->VideoCodecName), videoCodec);
    QCOMPARE(QString::fromStdString(info->Rotation), rotation);
    QCOMPARE(info->bAudioStream, hasAudio);
    QCOMPARE(info->SampleRate, sampleRate);
    QCOMPARE(info->nChannel, channels);
    QCOMPARE(QString::fromStdString(info->AudioCodecName), audioCodec);
    // The format numbers are only checked to be set, since the table holds no values for them.
    if (hasVideo)
        QVERIFY(info->VideoFormat > 0);
    if (hasAudio) {
        QVERIFY(info->AudioFormat > 0);
        QVERIFY(info->AudioBitRate > 0);
        QVERIFY(info->BitsPerSample >= 16);
    }
}

// GetMediaInfo with a path also writes the first picture there as a bitmap at the clip's own size;
// its centre must be red, the colour of second 0.
void CodecDecoderTest::firstFrameIsWrittenAsBitmap()
{
    const QString bitmap = clip("first.bmp");
    DecoderPointer decoder = openDecoder(clip("colours.mp4"));
    QVERIFY(decoder);
    std::unique_ptr<VACoderINFO> info(decoder->GetMediaInfo(bitmap.toStdString(), -1));
    QVERIFY(info);
    QImage image(bitmap);
    QCOMPARE(image.size(), QSize(160, 120));
    QVERIFY(closeTo(image.pixelColor(80, 60), Qt::red));

    // Without a path nothing is written, and a sound-only file has no picture.
    DecoderPointer sound = openDecoder(clip("sine.m4a"));
    const QString none = clip("none.bmp");
    // The sound-only file still yields media info, just no bitmap.
    info.reset(sound->GetMediaInfo(none.toStdString(), -1));
    QVERIFY(info);
    QVERIFY(!QFile::exists(none));
}

// Positions are microseconds into colours.mp4. 999999 is the last microsecond of second 0, and
// 3960000 is 40 ms, one frame at 25 a second, before the 4 s end.
void CodecDecoderTest::seekLandsOnTheRightSecond_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("start") << qint64(0) << QColor(Qt::red);
    QTest::newRow("last frame of second 0") << qint64(999999) << QColor(Qt::red);
    QTest::newRow("exactly 1 s") << qint64(1000000) << QColor(Qt::green);
    QTest::newRow("2.5 s") << qint64(2500000) << QColor(Qt::blue);
    QTest::newRow("last frame") << qint64(3960000) << QColor(Qt::white);
    QTest::newRow("back to 1.2 s") << qint64(1200000) << QColor(Qt::green);
}

void CodecDecoderTest::seekLandsOnTheRightSecond()
{
    QFETCH(qint64, position);
    QFETCH(QColor, colour);
    VDecoderParam param;
    param.Width = 160;
    param.Height = 120;
    DecoderPointer decoder = startedDecoder(clip("colours.mp4"), param);
    QVERIFY(decoder);
    // Go somewhere else first, so that every seek really moves.
    QCOMPARE(decoder->Seek(3500000), 0);
    // Seek returns 0 on success.
    QCOMPARE(decoder->Seek(position), 0);
    std::vector<uint8_t> picture(160 * 120 * 4);
    QVERIFY(decoder->GetPicture(picture.data(), int(picture.size())));
    // (80, 60) is the centre of the 160x120 picture.
    QVERIFY2(closeTo(pixelAt(picture, 160, 80, 60), colour),
             qPrintable(pixelAt(picture, 160, 80, 60).name()));
    // The corner's alpha byte must be 255, so the picture is written fully opaque.
    QCOMPARE(pixelAt(picture, 160, 0, 0).alpha(), 255);

    // The start offset places the first frame the same way.
    param.StartOffset = position;
    DecoderPointer offset = startedDecoder(clip("colours.mp4"), param);
    QVERIFY(offset);
    QVERIFY(offset->GetPicture(picture.data(), int(picture.size())));
    QVERIFY(closeTo(pixelAt(picture, 160, 80, 60), colour));
}

void CodecDecoderTest::framesStepAtTheOutputRate()
{
    // The preview's 10 frames a second over a 25 frames a second file.
    VDecoderParam param;
    // At 10 output frames a second the four-second clip gives 40 frames, and frame / 10 picks the
    // second: frame 25 sits at 2.5 s and must be blue.
    param.FrameRateDen = 1;
    param.FrameRateNum = 10;
    param.Width = 80;
    param.Height = 60;
    // Sound is off, so stepping depends on pictures alone.
    param.AudioDisable = 1;
    DecoderPointer decoder = startedDecoder(clip("colours.mp4"), param);
    QVERIFY(decoder);
    // Preview mode is switched on after Start; the frames below must still follow the 10 a second
    // asked for.
    decoder->SetPreviewMode(true);
    const QColor expected[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    std::vector<uint8_t> picture(80 * 60 * 4);
    for (int frame = 0; frame < 40; ++frame) {
        QVERIFY2(!decoder->IsEOF(), qPrintable(QString::number(frame)));
        QVERIFY(decoder->GetPicture(picture.data(), int(picture.size())));
        QVERIFY2(closeTo(pixelAt(picture, 80, 40, 30), expected[frame / 10]),
                 qPrintable(QString("frame %1").arg(frame)));
        QCOMPARE(decoder->NextFrame(), 0);
    }
    // After exactly 40 steps the decoder must report the end: not earlier, as checked at each
    // frame, and not later.
    QVERIFY(decoder->IsEOF());
}

namespace {
// The sawtooth's sample value at media time t, as FFmpeg stores it in 16 bits.
double sawtoothAt(double seconds)
{
    // A ramp from 0 to 0.9 x 32768 within each second: at 0.5 s it gives 0.5 x 0.9 x 32768 =
    // 14745.6.
    return (seconds - std::floor(seconds)) * 0.9 * 32768.0;
}

int16_t sampleAt(const std::vector<uint8_t> &buffer, int index, int channels)
{
    // Reads the first channel of sample frame index: with 2 channels of 16 bits, index 3 starts at
    // byte 12.
    return qFromLittleEndian<qint16>(buffer.data() + size_t(index) * size_t(channels) * 2);
}
} // namespace

// Each row plays frames at the given output rate and sample rate and checks that each frame's
// sound stays on the clip's timeline; the 44100 and 22050 Hz rows allow 40 and 60 instead of 3.
void CodecDecoderTest::audioByteCountsDoNotDrift_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rateDen");
    QTest::addColumn<int>("rateNum");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("25 fps") << "saw25.mkv" << 1 << 25 << 48000 << 300 << 3.0;
    // 1000 frames at 30000/1001 cover 1000 x 1001 / 30000 = 33.37 s of the 35 s clip, long enough
    // for a per-frame rounding error to add up.
    QTest::newRow("30000/1001 fps") << "saw2997.mkv" << 1001 << 30000 << 48000 << 1000 << 3.0;
    QTest::newRow("30000/1001 fps at 44100 Hz")
        << "saw2997.mkv" << 1001 << 30000 << 44100 << 1000 << 40.0;
    QTest::newRow("preview 1/10 at 22050 Hz") << "saw25.mkv" << 1 << 10 << 22050 << 120 << 60.0;
}

void CodecDecoderTest::audioByteCountsDoNotDrift()
{
    QFETCH(QString, file);
    QFETCH(int, rateDen);
    QFETCH(int, rateNum);
    QFETCH(int, sampleRate);
    QFETCH(int, frames);
    QFETCH(double, tolerance);

    VDecoderParam param;
    param.FrameRateDen = rateDen;
    param.FrameRateNum = rateNum;
    param.Width = 64;
    param.Height = 48;
    param.SampleRate = sampleRate;
    param.Channels = 2;
    DecoderPointer decoder = startedDecoder(clip(file), param);
    QVERIFY(decoder);

    // Byte count for one output frame; count is its sample frames, 4 bytes each for two 16-bit
    // channels.
    const int bytes = audioBytesPerFrame(sampleRate, 2, rateDen, rateNum);
    const int count = bytes / 4;
    const int guard = 64;
    // Guard bytes, refilled with 0x5a before every call, catch any write past the requested size.
    std::vector<uint8_t> buffer(size_t(bytes + guard));
    int checked = 0;
    for (int frame = 0; frame < frames; ++frame) {
        std::fill(buffer.begin(), buffer.end(), uint8_t(0x5a));
        QCOMPARE(decoder->GetAudio(buffer.data(), bytes), 0);
        for (int i = bytes; i < bytes + guard; ++i)
            QCOMPARE(buffer[size_t(i)], uint8_t(0x5a));

        // frameStart is the frame's time in seconds and frameEnd the time of its last sample, so
        // the first and last samples can each be compared with the sawtooth.
        const double frameStart = double(frame) * rateDen / rateNum;
        const double frameEnd = frameStart + double(count - 1) / sampleRate;
        // Around the sawtooth's jump the expected value is ambiguous.
        const double phase = frameStart - std::floor(frameStart);
        const double endPhase = frameEnd - std::floor(frameEnd);
        // Frames that start right on a whole second, end just before one, or cross one are
        // skipped. For example, frame 25 at 25 fps starts at exactly 1.0 s, phase 0, and is not
        // checked.
        const bool clearOfJump =
            phase > 0.01 && endPhase < 0.98 && std::floor(frameEnd) == std::floor(frameStart);
        if (clearOfJump) {
            const double first = sampleAt(buffer, 0, 2);
            const double last = sampleAt(buffer, count - 1, 2);
            QVERIFY2(std::abs(first - sawtoothAt(frameStart)) <= tolerance,
                     qPrintable(QString("frame %1: first sample %2, expected %3")
                                    .arg(frame)
                                    .arg(first)
                                    .arg(sawtoothAt(frameStart))));
            QVERIFY2(std::abs(last - sawtoothAt(frameEnd)) <= tolerance,
                     qPrintable(QString("frame %1: last sample %2, expected %3")
                                    .arg(frame)
                                    .arg(last)
                                    .arg(sawtoothAt(frameEnd))));
            ++checked;
        }
        QCOMPARE(decoder->NextFrame(), 0);
    }
    // Most frames must have been checked: for 300 frames, more than 210.
    QVERIFY(checked > frames * 7 / 10);
}

// With video off, three seeks forward and back must each bring the sound to the sawtooth value of
// the new position.
void CodecDecoderTest::audioFollowsASeek()
{
    VDecoderParam param;
    param.VideoDisable = 1;
    DecoderPointer decoder = startedDecoder(clip("saw25.mkv"), param);
    QVERIFY(decoder);
    std::vector<uint8_t> buffer(7680);
    for (const qint64 position : {qint64(7300000), qint64(2600000), qint64(11450000)}) {
        QCOMPARE(decoder->Seek(position), 0);
        QCOMPARE(decoder->GetAudio(buffer.data(), int(buffer.size())), 0);
        // The container stamps its sound blocks in whole milliseconds.
        QVERIFY2(std::abs(sampleAt(buffer, 0, 2) - sawtoothAt(position / 1e6)) <= 20.0,
                 qPrintable(QString("%1: %2 instead of %3")
                                .arg(position)
                                .arg(sampleAt(buffer, 0, 2))
                                .arg(sawtoothAt(position / 1e6))));
        // A second call without a frame step continues where the first ended.
        QCOMPARE(decoder->GetAudio(buffer.data(), int(buffer.size())), 0);
        // The first call took 7680 bytes, 1920 two-channel 16-bit sample frames, which the test
        // counts as 0.04 s; the second call must start there.
        QVERIFY(std::abs(sampleAt(buffer, 0, 2) - sawtoothAt(position / 1e6 + 0.04)) <= 20.0);
    }
}

void CodecDecoderTest::thumbnailsAreWritten()
{
    // Each thumbnail is the picture shown at its time, whether the decoder
    // seeks to a key frame near it or reads on from the last one.
    for (const QString &name : {QString("colours.mp4"), QString("colours-onekey.mp4")}) {
        // One folder per clip, for example thumbs-colours.mp4.
        const QString folder = clip("thumbs-" + name);
        QVERIFY(QDir().mkpath(folder));
        DecoderPointer decoder = openDecoder(clip(name));
        int progress = -1;
        // Spacing of 1 s and width 80; progress must reach 10000 when done.
        QVERIFY(decoder->WriteThumbnails(folder.toStdString(), &progress, 1, 80));
        QCOMPARE(progress, 10000);
        const QColor expected[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        for (int second = 0; second < 4; ++second) {
            QImage image(folder + QString("/%1.bmp").arg(second));
            // The height follows the clip's 160x120 shape: 80 wide gives 60.
            QCOMPARE(image.size(), QSize(80, 60));
            QVERIFY2(closeTo(image.pixelColor(40, 30), expected[second]),
                     qPrintable(name + " " + QString::number(second)));
        }
        // Exactly one file per second, named by its second, 0.bmp to 3.bmp.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
    }
    DecoderPointer decoder = openDecoder(clip("colours.mp4"));
    const QString folder = clip("thumbs");
    QVERIFY(QDir().mkpath(folder));
    int progress = -1;

    // Five-second spacing over four seconds gives the one at 0.
    const QString sparse = clip("sparse");
    QVERIFY(QDir().mkpath(sparse));
    // A null progress pointer is accepted.
    QVERIFY(decoder->WriteThumbnails(sparse.toStdString(), nullptr, 5, 150));
    QCOMPARE(QDir(sparse).entryList(QDir::Files), QStringList{"0.bmp"});
    // 150 x 120 / 160 = 112.5, and the bitmap must come out 112 high.
    QCOMPARE(QImage(sparse + "/0.bmp").size(), QSize(150, 112));

    DecoderPointer sound = openDecoder(clip("sine.m4a"));
    progress = -1;
    // A sound-only file writes no thumbnails, returns false and leaves progress at 0.
    QVERIFY(!sound->WriteThumbnails(folder.toStdString(), &progress, 1, 80));
    QCOMPARE(progress, 0);
}

void CodecDecoderTest::waveDataIsWritten()
{
    const QString wave = clip("colours.wav");
    DecoderPointer decoder = openDecoder(clip("colours.mp4"));
    int progress = -1;
    // Writes colours.mp4's sound as a WAV file; progress ends at 10000.
    QVERIFY(decoder->WriteWaveData(wave.toStdString(), &progress));
    QCOMPARE(progress, 10000);

    QFile file(wave);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // The header read here takes 72 bytes, and the samples follow it.
    QVERIFY(data.size() > 72);
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    QCOMPARE(qFromLittleEndian<quint16>(bytes + 34), quint16(1));  // channels
    QCOMPARE(qFromLittleEndian<quint16>(bytes + 56), quint16(2));  // bytes a sample frame
    QCOMPARE(qFromLittleEndian<quint16>(bytes + 58), quint16(16)); // bits
    const quint32 dataBytes = qFromLittleEndian<quint32>(bytes + 68);
    // Four seconds at 8000 Hz mono with 2-byte samples: 4 x 8000 x 2 = 64000 bytes.
    QCOMPARE(dataBytes, quint32(4 * 8000 * 2));
    // Nothing may follow the samples.
    QCOMPARE(data.size(), int(72 + dataBytes));
    int loud = 0;
    for (quint32 i = 0; i < dataBytes; i += 2)
        loud += qAbs(qFromLittleEndian<qint16>(bytes + 72 + i)) > 1000 ? 1 : 0;
    // More than a third of the samples must be louder than 1000: above 10666 of 32000.
    QVERIFY(loud > int(dataBytes / 2) / 3);

    // Other programs read it as an ordinary WAV file.
    QString output;
    QCOMPARE(TestSupport::runProgram("ffprobe",
                                     {"-v", "error", "-show_entries",
                                      "stream=codec_name,sample_rate,channels", "-of",
                                      "default=noprint_wrappers=1", wave},
                                     &output),
             0);
    QVERIFY2(output.contains("codec_name=pcm_s16le") && output.contains("sample_rate=8000") &&
                 output.contains("channels=1"),
             qPrintable(output));

    const QString silent = clip("silent.wav");
    DecoderPointer pictureOnly = openDecoder(clip("odd.mkv"));
    // odd.mkv has no sound, so the call fails and must leave no file.
    QVERIFY(!pictureOnly->WriteWaveData(silent.toStdString(), &progress));
    QVERIFY(!QFile::exists(silent));
}

// Sizes with odd widths or heights, and widths that are no multiple of 16, both at the stored size
// and scaled.
void CodecDecoderTest::pictureFillsExactlyItsBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("odd size, as stored") << "odd.mkv" << QSize(161, 121);
    QTest::newRow("narrow, as stored") << "narrow-120x480.mp4" << QSize(120, 480);
    QTest::newRow("portrait, as stored") << "narrow-360x640.mp4" << QSize(360, 640);
    QTest::newRow("portrait, scaled to an odd size") << "narrow-360x640.mp4" << QSize(121, 215);
    QTest::newRow("narrow, scaled wider") << "narrow-120x480.mp4" << QSize(130, 500);
}

void CodecDecoderTest::pictureFillsExactlyItsBytes()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    VDecoderParam param;
    param.Width = size.width();
    param.Height = size.height();
    DecoderPointer decoder = startedDecoder(clip(name), param);
    QVERIFY(decoder);
    // For example, 161x121 needs 161 x 121 x 4 = 77924 bytes.
    const int bytes = size.width() * size.height() * 4;
    // Guard bytes after the picture: nothing may be written there.
    constexpr int kGuard = 256;
    std::vector<uint8_t> picture(size_t(bytes) + kGuard, 0x5a);
    QVERIFY(decoder->GetPicture(picture.data(), bytes));
    for (int i = bytes; i < bytes + kGuard; ++i)
        QCOMPARE(picture[size_t(i)], uint8_t(0x5a));
    // The buffer starts as 0x5a bytes, so an alpha of 255 in the bottom-right pixel shows the last
    // row was filled.
    QCOMPARE(pixelAt(picture, size.width(), size.width() - 1, size.height() - 1).alpha(), 255);
    // The test pattern is not one flat colour.
    QVERIFY(pixelAt(picture, size.width(), 5, 5) !=
            pixelAt(picture, size.width(), size.width() - 6, 5));
}

// Asks for the 40x160 size the probe reports, with auto rotation on, so the picture comes out
// turned.
void CodecDecoderTest::rotatedPictureIsTurned()
{
    VDecoderParam param;
    param.Width = 40;
    param.Height = 160;
    DecoderPointer decoder = startedDecoder(clip("rotated.mp4"), param);
    QVERIFY(decoder);
    decoder->SetAutoRotate(1);
    std::vector<uint8_t> picture(40 * 160 * 4);
    QVERIFY(decoder->GetPicture(picture.data(), int(picture.size())));
    // Shown as ffmpeg shows it: the stored right half (red) on top.
    QVERIFY(closeTo(pixelAt(picture, 40, 20, 20), Qt::red));
    QVERIFY(closeTo(pixelAt(picture, 40, 20, 140), Qt::blue));
}

// handedOut says whether GetPicturePlanes must give planes: only for plain 4:2:0 at the stored
// size, with no colour space named or BT.601.
void CodecDecoderTest::planesOnlyWhereNothingIsConverted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("handedOut");

    const QStringList plain{"-pix_fmt", "yuv420p", "-c:v", "ffv1"};
    QTest::newRow("4:2:0 as stored") << "plain.mkv" << plain << 64 << 48 << true;
    QTest::newRow("BT.601 named") << "named601.mkv"
                                  << (plain + QStringList{"-colorspace", "smpte170m"}) << 64 << 48
                                  << true;
    QTest::newRow("to be scaled") << "plain.mkv" << plain << 96 << 72 << false;
    QTest::newRow("BT.709") << "bt709.mkv" << (plain + QStringList{"-colorspace", "bt709"}) << 64
                            << 48 << false;
    QTest::newRow("full range") << "full.mp4"
                                << QStringList{"-pix_fmt", "yuvj420p", "-c:v", "libx264"} << 64
                                << 48 << false;
    QTest::newRow("4:4:4") << "yuv444.mkv" << QStringList{"-pix_fmt", "yuv444p", "-c:v", "ffv1"}
                           << 64 << 48 << false;
    QTest::newRow("turned") << "rotated.mp4" << QStringList() << 40 << 160 << false;
}

// Only a picture that needs no conversion at all is handed out as planes, and
// then exactly as the media tool decodes it.
void CodecDecoderTest::planesOnlyWhereNothingIsConverted()
{
    QFETCH(QString, name);
    QFETCH(QStringList, encoding);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, handedOut);

    const QString path = clip(name);
    // Made only when missing, so rows sharing a name, such as plain.mkv, reuse one file.
    if (!QFile::exists(path)) {
        QVERIFY(TestSupport::makeMedia(
            path,
            QStringList{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=1"} + encoding));
    }
    VDecoderParam param;
    param.Width = width;
    param.Height = height;
    param.AudioDisable = 1;
    DecoderPointer decoder = startedDecoder(path, param);
    QVERIFY(decoder);
    decoder->SetAutoRotate(1);
    const uint8_t *planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    // The bool result must match the row; planes and strides are read only when it is true.
    QCOMPARE(decoder->GetPicturePlanes(planes, strides), handedOut);
    // The 32-bit picture is there either way.
    std::vector<uint8_t> picture(size_t(width) * size_t(height) * 4);
    QVERIFY(decoder->GetPicture(picture.data(), int(picture.size())));
    if (!handedOut)
        return;

    // ffmpeg's own first frame, as raw 4:2:0, is the reference.
    const QString raw = clip(name + ".yuv");
    QCOMPARE(TestSupport::runProgram("ffmpeg", {"-v", "error", "-y", "-i", path, "-frames:v", "1",
                                                "-f", "rawvideo", "-pix_fmt", "yuv420p", raw}),
             0);
    QFile file(raw);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected = file.readAll();
    QCOMPARE(expected.size(), 64 * 48 * 3 / 2);
    // Raw 4:2:0 holds Y (64 x 48 = 3072 bytes), then U and V of 32 x 24 = 768 each, so V starts at
    // 3840.
    const int offsets[3] = {0, 64 * 48, 64 * 48 + 32 * 24};
    for (int plane = 0; plane < 3; ++plane) {
        const int columns = plane == 0 ? 64 : 32;
        const int rows = plane == 0 ? 48 : 24;
        // Compared row by row, since the decoder's stride may be wider than a row.
        for (int y = 0; y < rows; ++y) {
            QVERIFY2(std::memcmp(planes[plane] + y * strides[plane],
                                 expected.constData() + offsets[plane] + y * columns,
                                 size_t(columns)) == 0,
                     qPrintable(QString("plane %1, row %2").arg(plane).arg(y)));
        }
    }
}

void CodecDecoderTest::brokenOrMissingFileFailsCleanly_data()
{
    QTest::addColumn<QString>("file");
    // What the logged reason of the failed open says, in parts.
    QTest::addColumn<QStringList>("reason");
    QTest::newRow("missing") << "does-not-exist.mp4"
                             << QStringList{"cannot open", "does-not-exist.mp4", "No such file"};
    QTest::newRow("empty path") << "" << QStringList{"no file name given"};
    QTest::newRow("garbage") << "garbage.mp4" << QStringList{"garbage.mp4"};
    QTest::newRow("truncated") << "truncated.mp4" << QStringList{"truncated.mp4"};
    QTest::newRow("text") << "notes.txt" << QStringList{"notes.txt"};
}

void CodecDecoderTest::brokenOrMissingFileFailsCleanly()
{
    QFETCH(QString, file);
    QFETCH(QStringList, reason);
    // The empty row must reach the decoder as an empty name, not as a path inside the folder.
    const QString path = file.isEmpty() ? QString() : clip(file);
    DecoderPointer decoder(MyUtilsDecoder::VideoDecoderInterface::newInstance());
    QVERIFY(decoder);
    const LogCapture log;
    // OpenFile returns -1 and logs exactly one message, starting with "0 decoder: " and holding
    // each part of the row's reason.
    QCOMPARE(decoder->OpenFile(path.toStdString()), -1);
    QCOMPARE(log.messages().size(), 1);
    QVERIFY2(log.has(QStringList{"0 decoder: "} + reason), qPrintable(log.messages().join('\n')));
    const QString bitmap = clip("broken.bmp");
    // After the failed open, every helper fails and writes no file.
    QVERIFY(!decoder->GetMediaInfo(bitmap.toStdString(), -1));
    QVERIFY(!QFile::exists(bitmap));
    int progress = -1;
    QVERIFY(!decoder->WriteThumbnails(m_dir.path().toStdString(), &progress, 5, 150));
    QVERIFY(!decoder->WriteWaveData(clip("broken.wav").toStdString(), &progress));
    QVERIFY(!QFile::exists(clip("broken.wav")));

    VDecoderParam param;
    decoder->SetParam(&param);
    // A decoder that never opened cannot start: it reports end of file, and seek, step and reads
    // all fail.
    QCOMPARE(decoder->Start(), -1);
    QVERIFY(decoder->IsEOF());
    QCOMPARE(decoder->Seek(1000000), -1);
    QCOMPARE(decoder->NextFrame(), -1);
    std::vector<uint8_t> buffer(64, 0x5a);
    QVERIFY(!decoder->GetPicture(buffer.data(), int(buffer.size())));
    QCOMPARE(decoder->GetAudio(buffer.data(), int(buffer.size())), -1);
    // After the failed reads, the buffer that started as all 0x5a must hold 64 zero bytes.
    QCOMPARE(std::count(buffer.begin(), buffer.end(), 0), 64L);
    decoder->Stop();
}

void CodecDecoderTest::oneShotHelpersLeaveAPlayingDecoderAlone_data()
{
    QTest::addColumn<QString>("helper");
    QTest::newRow("thumbnails") << "thumbnails";
    QTest::newRow("wave data") << "wave data";
    QTest::newRow("first picture") << "first picture";
}

// A playing decoder refuses the one-shot helpers (they would restart or move
// it): it plays on exactly like a decoder that was left alone.
void CodecDecoderTest::oneShotHelpersLeaveAPlayingDecoderAlone()
{
    QFETCH(QString, helper);
    VDecoderParam param;
    param.Width = 64;
    param.Height = 48;
    // Sound bytes per frame for 48000 Hz stereo at 25 frames a second.
    const int audioBytes = audioBytesPerFrame(48000, 2, 1, 25);
    DecoderPointer playing = startedDecoder(clip("saw25.mkv"), param);
    DecoderPointer untouched = startedDecoder(clip("saw25.mkv"), param);
    QVERIFY(playing && untouched);
    std::vector<uint8_t> sound(static_cast<size_t>(audioBytes));
    std::vector<uint8_t> expectedSound(static_cast<size_t>(audioBytes));
    // Two decoders on the same clip run in step for 30 frames, so the untouched one shows what the
    // playing one should give next.
    for (int frame = 0; frame < 30; ++frame) {
        playing->GetAudio(sound.data(), audioBytes);
        untouched->GetAudio(expectedSound.data(), audioBytes);
        playing->NextFrame();
        untouched->NextFrame();
    }

    const QString folder = clip("while-playing-" + helper);
    QVERIFY(QDir().mkpath(folder));
    const LogCapture log;
    // The first-picture row still gets media info reporting Width 64, but no bitmap; the other
    // helpers return false.
    if (helper == "thumbnails") {
        QVERIFY(!playing->WriteThumbnails(folder.toStdString(), nullptr, 1, 32));
    } else if (helper == "wave data") {
        QVERIFY(!playing->WriteWaveData((folder + "/wave.wav").toStdString(), nullptr));
    } else {
        std::unique_ptr<VACoderINFO> info(
            playing->GetMediaInfo((folder + "/first.bmp").toStdString(), -1));
        QVERIFY(info);
        QCOMPARE(info->Width, 64);
    }
    // No helper may write any file, and each must log why it refused.
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    QVERIFY2(log.has({"refused while the decoder plays"}), qPrintable(log.messages().join('\n')));

    std::vector<uint8_t> picture(64 * 48 * 4);
    std::vector<uint8_t> expectedPicture(64 * 48 * 4);
    // Frames 30 to 59 must match byte for byte in both picture and sound.
    for (int frame = 30; frame < 60; ++frame) {
        QVERIFY(playing->GetPicture(picture.data(), int(picture.size())));
        QVERIFY(untouched->GetPicture(expectedPicture.data(), int(expectedPicture.size())));
        QVERIFY2(picture == expectedPicture, qPrintable(QString::number(frame)));
        QCOMPARE(playing->GetAudio(sound.data(), audioBytes), 0);
        untouched->GetAudio(expectedSound.data(), audioBytes);
        QVERIFY2(sound == expectedSound, qPrintable(QString::number(frame)));
        playing->NextFrame();
        untouched->NextFrame();
    }
}

// Creates a QCoreApplication and runs every slot; the moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_GUILESS_MAIN(CodecDecoderTest)
#include "tst_codec_decoder.moc"
