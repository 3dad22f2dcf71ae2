// Compares exporting a 30 s 1080p clip with burnt-in subtitles through the
// engine against the media tool burning the same subtitles (`-vf subtitles`)
// with the same encoder settings, on every core this process may use and on
// the two of them that are the least busy (the process and the tool it starts
// are bound to them). The two take turns, the order flipped every round; the
// medians are compared. The tool draws the lines in the same font at the same
// pixel size, with the same outline and shadow widths, as the engine does; the
// height of the first line in each output is printed to show it. Not a test:
// it prints the times, the ratios and the machine's load.
//
//   bench_timelineexport [work folder] [rounds]

#include "BenchmarkSupport.h"

#include "engine/CConvertInterface.h"
#include "engine/CFontAliases.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/SDKUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace VESDKManager;

namespace {

// The export's outcome, -1 until its end is reported (on the export's thread).
std::mutex g_outcomeMutex;
std::condition_variable g_outcomeReported;
int g_outcome = -1;

void onMessage(int code, int value)
{
    if (code != kMsgFinished)
        return;
    std::lock_guard<std::mutex> guard(g_outcomeMutex);
    g_outcome = value;
    g_outcomeReported.notify_all();
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct Timing
{
    double seconds = -1;
    double processor = 0;
};

QString assTime(int64_t us)
{
    const int64_t cs = us / 10000;
    return QString::asprintf("%lld:%02lld:%02lld.%02lld", static_cast<long long>(cs / 360000),
                             static_cast<long long>(cs / 6000 % 60),
                             static_cast<long long>(cs / 100 % 60),
                             static_cast<long long>(cs % 100));
}

// The script the tool draws: a frame-sized canvas, so that its sizes are
// pixels, and the engine's style. A style's font size names the height from
// the font's ascent to its descent, which the engine's font (drawn at the
// style's size in points) has in pixels.
QByteArray referenceScript(const V4Style &style, int width, int height,
                           const std::vector<std::pair<int64_t, QString>> &lines)
{
    CFontAliases::install();
    const QFontMetrics engineFont(QFont(QString::fromStdString(style.Fontname), style.Fontsize));
    QString script = QString("[Script Info]\nScriptType: v4.00+\nPlayResX: %1\nPlayResY: %2\n"
                             "ScaledBorderAndShadow: yes\n\n[V4+ Styles]\n"
                             "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                             "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, "
                             "ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
                             "Alignment, MarginL, MarginR, MarginV, Encoding\n")
                         .arg(width)
                         .arg(height);
    // The engine strokes the outline centred on the glyph's edge: half of it
    // lies outside.
    script += QString("Style: Default,%1,%2,%3,%4,%5,%6,0,0,0,0,100,100,0,0,1,%7,%8,2,%9,%10,%11,1"
                      "\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                      "MarginV, Effect, Text\n")
                  .arg(QString::fromStdString(style.Fontname))
                  .arg(engineFont.ascent() + engineFont.descent())
                  .arg(QString::fromStdString(style.PrimaryColour),
                       QString::fromStdString(style.SecondaryColour),
                       QString::fromStdString(style.OutlineColour),
                       QString::fromStdString(style.BackColour))
                  .arg(style.Outline / 2.0)
                  .arg(style.Shadow)
                  .arg(style.MarginL)
                  .arg(style.MarginR)
                  .arg(style.MarginV);
    for (size_t i = 0; i < lines.size(); ++i) {
        script +=
            QString("Dialogue: 0,%1,%2,Default,,0,0,0,,%3\n")
                .arg(assTime(lines[i].first), assTime(lines[i].first + 1900000), lines[i].second);
    }
    return script.toUtf8();
}

// One frame of a video as 8-bit grey, or an empty array.
QByteArray greyFrame(const QString &path, double seconds)
{
    QProcess process;
    process.start("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i", path,
                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}

// Rows of the lower half of the frame at `seconds` that differ from the clip
// (the drawn line with its outline and shadow), or -1.
int drawnHeight(const QString &output, const QString &clip, double seconds, int width, int height)
{
    const QByteArray drawn = greyFrame(output, seconds);
    const QByteArray plain = greyFrame(clip, seconds);
    if (drawn.size() != width * height || plain.size() != drawn.size())
        return -1;
    int top = -1;
    int bottom = -1;
    for (int y = height / 2; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int at = y * width + x;
            if (qAbs(int(uchar(drawn[at])) - int(uchar(plain[at]))) > 64) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? -1 : bottom - top + 1;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The codec library lies in the build's application folder.
    if (qEnvironmentVariableIsEmpty("HALCREST_APP_DIR"))
        qputenv(
            "HALCREST_APP_DIR",
            QDir(QCoreApplication::applicationDirPath() + "/../../bin").absolutePath().toUtf8());
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    QDir().mkpath(folder);
    const QString clip = QDir(folder).absoluteFilePath("clip30.mp4");
    const QString ass = QDir(folder).absoluteFilePath("lines.ass");
    const QString engineOut = QDir(folder).absoluteFilePath("engine.mp4");
    const QString toolOut = QDir(folder).absoluteFilePath("tool.mp4");
    const int videoBitRate = 6000000;
    const int audioBitRate = 128000;

    if (!QFile::exists(clip) && !run("ffmpeg", {"-v",
                                                "error",
                                                "-y",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "testsrc2=size=1920x1080:rate=25:duration=30",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "sine=frequency=440:sample_rate=48000:duration=30",
                                                "-c:v",
                                                "libx264",
                                                "-preset",
                                                "ultrafast",
                                                "-pix_fmt",
                                                "yuv420p",
                                                "-c:a",
                                                "aac",
                                                clip})) {
        std::fprintf(stderr, "could not generate the clip\n");
        return 1;
    }

    // Fifteen two-second lines, the same for both.
    CItemlistInterface *video = CMediaManagerInterface::getInstance()->addTimeLine();
    CItemlistInterface *lines = CMediaManagerInterface::getInstance()->addTimeLine();
    MyUtilsDecoder::VACoderINFO info;
    if (SDKUtils::GetVideoInfo(clip.toStdString(), &info, "") != 0) {
        std::fprintf(stderr, "could not probe the clip\n");
        return 1;
    }
    video->AddVideoItem(clip.toStdString(), &info, 0);
    std::vector<std::pair<int64_t, QString>> texts;
    for (int i = 0; i < 15; ++i) {
        const int64_t start = int64_t(i) * 2000000;
        texts.emplace_back(start, QString("Subtitle line number %1 on the test clip").arg(i + 1));
        lines->AddSubTitleItem(texts.back().second.toStdString(), start, start + 1900000);
    }
    ScriptInfo script;
    V4Style style;
    style.Fontsize = 60;
    std::vector<V4Style *> styles = {&style};
    CLibassConvert_Interface::GetInstance()->setAssParams(1, &script, &styles);
    QFile assFile(ass);
    if (!assFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        assFile.write(referenceScript(style, 1920, 1080, texts)) < 0)
        return 1;
    assFile.close();

    ConvertOpts options;
    options.OutFileName = engineOut.toStdString();
    options.FormatName = "mp4";
    options.VideoCodec = "libx264";
    options.VideoBitRate = videoBitRate;
    options.FrameRateDen = 1;
    options.FrameRateNum = 25;
    options.Width = 1920;
    options.Height = 1080;
    options.AudioCodec = "aac";
    options.AudioBitRate = audioBitRate;
    options.SampleRate = 48000;
    options.Channels = 2;
    options.BitsPerSample = 16;

    const QStringList toolArguments = {"-v",
                                       "error",
                                       "-y",
                                       "-i",
                                       clip,
                                       "-vf",
                                       QString("subtitles=%1").arg(ass),
                                       "-c:v",
                                       "libx264",
                                       "-b:v",
                                       QString::number(videoBitRate),
                                       "-pix_fmt",
                                       "yuv420p",
                                       "-r",
                                       "25",
                                       "-c:a",
                                       "aac",
                                       "-b:a",
                                       QString::number(audioBitRate),
                                       "-ar",
                                       "48000",
                                       "-ac",
                                       "2",
                                       toolOut};
    CConvertInterface *converter = CConvertInterface::getInstance();
    converter->setMsgCallBack(&onMessage);
    const auto engineExport = [&]() {
        Timing timing;
        {
            std::lock_guard<std::mutex> guard(g_outcomeMutex);
            g_outcome = -1;
        }
        const double before = BenchmarkSupport::processorSeconds();
        QElapsedTimer timer;
        timer.start();
        if (converter->convert(&options) != 0)
            return timing;
        std::unique_lock<std::mutex> lock(g_outcomeMutex);
        g_outcomeReported.wait(lock, [] { return g_outcome >= 0; });
        if (g_outcome == kConvertSucceeded)
            timing.seconds = timer.elapsed() / 1000.0;
        timing.processor = BenchmarkSupport::processorSeconds() - before;
        return timing;
    };
    const auto toolExport = [&]() {
        Timing timing;
        const double before = BenchmarkSupport::childProcessorSeconds();
        QElapsedTimer timer;
        timer.start();
        if (run("ffmpeg", toolArguments))
            timing.seconds = timer.elapsed() / 1000.0;
        timing.processor = BenchmarkSupport::childProcessorSeconds() - before;
        return timing;
    };

    // Processor time shows the work apart from what else the machine is busy
    // with; wall time shows how well each uses its cores.
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const QString allCores = BenchmarkSupport::allowedCores();
    std::printf("medians of %d rounds, order flipped each round; machine load %s at the start, "
                "on %d cores\n",
                rounds, qPrintable(BenchmarkSupport::machineLoad()), QThread::idealThreadCount());
    std::printf("%-14s %9s %9s %7s | %9s %9s %7s | %s\n", "cores", "engine", "ffmpeg", "ratio",
                "engine", "ffmpeg", "ratio", "load");
    std::printf("%-14s %27s | %27s |\n", "", "wall time, s", "processor time, s");
    for (const int count : {0, 2}) {
        const QString cores = count ? BenchmarkSupport::quietCores(count) : allCores;
        if (!BenchmarkSupport::bindToCores(cores)) {
            std::fprintf(stderr, "cannot bind to cores %s\n", qPrintable(cores));
            return 1;
        }
        std::vector<double> engineTimes, toolTimes, engineWork, toolWork;
        for (int round = 0; round < rounds; ++round) {
            Timing engine;
            Timing tool;
            if (round % 2 == 0) {
                engine = engineExport();
                tool = toolExport();
            } else {
                tool = toolExport();
                engine = engineExport();
            }
            if (engine.seconds < 0 || tool.seconds < 0) {
                std::fprintf(stderr, "an export failed\n");
                return 1;
            }
            engineTimes.push_back(engine.seconds);
            toolTimes.push_back(tool.seconds);
            engineWork.push_back(engine.processor);
            toolWork.push_back(tool.processor);
        }
        using BenchmarkSupport::median;
        std::printf("%-14s %9.2f %9.2f %7.2f | %9.2f %9.2f %7.2f | %s\n",
                    qPrintable(count ? cores : QString("all (%1)").arg(cores.count(',') + 1)),
                    median(engineTimes), median(toolTimes), median(engineTimes) / median(toolTimes),
                    median(engineWork), median(toolWork), median(engineWork) / median(toolWork),
                    qPrintable(BenchmarkSupport::machineLoad()));
        std::fflush(stdout);
    }
    std::printf(
        "height of the first line with its outline and shadow: engine %d px, ffmpeg %d px\n",
        drawnHeight(engineOut, clip, 1.0, 1920, 1080), drawnHeight(toolOut, clip, 1.0, 1920, 1080));
    return 0;
}
