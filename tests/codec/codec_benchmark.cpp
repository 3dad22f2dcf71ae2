// Decode and encode speed of libMyEncoder.so at 1080p, set beside the ffmpeg
// command line doing the same work with the same settings, in rounds whose
// order flips (the clip is made once, in the build folder's bench-media).
// Both sides are timed over the same span: from opening the codecs to the
// last frame written and the codecs closed. For ffmpeg that is the span its
// own -benchmark reports, which leaves out starting the program and probing
// the file; ours leaves out probing the file too. Its whole process is timed
// as well and printed beside, not compared.
// The headline is processor time (user and system, every thread of each
// side: ours from this process's accounting, ffmpeg's from its own), as both
// run their codecs with as many threads as they see cores, and wall time then
// follows how many cores each side happened to get. Wall time is printed
// beside it, with the cores each side kept busy. Run by hand:
//   HALCREST_APP_DIR=$PWD/build/bin build/tests/bin/codec_benchmark [seconds] [rounds]
// (the folder must be given whole, from the root)

#include "BenchmarkSupport.h"
#include "CodecTestClips.h"
#include "TestSupport.h"

#include "codec/MyEncoderLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

// One side's time over the timed span, and what the frames number.
struct Timing
{
    double seconds = -1;
    double processorSeconds = 0;
    int frames = 0;
};

// What ffmpeg's -benchmark prints at the end of its work: "bench: utime=1.234s
// stime=0.056s rtime=1.300s", processor and wall time from opening the codecs
// on. A run that printed no such line gives seconds -1.
Timing ffmpegBenchmarkTiming(const QString &output)
{
    static const QRegularExpression line(
        QStringLiteral("bench: utime=([0-9.]+)s stime=([0-9.]+)s rtime=([0-9.]+)s"));
    Timing timing;
    const QRegularExpressionMatch match = line.match(output);
    if (match.hasMatch()) {
        timing.processorSeconds = match.captured(1).toDouble() + match.captured(2).toDouble();
        timing.seconds = match.captured(3).toDouble();
    }
    return timing;
}

// Runs ffmpeg with -benchmark; `process` gets the times of the whole process,
// from starting it to its end.
Timing runFfmpeg(const QStringList &arguments, int frames, Timing *process)
{
    QElapsedTimer timer;
    timer.start();
    const double childProcessor = BenchmarkSupport::childProcessorSeconds();
    QString output;
    const QStringList benchmarked =
        QStringList{"-hide_banner", "-nostats", "-benchmark", "-loglevel", "info"} + arguments;
    if (TestSupport::runProgram("ffmpeg", benchmarked, &output, 600000) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", qPrintable(output));
        return Timing();
    }
    process->seconds = timer.nsecsElapsed() / 1e9;
    process->processorSeconds = BenchmarkSupport::childProcessorSeconds() - childProcessor;
    process->frames = frames;
    Timing timing = ffmpegBenchmarkTiming(output);
    if (timing.seconds <= 0)
        std::fprintf(stderr, "ffmpeg printed no benchmark time: %s\n", qPrintable(output));
    timing.frames = frames;
    return timing;
}

// Wall and processor time (of this whole process) since start().
class SpanTimer
{
public:
    void start()
    {
        m_processor = BenchmarkSupport::processorSeconds();
        m_wall.start();
    }
    void stop(Timing *timing) const
    {
        timing->seconds = m_wall.nsecsElapsed() / 1e9;
        timing->processorSeconds = BenchmarkSupport::processorSeconds() - m_processor;
    }

private:
    QElapsedTimer m_wall;
    double m_processor = 0;
};

// Our decoder on the clip, probed, with room for one frame: a picture in the
// engine's layout and a frame's worth of sound.
class OurDecoding
{
public:
    explicit OurDecoding(const QString &clip)
        : m_picture(size_t(kWidth) * kHeight * 4),
          m_audioBytes(audioBytesPerFrame(48000, 2, 1, kRate)), m_pcm(size_t(m_audioBytes)),
          m_decoder(openDecoder(clip))
    {
        const MyUtilsDecoder::VDecoderParam param = decodeParam();
        m_decoder->SetParam(&param);
    }

    // Opens the codecs.
    bool start()
    {
        if (m_decoder->Start() == 0)
            return true;
        std::fprintf(stderr, "the decoder did not start\n");
        return false;
    }
    // The next frame's picture and sound; false at the end of the clip.
    bool next()
    {
        if (m_decoder->IsEOF())
            return false;
        m_decoder->GetAudio(m_pcm.data(), m_audioBytes);
        m_decoder->GetPicture(m_picture.data(), int(m_picture.size()));
        m_decoder->NextFrame();
        return true;
    }
    void close() { m_decoder.reset(); }

    uint8_t *picture() { return m_picture.data(); }
    uint8_t *pcm() { return m_pcm.data(); }
    int audioBytes() const { return m_audioBytes; }

private:
    std::vector<uint8_t> m_picture;
    int m_audioBytes;
    std::vector<uint8_t> m_pcm;
    DecoderPointer m_decoder;
};

// Decoding alone; the codecs are opened and closed within the span.
Timing decodeOurs(const QString &clip, int frames)
{
    Timing timing;
    OurDecoding decoding(clip);
    SpanTimer span;
    span.start();
    if (!decoding.start())
        return timing;
    while (timing.frames < frames && decoding.next())
        ++timing.frames;
    decoding.close();
    span.stop(&timing);
    return timing;
}

Timing decodeFfmpeg(const QString &clip, int frames, Timing *process)
{
    return runFfmpeg(
        {"-i", clip, "-pix_fmt", "bgra", "-ac", "2", "-ar", "48000", "-f", "null", "-"}, frames,
        process);
}

// Export: decode, then encode with the settings the export passes. The span
// holds opening the encoder (the file's header too) and the decoder's codecs,
// the frames, and finishing the file (trailer written, encoder closed).
Timing exportOurs(const QString &clip, const QString &output, int frames, double *encodeSeconds)
{
    Timing timing;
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
    OurDecoding decoding(clip);
    MyUtilsEncoder::VideoEncoderInterface *encoder =
        MyUtilsEncoder::VideoEncoderInterface::newInstance();
    encoder->SetMultiThread(1);
    encoder->SetHardwareEncode(0);

    SpanTimer span;
    span.start();
    QElapsedTimer encodeTimer;
    encodeTimer.start();
    if (!encoder->Open(&encodeParam)) {
        std::fprintf(stderr, "the encoder did not open\n");
        MyUtilsEncoder::VideoEncoderInterface::delInstance(encoder);
        return timing;
    }
    qint64 encodeNanoseconds = encodeTimer.nsecsElapsed();
    if (!decoding.start()) {
        MyUtilsEncoder::VideoEncoderInterface::delInstance(encoder);
        return timing;
    }
    for (; timing.frames < frames && decoding.next(); ++timing.frames) {
        encodeTimer.restart();
        encoder->WriteAudio(decoding.pcm(), decoding.audioBytes());
        encoder->WriteVideo(decoding.picture());
        encodeNanoseconds += encodeTimer.nsecsElapsed();
    }
    encodeTimer.restart();
    const bool finished = encoder->Finish() == 0;
    MyUtilsEncoder::VideoEncoderInterface::delInstance(encoder);
    encodeNanoseconds += encodeTimer.nsecsElapsed();
    decoding.close();
    span.stop(&timing);
    *encodeSeconds = encodeNanoseconds / 1e9;
    if (!finished) {
        std::fprintf(stderr, "the encoder did not finish the file\n");
        timing.seconds = -1;
    }
    return timing;
}

Timing exportFfmpeg(const QString &clip, const QString &output, int frames, Timing *process)
{
    return runFfmpeg({"-y",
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
                      output},
                     frames, process);
}

// Frames a second of each round, and the medians.
struct Speeds
{
    std::vector<double> wall;
    std::vector<double> processor;

    bool add(const Timing &timing)
    {
        if (timing.seconds <= 0 || timing.processorSeconds <= 0)
            return false;
        wall.push_back(timing.frames / timing.seconds);
        processor.push_back(timing.frames / timing.processorSeconds);
        return true;
    }
    double wallMedian() const { return BenchmarkSupport::median(wall); }
    double processorMedian() const { return BenchmarkSupport::median(processor); }
    // How many cores the side kept busy, from the medians.
    double cores() const { return wallMedian() / processorMedian(); }
};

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
    std::printf("machine load %s, %d cores, bound to cores %s\n",
                qPrintable(BenchmarkSupport::machineLoad()), QThread::idealThreadCount(),
                qPrintable(BenchmarkSupport::allowedCores()));

    Speeds oursDecode, ffmpegDecode, oursExport, ffmpegExport;
    Speeds ffmpegDecodeProcess, ffmpegExportProcess;
    std::vector<double> oursEncodeFps;
    for (int round = 0; round < rounds; ++round) {
        // Neither always goes first, so neither always finds the caches warm.
        const bool oursFirst = round % 2 == 0;
        Timing process;
        for (int turn = 0; turn < 2; ++turn) {
            const bool ok = (turn == 0) == oursFirst
                                ? oursDecode.add(decodeOurs(clip, frames))
                                : ffmpegDecode.add(decodeFfmpeg(clip, frames, &process)) &&
                                      ffmpegDecodeProcess.add(process);
            if (!ok)
                return 1;
        }
        for (int turn = 0; turn < 2; ++turn) {
            bool ok = false;
            if ((turn == 0) == oursFirst) {
                double encodeSeconds = 0;
                const Timing timing =
                    exportOurs(clip, dir.filePath("ours.mp4"), frames, &encodeSeconds);
                ok = oursExport.add(timing);
                if (ok)
                    oursEncodeFps.push_back(timing.frames / encodeSeconds);
            } else {
                ok = ffmpegExport.add(
                         exportFfmpeg(clip, dir.filePath("ffmpeg.mp4"), frames, &process)) &&
                     ffmpegExportProcess.add(process);
            }
            if (!ok)
                return 1;
        }
        std::printf("round %d (%s first), fps of processor time (of wall time): decode ours %.1f "
                    "(%.1f), ffmpeg %.1f (%.1f); export ours %.1f (%.1f), ffmpeg %.1f (%.1f)\n",
                    round + 1, oursFirst ? "ours" : "ffmpeg", oursDecode.processor.back(),
                    oursDecode.wall.back(), ffmpegDecode.processor.back(), ffmpegDecode.wall.back(),
                    oursExport.processor.back(), oursExport.wall.back(),
                    ffmpegExport.processor.back(), ffmpegExport.wall.back());
        std::fflush(stdout);
    }

    using BenchmarkSupport::median;
    std::printf("\n%d frames of %dx%d at %d fps, libx264 %d bit/s + aac %d bit/s, medians of %d "
                "rounds\n",
                frames, kWidth, kHeight, kRate, kVideoBitRate, kAudioBitRate, rounds);
    std::printf("timed on both sides: from opening the codecs to the last frame written and the "
                "codecs closed\n(ffmpeg: its own -benchmark times; probing the file and starting "
                "the program left out)\n");
    std::printf("%-8s %10s %10s %8s | %10s %10s %8s | %12s\n", "", "ours", "ffmpeg", "ratio",
                "ours", "ffmpeg", "ratio", "cores busy");
    std::printf("%-8s %30s | %30s | %12s\n", "", "fps of processor time", "fps of wall time",
                "ours, ffmpeg");
    const auto row = [](const char *name, const Speeds &ours, const Speeds &ffmpeg) {
        std::printf("%-8s %10.1f %10.1f %8.2f | %10.1f %10.1f %8.2f | %5.1f, %5.1f\n", name,
                    ours.processorMedian(), ffmpeg.processorMedian(),
                    ours.processorMedian() / ffmpeg.processorMedian(), ours.wallMedian(),
                    ffmpeg.wallMedian(), ours.wallMedian() / ffmpeg.wallMedian(), ours.cores(),
                    ffmpeg.cores());
    };
    row("decode", oursDecode, ffmpegDecode);
    row("export", oursExport, ffmpegExport);
    std::printf("decode: ours to pictures in ARGB32 and PCM; ffmpeg to BGRA and PCM, -f null\n");
    std::printf("export: decode + encode, same clip, same settings; ours encoding alone %.1f fps "
                "of wall time\n",
                median(oursEncodeFps));
    std::printf("ffmpeg's whole process, not compared: decode %.1f fps of processor time (%.1f of "
                "wall time), export %.1f (%.1f)\n",
                ffmpegDecodeProcess.processorMedian(), ffmpegDecodeProcess.wallMedian(),
                ffmpegExportProcess.processorMedian(), ffmpegExportProcess.wallMedian());
    std::printf("wall time beside it, ours / ffmpeg: decode %.2f, export %.2f\n",
                oursDecode.wallMedian() / ffmpegDecode.wallMedian(),
                oursExport.wallMedian() / ffmpegExport.wallMedian());
    std::printf("headline, ours / ffmpeg, speed in processor time over the same span (above 1 is "
                "faster): decode %.2f, export %.2f\n",
                oursDecode.processorMedian() / ffmpegDecode.processorMedian(),
                oursExport.processorMedian() / ffmpegExport.processorMedian());
    std::printf("machine load after: %s\n", qPrintable(BenchmarkSupport::machineLoad()));
    return 0;
}
