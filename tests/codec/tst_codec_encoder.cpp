/*
 * Exercises the encoder interface end to end. exportParam builds an MP4 setting with H.264 and
 * AAC, and openEncoder makes the SetMultiThread, SetHardwareEncode and Open calls in that order.
 * Each test writes frames, calls Finish and reads the file back, with ffprobe through probe and
 * with the project's own decoder. Encoders are held in EncoderPointer, so a failing QVERIFY, which
 * returns from the slot, still frees them through delInstance. Writes fail before Open and after
 * Finish, and an encoder can be opened again after Finish.
 */
#include "CodecTestClips.h"
#include "TestSupport.h"

#include "codec/MyEncoderLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

using namespace CodecTestClips;
using MyUtilsEncoder::VEncoderParam;
using MyUtilsEncoder::VideoEncoderInterface;

namespace {

// Lets unique_ptr release an encoder through delInstance rather than delete.
struct EncoderDeleter
{
    void operator()(VideoEncoderInterface *encoder) const
    {
        VideoEncoderInterface::delInstance(encoder);
    }
};
using EncoderPointer = std::unique_ptr<VideoEncoderInterface, EncoderDeleter>;

// Every test starts from this setting: stereo 48000 Hz AAC at 64 kb/s and H.264 at 256 kb/s in
// MP4; tests then change single fields.
VEncoderParam exportParam(const QString &path, int width, int height, int rateDen, int rateNum)
{
    VEncoderParam param;
    param.OutFileName = path.toStdString();
    param.FormatName = "mp4";
    param.VideoCodec = "libx264";
    param.VideoBitRate = 256000;
    param.Width = width;
    param.Height = height;
    param.FrameRateDen = rateDen;
    param.FrameRateNum = rateNum;
    param.AudioCodec = "aac";
    param.Channels = 2;
    param.AudioBitRate = 64000;
    param.SampleRate = 48000;
    return param;
}

// The three calls the export makes before its frames.
EncoderPointer openEncoder(const VEncoderParam &param, int hardware = 0)
{
    // Null if the instance cannot be made or Open returns false, so callers need only
    // QVERIFY(encoder).
    EncoderPointer encoder(VideoEncoderInterface::newInstance());
    if (!encoder)
        return encoder;
    encoder->SetMultiThread(1);
    encoder->SetHardwareEncode(hardware);
    if (!encoder->Open(&param))
        encoder.reset();
    return encoder;
}

// -count_frames makes ffprobe decode the stream so nb_read_frames is filled; a failed run returns
// an empty string, so every contains() check on it fails.
QString probe(const QString &path, const QString &stream, const QString &entries)
{
    QString output;
    const int code = TestSupport::runProgram("ffprobe",
                                             {"-v", "error", "-count_frames", "-select_streams",
                                              stream, "-show_entries", "stream=" + entries, "-of",
                                              "default=noprint_wrappers=1", path},
                                             &output);
    return code == 0 ? output : QString();
}

} // namespace

class CodecEncoderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void elevenFramesReadBack_data();
    void elevenFramesReadBack();
    void openFailsCleanly_data();
    void openFailsCleanly();
    void writesNeedAnOpenEncoder();
    void planesPassThroughUnchanged();

private:
    QTemporaryDir m_dir;
};

void CodecEncoderTest::initTestCase()
{
    QVERIFY2(MyEncoderLoader::isLoaded(), MyEncoderLoader::errorText().c_str());
    QVERIFY(m_dir.isValid());
}

void CodecEncoderTest::elevenFramesReadBack_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rateDen");
    QTest::addColumn<int>("rateNum");
    QTest::addColumn<bool>("withAudio");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<QString>("expectedSize");
    QTest::addColumn<QString>("expectedRate");

    QTest::newRow("25 fps with sound") << 160 << 120 << 1 << 25 << true << 0 << "160x120"
                                       << "25/1";
    QTest::newRow("30000/1001 fps with sound")
        << 176 << 144 << 1001 << 30000 << true << 0 << "176x144"
        << "30000/1001";
    QTest::newRow("10 fps, picture only") << 128 << 96 << 1 << 10 << false << 0 << "128x96"
                                          << "10/1";
    QTest::newRow("odd size loses a column and a row")
        << 161 << 121 << 1 << 25 << true << 0 << "160x120"
        << "25/1";
    // With the hardware flag set, the file must still be H.264 at 160x120 and 25/1.
    QTest::newRow("GPU flag asked for") << 160 << 120 << 1 << 25 << true << 1 << "160x120"
                                        << "25/1";
}

void CodecEncoderTest::elevenFramesReadBack()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rateDen);
    QFETCH(int, rateNum);
    QFETCH(bool, withAudio);
    QFETCH(int, hardware);
    QFETCH(QString, expectedSize);
    QFETCH(QString, expectedRate);

    // The data tag becomes the file name, with spaces and slashes replaced: "30000/1001 fps with
    // sound" gives 30000_1001_fps_with_sound.mp4.
    const QString path = m_dir.filePath(
        QString(QTest::currentDataTag()).replace(' ', '_').replace('/', '_') + ".mp4");
    VEncoderParam param = exportParam(path, width, height, rateDen, rateNum);
    param.AudioDisable = withAudio ? 0 : 1;
    EncoderPointer encoder = openEncoder(param, hardware);
    QVERIFY(encoder);

    // Bytes of one frame of 48000 Hz stereo 16-bit sound at the row's frame rate.
    const int audioBytes = audioBytesPerFrame(48000, 2, rateDen, rateNum);
    std::vector<uint8_t> pcm(static_cast<size_t>(audioBytes));
    std::vector<uint32_t> frame(size_t(width) * size_t(height));
    // sample counts on across all frames, so the 440 Hz tone continues without a break at frame
    // edges.
    int64_t sample = 0;
    for (int index = 0; index < 11; ++index) {
        if (withAudio) {
            auto *samples = reinterpret_cast<int16_t *>(pcm.data());
            for (int i = 0; i < audioBytes / 4; ++i, ++sample) {
                // Amplitude 8000 out of 32767, with the same value written to both channels.
                const auto value = int16_t(8000 * std::sin(2 * M_PI * 440 * sample / 48000.0));
                samples[2 * i] = value;
                samples[2 * i + 1] = value;
            }
            QCOMPARE(encoder->WriteAudio(pcm.data(), audioBytes), 0);
        }
        // Green, then blue from the sixth frame on.
        std::fill(frame.begin(), frame.end(), index < 5 ? 0xff00c000u : 0xff0000c0u);
        QCOMPARE(encoder->WriteVideo(reinterpret_cast<const uint8_t *>(frame.data())), 0);
    }
    // Finish returns 0 when the file is complete.
    QCOMPARE(encoder->Finish(), 0);

    const QString video = probe(path, "v:0", "codec_name,width,height,r_frame_rate,nb_read_frames");
    QVERIFY2(video.contains("codec_name=h264"), qPrintable(video));
    const QStringList size = expectedSize.split('x');
    // The newline keeps "width=160" from matching a longer number such as 1600.
    QVERIFY2(video.contains("width=" + size[0] + "\n") && video.contains("height=" + size[1]),
             qPrintable(video));
    QVERIFY2(video.contains("r_frame_rate=" + expectedRate), qPrintable(video));
    // All eleven frames must be in the file, none dropped or doubled.
    QVERIFY2(video.contains("nb_read_frames=11"), qPrintable(video));

    const QString audio = probe(path, "a", "codec_name,sample_rate,channels");
    if (withAudio) {
        QVERIFY2(audio.contains("codec_name=aac") && audio.contains("sample_rate=48000") &&
                     audio.contains("channels=2"),
                 qPrintable(audio));
    } else {
        // Without sound, ffprobe finds no audio stream and prints nothing.
        QVERIFY2(audio.trimmed().isEmpty(), qPrintable(audio));
    }

    // Our own decoder reads the colours back at their frames.
    DecoderPointer decoder = openDecoder(path);
    QVERIFY(decoder);
    MyUtilsDecoder::VDecoderParam readParam;
    readParam.FrameRateDen = rateDen;
    readParam.FrameRateNum = rateNum;
    // A 32x32 picture is enough to read the flat colour at its centre.
    readParam.Width = 32;
    readParam.Height = 32;
    decoder->SetParam(&readParam);
    QCOMPARE(decoder->Start(), 0);
    std::vector<uint8_t> picture(32 * 32 * 4);
    QVERIFY(decoder->GetPicture(picture.data(), int(picture.size())));
    // A tolerance of 30 allows for lossy H.264 shifting the colour slightly.
    QVERIFY2(closeTo(pixelAt(picture, 32, 16, 16), QColor(0, 0xc0, 0), 30),
             qPrintable(pixelAt(picture, 32, 16, 16).name()));
    // Eight steps land on frame 8, inside the blue frames that start at index 5.
    for (int i = 0; i < 8; ++i)
        decoder->NextFrame();
    QVERIFY(decoder->GetPicture(picture.data(), int(picture.size())));
    QVERIFY2(closeTo(pixelAt(picture, 32, 16, 16), QColor(0, 0, 0xc0), 30),
             qPrintable(pixelAt(picture, 32, 16, 16).name()));
}

void CodecEncoderTest::openFailsCleanly_data()
{
    QTest::addColumn<QString>("problem");
    // What the one logged message says, in parts.
    QTest::addColumn<QStringList>("reason");
    QTest::newRow("no file name") << "no file name" << QStringList{"no output file name"};
    QTest::newRow("folder does not exist")
        << "folder does not exist" << QStringList{"missing/folder/out.mp4", "No such file"};
    QTest::newRow("unknown video encoder")
        << "unknown video encoder" << QStringList{"no encoder named no-such-encoder"};
    QTest::newRow("unknown audio encoder")
        << "unknown audio encoder" << QStringList{"no encoder named no-such-encoder"};
    QTest::newRow("unknown container")
        << "unknown container" << QStringList{"no-such-format", "failed.mp4"};
    QTest::newRow("no size") << "no size" << QStringList{"0x120"};
    QTest::newRow("no frame rate") << "no frame rate" << QStringList{"160x120 at 0/1"};
    QTest::newRow("nothing to write")
        << "nothing to write" << QStringList{"neither pictures nor sound"};
}

void CodecEncoderTest::openFailsCleanly()
{
    QFETCH(QString, problem);
    const QString path = m_dir.filePath("failed.mp4");
    VEncoderParam param = exportParam(path, 160, 120, 1, 25);
    // Each row breaks one field of an otherwise valid setting.
    if (problem == "no file name")
        param.OutFileName.clear();
    else if (problem == "folder does not exist")
        param.OutFileName = m_dir.filePath("missing/folder/out.mp4").toStdString();
    else if (problem == "unknown video encoder")
        param.VideoCodec = "no-such-encoder";
    else if (problem == "unknown audio encoder")
        param.AudioCodec = "no-such-encoder";
    else if (problem == "unknown container")
        param.FormatName = "no-such-format";
    else if (problem == "no size")
        param.Width = 0;
    else if (problem == "no frame rate")
        param.FrameRateNum = 0;
    else if (problem == "nothing to write")
        param.VideoDisable = param.AudioDisable = 1;

    QFETCH(QStringList, reason);
    EncoderPointer encoder(VideoEncoderInterface::newInstance());
    QVERIFY(encoder);
    const LogCapture log;
    // Open returns false and must not create the output file.
    QVERIFY(!encoder->Open(&param));
    QVERIFY(!QFile::exists(path));
    // The reason reaches the program's log once, as an error.
    QCOMPARE(log.messages().size(), 1);
    QVERIFY2(log.has(QStringList{"0 encoder: "} + reason), qPrintable(log.messages().join('\n')));
    std::vector<uint8_t> frame(160 * 120 * 4);
    // After a failed Open, the encoder refuses frames with -1.
    QCOMPARE(encoder->WriteVideo(frame.data()), -1);
}

void CodecEncoderTest::writesNeedAnOpenEncoder()
{
    EncoderPointer encoder(VideoEncoderInterface::newInstance());
    QVERIFY(encoder);
    std::vector<uint8_t> buffer(7680);
    // A new encoder refuses video, audio and Finish with -1.
    QCOMPARE(encoder->WriteVideo(buffer.data()), -1);
    QCOMPARE(encoder->WriteAudio(buffer.data(), int(buffer.size())), -1);
    QCOMPARE(encoder->Finish(), -1);

    // After Finish the encoder takes no more frames until it is opened again.
    const QString path = m_dir.filePath("reopen.mp4");
    VEncoderParam param = exportParam(path, 64, 48, 1, 25);
    QVERIFY(encoder->Open(&param));
    std::vector<uint8_t> frame(64 * 48 * 4, 0x80);
    QCOMPARE(encoder->WriteVideo(frame.data()), 0);
    QCOMPARE(encoder->Finish(), 0);
    QCOMPARE(encoder->WriteVideo(frame.data()), -1);
    QVERIFY(encoder->Open(&param));
    QCOMPARE(encoder->WriteVideo(frame.data()), 0);
    QCOMPARE(encoder->Finish(), 0);
    // The second Open rewrote the same path, so the file holds one frame, not two.
    QVERIFY(probe(path, "v:0", "nb_read_frames").contains("nb_read_frames=1"));
}

// A decoder's planes written straight into the encoder's come out of a
// lossless file byte for byte, frame after frame.
void CodecEncoderTest::planesPassThroughUnchanged()
{
    // 0.4 s at 25 frames a second gives the 10 frames copied below.
    const QString source = m_dir.filePath("planes-source.mkv");
    QVERIFY(TestSupport::makeMedia(source,
                                   {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=0.4",
                                    "-pix_fmt", "yuv420p", "-c:v", "ffv1"}));
    MyUtilsDecoder::VDecoderParam decoding;
    decoding.Width = 96;
    decoding.Height = 64;
    decoding.AudioDisable = 1;
    DecoderPointer decoder = openDecoder(source);
    QVERIFY(decoder);
    decoder->SetParam(&decoding);
    QCOMPARE(decoder->Start(), 0);

    const QString path = m_dir.filePath("planes.mkv");
    VEncoderParam param = exportParam(path, 96, 64, 1, 25);
    param.FormatName = "matroska";
    param.VideoCodec = "ffv1";
    param.AudioDisable = 1;
    EncoderPointer encoder = openEncoder(param);
    QVERIFY(encoder);
    for (int frame = 0; frame < 10; ++frame) {
        const uint8_t *from[3] = {nullptr, nullptr, nullptr};
        int fromStrides[3] = {0, 0, 0};
        uint8_t *to[3] = {nullptr, nullptr, nullptr};
        int toStrides[3] = {0, 0, 0};
        // The decoder gives read pointers into its current picture, and VideoPlanes gives write
        // pointers into the encoder's next one; both must succeed for plain 4:2:0 at the stored
        // size.
        QVERIFY(decoder->GetPicturePlanes(from, fromStrides));
        QVERIFY(encoder->VideoPlanes(to, toStrides));
        for (int plane = 0; plane < 3; ++plane) {
            // 4:2:0 chroma planes are half size each way: 48x32 for the 96x64 picture.
            const int rows = plane == 0 ? 64 : 32;
            const int columns = plane == 0 ? 96 : 48;
            // Copied row by row, since the two sides' strides may differ from each other and
            // exceed the row width.
            for (int y = 0; y < rows; ++y)
                std::memcpy(to[plane] + y * toStrides[plane], from[plane] + y * fromStrides[plane],
                            size_t(columns));
        }
        // Encodes what was copied into the encoder's planes.
        QCOMPARE(encoder->WriteVideoPlanes(), 0);
        decoder->NextFrame();
    }
    QCOMPARE(encoder->Finish(), 0);

    // Decodes a file to raw 4:2:0 with ffmpeg; any failure gives an empty array, which fails the
    // comparisons below.
    const auto rawFrames = [&](const QString &file) {
        const QString raw = file + ".yuv";
        if (TestSupport::runProgram("ffmpeg", {"-v", "error", "-y", "-i", file, "-f", "rawvideo",
                                               "-pix_fmt", "yuv420p", raw}) != 0)
            return QByteArray();
        QFile input(raw);
        return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    };
    const QByteArray written = rawFrames(path);
    // 10 x 96 x 64 x 3 / 2 = 92160 bytes, all ten frames.
    QCOMPARE(written.size(), 10 * 96 * 64 * 3 / 2);
    // FFV1 is lossless, so both files must decode to the same bytes.
    QVERIFY(written == rawFrames(source));
}

// Creates a QCoreApplication and runs every slot; the moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_GUILESS_MAIN(CodecEncoderTest)
#include "tst_codec_encoder.moc"
