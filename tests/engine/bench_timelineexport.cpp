// Compares exporting a 30 s 1080p clip with burnt-in subtitles through the
// engine against the media tool burning the same subtitles with the same
// encoder settings. Not a test: it prints both times and their ratio.
//
//   bench_timelineexport [work folder]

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

#include <atomic>
#include <cstdio>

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

    CConvertInterface *converter = CConvertInterface::getInstance();
    converter->setMsgCallBack(&onMessage);
    QElapsedTimer timer;
    timer.start();
    if (converter->convert(&options) != 0) {
        std::fprintf(stderr, "the engine's export did not start\n");
        return 1;
    }
    while (g_outcome < 0)
        QThread::msleep(5);
    const double engineSeconds = timer.elapsed() / 1000.0;
    if (g_outcome != kConvertSucceeded) {
        std::fprintf(stderr, "the engine's export failed (%d)\n", int(g_outcome));
        return 1;
    }

    timer.restart();
    const QString filter =
        QString("subtitles=%1:force_style='Fontname=Arial,Fontsize=%2'").arg(srt).arg(16);
    if (!run("ffmpeg", {"-v",
                        "error",
                        "-y",
                        "-i",
                        clip,
                        "-vf",
                        filter,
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
                        toolOut})) {
        std::fprintf(stderr, "the media tool failed\n");
        return 1;
    }
    const double toolSeconds = timer.elapsed() / 1000.0;

    std::printf("engine export:      %.2f s\n", engineSeconds);
    std::printf("ffmpeg subtitles:   %.2f s\n", toolSeconds);
    std::printf("ratio engine/tool:  %.2f\n", engineSeconds / toolSeconds);
    return 0;
}
