/*
 * Makes test media by building ffmpeg-style option lists (lavfi sources, filters, codecs) for
 * TestSupport::makeMedia, with flite for spoken words. makeProjectPictures derives a poster, a
 * thumbnail strip with its config and a waveform picture from an existing clip.
 */
#include "TimelineGalleryMedia.h"

#include "engine/SDKUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace TimelineGalleryMedia {

bool makeClip(const QString &path, int seconds, const QString &size, const QString &speech)
{
    const QString duration = QString::number(seconds);
    QStringList arguments = {
        "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25:duration=" + duration,
        "-f", "lavfi", "-i", "sine=frequency=440:duration=" + duration};
    // The scratch folder is removed on return, after makeMedia has read speech.wav.
    QTemporaryDir scratch;
    if (!speech.isEmpty()) {
        const QString words = scratch.filePath("speech.wav");
        if (TestSupport::runProgram("flite", {"-t", speech, "-o", words}) != 0)
            return false;
        // Input 2 is the speech, padded with silence so that amix, which ends with its first
        // input, runs for the full tone. Without speech no -map is given.
        arguments << "-i" << words << "-filter_complex"
                  << "[1:a]volume=0.15[tone];[2:a]apad[voice];"
                     "[tone][voice]amix=inputs=2:duration=first[a]"
                  << "-map"
                  << "0:v"
                  << "-map"
                  << "[a]";
    }
    arguments << "-c:v"
              << "libx264"
              << "-preset"
              << "veryfast"
              << "-pix_fmt"
              << "yuv420p"
              << "-c:a"
              << "aac"
              << "-t" << duration;
    return TestSupport::makeMedia(path, arguments);
}

bool makeProjectPictures(const QString &clip, const QString &base, qint64 duration)
{
    if (!QDir().mkpath(base))
        return false;
    // The first frame becomes the poster, 160 wide, with the height following the aspect ratio.
    if (!TestSupport::makeMedia(base + ".png",
                                {"-i", clip, "-frames:v", "1", "-vf", "scale=160:-1"}))
        return false;
    int progress = 0;
    if (VESDKManager::SDKUtils::GetVideoThumblist(clip.toStdString(), base.toStdString(), &progress,
                                                  5, 100) != 0)
        return false;
    QFile config(base + "/config");
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // The count comes from the .bmp files actually made. The 5 and 100 in the text repeat the
    // values given to GetVideoThumblist.
    const int count = int(QDir(base).entryList({"*.bmp"}, QDir::Files).size());
    config.write(
        QString("secondspec=5\nimgwidth=100\nimgheight=56\ncount=%1\n").arg(count).toUtf8());
    config.close();
    // 30 pixels per 1,000,000 units of duration, so 10,000,000 gives 300, with a minimum of 1.
    const qint64 width = qMax<qint64>(1, duration * 30 / 1000000);
    return TestSupport::makeMedia(
        base + "_wav.png",
        {"-i", clip, "-filter_complex",
         QString("showwavespic=s=%1x80:colors=0x7fb8d4:split_channels=0").arg(width), "-frames:v",
         "1"});
}

} // namespace TimelineGalleryMedia
