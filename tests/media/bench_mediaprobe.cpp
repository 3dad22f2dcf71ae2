// The probe of an import on a 10-minute 720p clip with stereo sound: the time
// of the waveform (sample file and picture) and of the thumbnail strip, next
// to the time the media tool takes to decode the same file
// (`ffmpeg -i clip -f null -`). Runs are interleaved; medians are printed.
// Not a test: run by hand.
//
//   bench_mediaprobe [work folder]   (the clip is made there once)

#include "MediaTestSupport.h"

#include "common/QCommonUtils.h"
#include "engine/SDKUtils.h"
#include "media/GetVideoInfoThread.h"
#include "media/WaveAudioImage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    // The codec library lies in the build's application folder.
    qputenv("HALCREST_APP_DIR",
            QDir(QCoreApplication::applicationDirPath() + "/../../bin").absolutePath().toUtf8());
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/bench-media";
    QDir().mkpath(folder);
    const QString clip = QDir(folder).absoluteFilePath("probe-720p-10min.mp4");
    if (!QFile::exists(clip)) {
        std::printf("making the 10-minute clip once...\n");
        std::fflush(stdout);
        if (!MediaTest::runToEnd("ffmpeg", {"-v",
                                            "error",
                                            "-y",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "testsrc2=size=1280x720:rate=25:duration=600",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=frequency=330:sample_rate=48000:duration=600",
                                            "-ac",
                                            "2",
                                            "-c:v",
                                            "libx264",
                                            "-preset",
                                            "veryfast",
                                            "-c:a",
                                            "aac",
                                            "-shortest",
                                            clip})) {
            std::fprintf(stderr, "could not make the clip\n");
            return 1;
        }
    }
    VESDKManager::VACoderINFO info;
    if (VESDKManager::SDKUtils::GetVideoInfo(clip.toStdString(), &info, "") != 0) {
        std::fprintf(stderr, "could not probe the clip\n");
        return 1;
    }

    QVector<double> decodeTimes;
    QVector<double> waveTimes;
    QVector<double> thumbTimes;
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir work;
        QElapsedTimer timer;

        timer.start();
        if (!MediaTest::runToEnd("ffmpeg", {"-v", "error", "-i", clip, "-f", "null", "-"}))
            return 1;
        decodeTimes << timer.elapsed() / 1000.0;

        // The waveform as the probe makes it: the sample file, then the picture.
        timer.restart();
        int progress = 0;
        const QString samples = work.filePath("wave.wav");
        if (VESDKManager::SDKUtils::GetVideoWaveData(clip.toStdString(), samples.toStdString(),
                                                     &progress) != 0)
            return 1;
        WaveAudioImage wave;
        if (!wave.loadWaveFile(samples) ||
            !wave.drawWaveImage(work.filePath("wave.png"), int(info.Duration * 30 / 1000000), 80))
            return 1;
        waveTimes << timer.elapsed() / 1000.0;

        timer.restart();
        int thumbWidth = 0;
        int thumbHeight = 0;
        GetVideoInfoThread::thumbSize(info.Width, info.Height, &thumbWidth, &thumbHeight);
        VESDKManager::SDKUtils::GetVideoThumblist(clip.toStdString(), work.path().toStdString(),
                                                  &progress, GetVideoInfoThread::kSecondsPerThumb,
                                                  thumbWidth);
        thumbTimes << timer.elapsed() / 1000.0;
        std::printf("round %d: decode %.2f s, waveform %.2f s, thumbnails %.2f s\n", round + 1,
                    decodeTimes.last(), waveTimes.last(), thumbTimes.last());
        std::fflush(stdout);
    }
    const double decode = MediaTest::median(decodeTimes);
    const double wave = MediaTest::median(waveTimes);
    const double thumbs = MediaTest::median(thumbTimes);
    std::printf("\nmedians: ffmpeg decode %.2f s | waveform %.2f s | thumbnails %.2f s\n", decode,
                wave, thumbs);
    std::printf("(waveform + thumbnails) / ffmpeg decode = %.2f\n", (wave + thumbs) / decode);
    return 0;
}
