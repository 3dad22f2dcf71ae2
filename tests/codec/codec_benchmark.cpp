// Decode and encode speed of libMyEncoder.so at 1080p, set beside the ffmpeg
// command line doing the same work with the same settings, in rounds whose
// order flips (the clip is made once, in the build folder's bench-media).
// Run by hand:
//   HALCREST_APP_DIR=build/bin build/tests/bin/codec_benchmark [seconds] [rounds]

#include "BenchmarkSupport.h"
#include "CodecTestClips.h"
#include "TestSupport.h"

#include "codec/MyEncoderLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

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

struct ExportTiming
{
    double seconds = -1;
    double encodeSeconds = 0;
    int frames = 0;
};

// Decoding: pictures in the engine's layout and one frame of sound each.
double decodeOurs(const QString &clip, int frames, int *decoded)
{
    const MyUtilsDecoder::VDecoderParam param = decodeParam();
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 4);
    const int audioBytes = audioBytesPerFrame(48000, 2, 1, kRate);
    std::vector<uint8_t> pcm(static_cast<size_t>(audioBytes));
    DecoderPointer decoder = openDecoder(clip);
    decoder->SetParam(&param);
    QElapsedTimer timer;
    timer.start();
    decoder->Start();
    *decoded = 0;
    for (; *decoded < frames && !decoder->IsEOF(); ++*decoded) {
        decoder->GetAudio(pcm.data(), audioBytes);
        decoder->GetPicture(picture.data(), int(picture.size()));
        decoder->NextFrame();
    }
    return timer.nsecsElapsed() / 1e9;
}

double decodeFfmpeg(const QString &clip)
{
    return commandLineSeconds({"-hide_banner", "-loglevel", "error", "-i", clip, "-pix_fmt", "bgra",
                               "-ac", "2", "-ar", "48000", "-f", "null", "-"});
}

// Export: decode, then encode with the settings the export passes.
ExportTiming exportOurs(const QString &clip, const QString &output, int frames)
{
    ExportTiming timing;
    MyUtilsEncoder::VEncoderParam encodeParam;
    encodeParam.OutFileName = output.toStdString();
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
        MyUtilsEncoder::VideoEncoderInterface::delInstance(encoder);
        return timing;
    }
    const MyUtilsDecoder::VDecoderParam param = decodeParam();
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 4);
    const int audioBytes = audioBytesPerFrame(48000, 2, 1, kRate);
    std::vector<uint8_t> pcm(static_cast<size_t>(audioBytes));
    DecoderPointer decoder = openDecoder(clip);
    decoder->SetParam(&param);
    decoder->Start();
    qint64 encodeNanoseconds = 0;
    QElapsedTimer timer;
    timer.start();
    for (; timing.frames < frames && !decoder->IsEOF(); ++timing.frames) {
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
    timing.seconds = timer.nsecsElapsed() / 1e9;
    timing.encodeSeconds = encodeNanoseconds / 1e9;
    MyUtilsEncoder::VideoEncoderInterface::delInstance(encoder);
    return timing;
}

double exportFfmpeg(const QString &clip, const QString &output)
{
    return commandLineSeconds({"-hide_banner", "-loglevel",
                               "error",        "-y",
                               "-i",           clip,
                               "-c:v",         "libx264",
                               "-b:v",         QString::number(kVideoBitRate),
                               "-pix_fmt",     "yuv420p",
                               "-r",           QString::number(kRate),
                               "-c:a",         "aac",
                               "-b:a",         QString::number(kAudioBitRate),
                               "-ar",          "48000",
                               "-ac",          "2",
                               output});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int frames = seconds * kRate;
    if (!MyEncoderLoader::isLoaded()) {
        std::fprintf(stderr, "%s\n", MyEncoderLoader::errorText().c_str());
        return 1;
    }
    QTemporaryDir dir;
    const QString clip = QString("%1/codec-1080p-%2s.mp4")
                             .arg(BenchmarkSupport::generatedMediaFolder())
                             .arg(seconds);
    if (!QFileInfo::exists(clip)) {
        std::printf("making a %d s 1080p clip ...\n", seconds);
        const QString partial = dir.filePath("source.mp4");
        if (!TestSupport::makeMedia(partial,
                                    {"-f", "lavfi", "-i",
                                     QString("testsrc2=size=%1x%2:rate=%3:duration=%4")
                                         .arg(kWidth)
                                         .arg(kHeight)
                                         .arg(kRate)
                                         .arg(seconds),
                                     "-f", "lavfi", "-i",
                                     QString("sine=sample_rate=48000:duration=%1").arg(seconds),
                                     "-c:v", "libx264", "-b:v", QString::number(kVideoBitRate),
                                     "-c:a", "aac", "-ac", "2"}) ||
            !QFile::copy(partial, clip))
            return 1;
    }
    std::printf("machine load %s, %d cores\n", qPrintable(BenchmarkSupport::machineLoad()),
                QThread::idealThreadCount());

    std::vector<double> oursDecodeFps, ffmpegDecodeFps, oursExportFps, ffmpegExportFps,
        oursEncodeFps;
    int decoded = 0;
    for (int round = 0; round < rounds; ++round) {
        // Neither always goes first, so neither always finds the caches warm.
        const bool oursFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst) {
                const double took = decodeOurs(clip, frames, &decoded);
                oursDecodeFps.push_back(decoded / took);
            } else {
                const double took = decodeFfmpeg(clip);
                if (took < 0)
                    return 1;
                ffmpegDecodeFps.push_back(frames / took);
            }
        }
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst) {
                const ExportTiming timing = exportOurs(clip, dir.filePath("ours.mp4"), frames);
                if (timing.seconds < 0)
                    return 1;
                oursExportFps.push_back(timing.frames / timing.seconds);
                oursEncodeFps.push_back(timing.frames / timing.encodeSeconds);
            } else {
                const double took = exportFfmpeg(clip, dir.filePath("ffmpeg.mp4"));
                if (took < 0)
                    return 1;
                ffmpegExportFps.push_back(frames / took);
            }
        }
        std::printf("round %d (%s first): decode ours %.1f fps, ffmpeg %.1f fps; export ours "
                    "%.1f fps, ffmpeg %.1f fps\n",
                    round + 1, oursFirst ? "ours" : "ffmpeg", oursDecodeFps.back(),
                    ffmpegDecodeFps.back(), oursExportFps.back(), ffmpegExportFps.back());
        std::fflush(stdout);
    }

    using BenchmarkSupport::median;
    std::printf("\n%d frames of %dx%d at %d fps, libx264 %d bit/s + aac %d bit/s, medians of %d "
                "rounds\n",
                frames, kWidth, kHeight, kRate, kVideoBitRate, kAudioBitRate, rounds);
    std::printf("decode  ours:   %7.1f fps (%d frames, pictures in ARGB32 and PCM)\n",
                median(oursDecodeFps), decoded);
    std::printf("decode  ffmpeg: %7.1f fps (to BGRA and PCM, -f null)\n", median(ffmpegDecodeFps));
    std::printf("export  ours:   %7.1f fps (decode + encode; encoding alone %.1f fps)\n",
                median(oursExportFps), median(oursEncodeFps));
    std::printf("export  ffmpeg: %7.1f fps (same clip, same settings)\n", median(ffmpegExportFps));
    std::printf("ours / ffmpeg: decode %.2f, export %.2f (speed; above 1 is faster)\n",
                median(oursDecodeFps) / median(ffmpegDecodeFps),
                median(oursExportFps) / median(ffmpegExportFps));
    std::printf("machine load after: %s\n", qPrintable(BenchmarkSupport::machineLoad()));
    return 0;
}
