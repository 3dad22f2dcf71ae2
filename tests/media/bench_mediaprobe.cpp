// The probe of an import on a 10-minute 720p clip with stereo sound, against
// the media tool doing the same job in one run: an 8 kHz mono WAV of the sound
// and one 150 px wide thumbnail every 5 s (`ffmpeg -i clip -map 0:a -ac 1
// -ar 8000 wave.wav -map 0:v -vf fps=1/5,scale=150:84 thumbs/%d.bmp`). Ours
// is the decoder library's sample file and thumbnails; the waveform picture
// drawn from the sample file is timed apart. The order flips each round;
// medians are printed. Not a test: run by hand.
//
//   bench_mediaprobe [work folder]   (the clip is made there once)

#include "MediaTestSupport.h"

#include "common/QCommonUtils.h"
#include "engine/SDKUtils.h"
#include "timeline/MediaPictures.h"
#include "timeline/WaveAudioImage.h"

#include "BenchmarkSupport.h"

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
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : BenchmarkSupport::generatedMediaFolder();
    QDir().mkpath(folder);
    const QString clip = QDir(folder).absoluteFilePath("probe-720p-10min.mp4");
    // The ten-minute clip takes a while to encode, so it is made only once and a notice is printed
    // first. Any failure exits with status 1.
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
    // A nonzero result means the probe failed. The info supplies the width, height and duration
    // used below.
    if (VESDKManager::SDKUtils::GetVideoInfo(clip.toStdString(), &info, "") != 0) {
        std::fprintf(stderr, "could not probe the clip\n");
        return 1;
    }

    int thumbWidth = 0;
    int thumbHeight = 0;
    // Both sides use the thumbnail size computed here, so ffmpeg scales to exactly the size the
    // library writes.
    MediaPictures::thumbSize(info.Width, info.Height, &thumbWidth, &thumbHeight);
    QVector<double> toolTimes;
    QVector<double> oursTimes;
    QVector<double> pictureTimes;
    QVector<double> thumbTimes;
    // Each of the 5 rounds has two turns. When (round + turn) is even, ffmpeg runs: in round 0 it
    // runs on turn 0, and in round 1 on turn 1, so each side goes first in alternate rounds. Each
    // turn gets a fresh temporary folder, removed when the turn ends, so neither side finds the
    // other's files.
    for (int round = 0; round < 5; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            QTemporaryDir work;
            QDir().mkpath(work.filePath("thumbs"));
            QElapsedTimer timer;
            timer.start();
            if ((round + turn) % 2 == 0) {
                // A single ffmpeg run writes both the 8 kHz mono WAV and one thumbnail every
                // kSecondsPerThumb seconds, and the timer covers that whole run.
                if (!MediaTest::runToEnd("ffmpeg",
                                         {"-v", "error", "-y", "-i", clip, "-map", "0:a:0", "-ac",
                                          "1", "-ar", "8000", "-c:a", "pcm_s16le",
                                          work.filePath("wave.wav"), "-map", "0:v:0", "-vf",
                                          QString("fps=1/%1,scale=%2:%3")
                                              .arg(MediaPictures::kSecondsPerThumb)
                                              .arg(thumbWidth)
                                              .arg(thumbHeight),
                                          work.filePath("thumbs/%d.bmp")}))
                    return 1;
                toolTimes << timer.elapsed() / 1000.0;
                continue;
            }
            // The same progress variable is passed to both library calls. Its value is not read
            // here.
            int progress = 0;
            const QString samples = work.filePath("wave.wav");
            if (VESDKManager::SDKUtils::GetVideoWaveData(clip.toStdString(), samples.toStdString(),
                                                         &progress) != 0)
                return 1;
            // This is the time from the start to the end of the wave extraction. The thumbnail
            // time is then the total minus this figure.
            const double waveSeconds = timer.elapsed() / 1000.0;
            if (VESDKManager::SDKUtils::GetVideoThumblist(
                    clip.toStdString(), work.filePath("thumbs").toStdString(), &progress,
                    MediaPictures::kSecondsPerThumb, thumbWidth) != 0)
                return 1;
            oursTimes << timer.elapsed() / 1000.0;
            thumbTimes << oursTimes.last() - waveSeconds;
            // The timer is restarted so the waveform picture is timed apart and kept out of
            // oursTimes.
            timer.restart();
            WaveAudioImage wave;
            if (!wave.loadWaveFile(samples) ||
                !wave.drawWaveImage(work.filePath("wave.png"), int(info.Duration * 30 / 1000000),
                                    80))
                return 1;
            pictureTimes << timer.elapsed() / 1000.0;
        }
        // After both turns, each series has gained exactly one entry this round, so last() gives
        // this round's figures.
        std::printf("round %d: ffmpeg %.2f s, ours %.2f s (thumbnails %.2f s; + waveform "
                    "picture %.2f s)\n",
                    round + 1, toolTimes.last(), oursTimes.last(), thumbTimes.last(),
                    pictureTimes.last());
        std::fflush(stdout);
    }
    // Each median is taken over the five per-round values.
    const double tool = MediaTest::median(toolTimes);
    const double ours = MediaTest::median(oursTimes);
    const double picture = MediaTest::median(pictureTimes);
    std::printf("\nmedians: ffmpeg %.2f s | ours %.2f s | waveform picture %.2f s\n", tool, ours,
                picture);
    // Ratios of medians, without and with the waveform picture. The 1.50 limit is printed only; it
    // does not change the exit status, which is 0 on every completed run.
    std::printf("ours / ffmpeg = %.2f (at most 1.50 wanted); with the picture %.2f\n", ours / tool,
                (ours + picture) / tool);
    return 0;
}
