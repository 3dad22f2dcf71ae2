// Compares exporting a 30 s 1080p clip with burnt-in subtitles through the
// engine against the media tool burning the same subtitles with the same
// encoder settings, on every core and on two (the process and the tool it
// starts are bound to processors 0 and 1). The two run in turn, several
// rounds; the medians are compared. Not a test: it prints the times and the
// ratios.
//
//   bench_timelineexport [work folder] [rounds]

#include "engine/CConvertInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/SDKUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace VESDKManager;

namespace {

std::atomic<int> g_outcome{-1};

void onMessage(int code, int value)
{
    if (code == kMsgFinished)
        g_outcome = value;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Processor seconds used so far by this process (all its threads) or by the
// programs it has waited for.
double processorSeconds(int who)
{
    rusage usage;
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing
{
    double seconds = -1;
    double processor = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Binds the calling thread, and the threads and programs it starts from now
// on, to the first `count` processors (all of them when count is 0).
bool useProcessors(int count)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int available = QThread::idealThreadCount();
    for (int cpu = 0; cpu < (count > 0 ? count : available); ++cpu)
        CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

QString srtTime(int64_t us)
{
    const int64_t ms = us / 1000;
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>(ms / 60000 % 60),
                             static_cast<long long>(ms / 1000 % 60),
                             static_cast<long long>(ms % 1000));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The codec library lies in the build's application folder.
    if (qEnvironmentVariableIsEmpty("HALCREST_APP_DIR"))
        qputenv("HALCREST_APP_DIR",
                QDir(QCoreApplication::applicationDirPath() + "/../../bin").absolutePath().toUtf8());
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    QDir().mkpath(folder);
    const QString clip = QDir(folder).absoluteFilePath("clip30.mp4");
    const QString srt = QDir(folder).absoluteFilePath("lines.srt");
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
    QFile srtFile(srt);
    if (!srtFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    for (int i = 0; i < 15; ++i) {
        const int64_t start = int64_t(i) * 2000000;
        const int64_t end = start + 1900000;
        const QString text = QString("Subtitle line number %1 on the test clip").arg(i + 1);
        lines->AddSubTitleItem(text.toStdString(), start, end);
        srtFile.write(QString("%1\n%2 --> %3\n%4\n\n")
                          .arg(i + 1)
                          .arg(srtTime(start), srtTime(end), text)
                          .toUtf8());
    }
    srtFile.close();
    ScriptInfo script;
    V4Style style;
    style.Fontsize = 60;
    std::vector<V4Style *> styles = {&style};
    CLibassConvert_Interface::GetInstance()->setAssParams(1, &script, &styles);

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

    const QStringList toolArguments = {
        "-v",
        "error",
        "-y",
        "-i",
        clip,
        "-vf",
        QString("subtitles=%1:force_style='Fontname=Arial,Fontsize=%2'").arg(srt).arg(16),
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
        g_outcome = -1;
        const double before = processorSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        if (converter->convert(&options) != 0)
            return timing;
        while (g_outcome < 0)
            QThread::msleep(5);
        if (g_outcome == kConvertSucceeded)
            timing.seconds = timer.elapsed() / 1000.0;
        timing.processor = processorSeconds(RUSAGE_SELF) - before;
        return timing;
    };
    const auto toolExport = [&]() {
        Timing timing;
        const double before = processorSeconds(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        if (run("ffmpeg", toolArguments))
            timing.seconds = timer.elapsed() / 1000.0;
        timing.processor = processorSeconds(RUSAGE_CHILDREN) - before;
        return timing;
    };

    // Wall time decides; processor time shows the work apart from what else
    // the machine is busy with.
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    std::printf("medians of %d rounds, seconds      wall time          |  processor time\n",
                rounds);
    std::printf("%-8s %10s %10s %8s | %10s %10s %8s\n", "cores", "engine", "ffmpeg", "ratio",
                "engine", "ffmpeg", "ratio");
    for (const int cores : {0, 2}) {
        if (!useProcessors(cores)) {
            std::fprintf(stderr, "cannot bind to %d processors\n", cores);
            return 1;
        }
        std::vector<double> engineTimes, toolTimes, engineWork, toolWork;
        for (int round = 0; round < rounds; ++round) {
            const Timing engine = engineExport();
            const Timing tool = toolExport();
            if (engine.seconds < 0 || tool.seconds < 0) {
                std::fprintf(stderr, "an export failed\n");
                return 1;
            }
            engineTimes.push_back(engine.seconds);
            toolTimes.push_back(tool.seconds);
            engineWork.push_back(engine.processor);
            toolWork.push_back(tool.processor);
        }
        const QString label =
            cores ? QString::number(cores) : QString("all %1").arg(QThread::idealThreadCount());
        std::printf("%-8s %10.2f %10.2f %8.2f | %10.2f %10.2f %8.2f\n", qPrintable(label),
                    median(engineTimes), median(toolTimes), median(engineTimes) / median(toolTimes),
                    median(engineWork), median(toolWork), median(engineWork) / median(toolWork));
        std::fflush(stdout);
    }
    return 0;
}
