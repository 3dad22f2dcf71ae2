// Decode and encode speed of libMyEncoder.so at 1080p, set beside the ffmpeg
// command line doing the same work with the same settings. Run by hand:
//   HALCREST_APP_DIR=build/bin build/tests/bin/codec_benchmark [seconds]

#include "CodecTestClips.h"
#include "TestSupport.h"

#include "codec/MyEncoderLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace CodecTestClips;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRate = 25;
constexpr int kVideoBitRate = 4000000;
constexpr int kAudioBitRate = 128000;

MyUtilsDecoder::VDecoderParam decodeParam()
{
    MyUtilsDecoder::VDecoderParam param;
    param.FrameRateDen = 1;
    param.FrameRateNum = kRate;
    param.Width = kWidth;
    param.Height = kHeight;
    param.SampleRate = 48000;
    param.Channels = 2;
    return param;
}

double commandLineSeconds(const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QString output;
    if (TestSupport::runProgram("ffmpeg", arguments, &output, 600000) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", qPrintable(output));
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int frames = seconds * kRate;
    if (!MyEncoderLoader::isLoaded()) {
        std::fprintf(stderr, "%s\n", MyEncoderLoader::errorText().c_str());
        return 1;
    }
    QTemporaryDir dir;
    const QString clip = dir.filePath("source.mp4");
    std::printf("making a %d s 1080p clip ...\n", seconds);
    if (!TestSupport::makeMedia(clip, {"-f", "lavfi", "-i",
                                       QString("testsrc2=size=%1x%2:rate=%3:duration=%4")
                                           .arg(kWidth)
                                           .arg(kHeight)
                                           .arg(kRate)
                                           .arg(seconds),
                                       "-f", "lavfi", "-i",
                                       QString("sine=sample_rate=48000:duration=%1").arg(seconds),
                                       "-c:v", "libx264", "-b:v", QString::number(kVideoBitRate),
                                       "-c:a", "aac", "-ac", "2"}))
        return 1;

    // Decoding: pictures in the engine's layout and one frame of sound each.
    const MyUtilsDecoder::VDecoderParam param = decodeParam();
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 4);
    const int audioBytes = audioBytesPerFrame(48000, 2, 1, kRate);
    std::vector<uint8_t> pcm(static_cast<size_t>(audioBytes));
    DecoderPointer decoder = openDecoder(clip);
    decoder->SetParam(&param);
    QElapsedTimer timer;
    timer.start();
    decoder->Start();
    int decoded = 0;
    for (; decoded < frames && !decoder->IsEOF(); ++decoded) {
        decoder->GetAudio(pcm.data(), audioBytes);
        decoder->GetPicture(picture.data(), int(picture.size()));
        decoder->NextFrame();
    }
    const double decodeSeconds = timer.nsecsElapsed() / 1e9;
    decoder.reset();

    const double ffmpegDecode =
        commandLineSeconds({"-hide_banner", "-loglevel", "error", "-i", clip, "-pix_fmt", "bgra",
                            "-ac", "2", "-ar", "48000", "-f", "null", "-"});

    // Export: decode, then encode with the settings the export passes.
    const QString exported = dir.filePath("ours.mp4");
    MyUtilsEncoder::VEncoderParam encodeParam;
    encodeParam.OutFileName = exported.toStdString();
    encodeParam.FormatName = "mp4";
    encodeParam.VideoCodec = "libx264";
    encodeParam.VideoBitRate = kVideoBitRate;
    encodeParam.Width = kWidth;
    encodeParam.Height = kHeight;
    encodeParam.FrameRateDen = 1;
    encodeParam.FrameRateNum = kRate;
    encodeParam.AudioCodec = "aac";
    encodeParam.Channels = 2;
    encodeParam.AudioBitRate = kAudioBitRate;
    encodeParam.SampleRate = 48000;
    MyUtilsEncoder::VideoEncoderInterface *encoder =
        MyUtilsEncoder::VideoEncoderInterface::newInstance();
    encoder->SetMultiThread(1);
    encoder->SetHardwareEncode(0);
    if (!encoder->Open(&encodeParam)) {
        std::fprintf(stderr, "the encoder did not open\n");
        return 1;
    }
    decoder = openDecoder(clip);
    decoder->SetParam(&param);
    decoder->Start();
    qint64 encodeNanoseconds = 0;
    timer.restart();
    int exportedFrames = 0;
    for (; exportedFrames < frames && !decoder->IsEOF(); ++exportedFrames) {
        decoder->GetAudio(pcm.data(), audioBytes);
        decoder->GetPicture(picture.data(), int(picture.size()));
        decoder->NextFrame();
        QElapsedTimer encodeTimer;
        encodeTimer.start();
        encoder->WriteAudio(pcm.data(), audioBytes);
        encoder->WriteVideo(picture.data());
        encodeNanoseconds += encodeTimer.nsecsElapsed();
    }
    QElapsedTimer finishTimer;
    finishTimer.start();
    encoder->Finish();
    encodeNanoseconds += finishTimer.nsecsElapsed();
    const double exportSeconds = timer.nsecsElapsed() / 1e9;
    MyUtilsEncoder::VideoEncoderInterface::delInstance(encoder);

    const double ffmpegExport = commandLineSeconds({"-hide_banner",
                                                    "-loglevel",
                                                    "error",
                                                    "-y",
                                                    "-i",
                                                    clip,
                                                    "-c:v",
                                                    "libx264",
                                                    "-b:v",
                                                    QString::number(kVideoBitRate),
                                                    "-pix_fmt",
                                                    "yuv420p",
                                                    "-r",
                                                    QString::number(kRate),
                                                    "-c:a",
                                                    "aac",
                                                    "-b:a",
                                                    QString::number(kAudioBitRate),
                                                    "-ar",
                                                    "48000",
                                                    "-ac",
                                                    "2",
                                                    dir.filePath("ffmpeg.mp4")});

    std::printf("\n%d frames of %dx%d at %d fps, libx264 %d bit/s + aac %d bit/s\n", frames, kWidth,
                kHeight, kRate, kVideoBitRate, kAudioBitRate);
    std::printf("decode  ours:   %7.1f fps (%d frames, pictures in ARGB32 and PCM)\n",
                decoded / decodeSeconds, decoded);
    std::printf("decode  ffmpeg: %7.1f fps (to BGRA and PCM, -f null)\n", frames / ffmpegDecode);
    std::printf("export  ours:   %7.1f fps (decode + encode; encoding alone %.1f fps)\n",
                exportedFrames / exportSeconds, exportedFrames / (encodeNanoseconds / 1e9));
    std::printf("export  ffmpeg: %7.1f fps (same clip, same settings)\n", frames / ffmpegExport);
    return 0;
}
