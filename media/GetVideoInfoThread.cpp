#include "media/GetVideoInfoThread.h"

#include "common/PictureFile.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "engine/SDKUtils.h"
#include "media/WaveAudioImage.h"
#include "skin/UiScale.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>

using MyQtCustom::QCommonUtils;

namespace {

// The decoder library reports progress through a plain int pointer. A
// lock-free atomic int is laid out as an int, so the library's stores land
// in the value the interface thread loads.
int *progressPointer(std::atomic<int> &value)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int) &&
                      alignof(std::atomic<int>) == alignof(int) &&
                      std::atomic<int>::is_always_lock_free,
                  "an atomic int must be laid out as an int");
    return reinterpret_cast<int *>(&value);
}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

GetVideoInfoThread::GetVideoInfoThread(QObject *parent) : QThread(parent) {}

int GetVideoInfoThread::thumbCount(qint64 duration)
{
    const qint64 step = qint64(kSecondsPerThumb) * 1000000;
    if (duration <= 0)
        return 0;
    return int(duration / step + (duration % step ? 1 : 0));
}

bool GetVideoInfoThread::thumbSize(int width, int height, int *thumbWidth, int *thumbHeight)
{
    if (width < 1 || height < 1)
        return false;
    *thumbWidth = 5 * MyQtCustom::UiScale::scaled(30);
    *thumbHeight = int(qint64(height) * *thumbWidth / width);
    return *thumbHeight >= 1;
}

void GetVideoInfoThread::run()
{
    m_infoProgress = 0;
    m_waveProgress = 0;
    m_thumbProgress = 0;
    m_result = -1;
    const bool isVideo = QCommonUtils::CheckfileIsVideo(m_mediaFile);
    const bool isMedia = isVideo || QCommonUtils::CheckfileIsMusic(m_mediaFile);
    // Without a fingerprint every name below would collide, so nothing is made.
    const QString fingerprint = QCommonUtils::CalculateFileMD5_Fast(m_mediaFile);
    if (fingerprint.isEmpty() || !isMedia || m_projectFolder.isEmpty()) {
        qDebug("result= %d", m_result);
        return;
    }
    QDir(m_projectFolder).mkdir(QStringLiteral("project"));
    const QString base = m_projectFolder + QStringLiteral("/project/") + fingerprint;
    const QString work = QCommonUtils::GetMainTempFolder(fingerprint);
    m_thumbName = base + QStringLiteral("_thumb.png");

    // A picture that is there but cannot be read (cut short by a full disk)
    // counts as missing: it goes, and is made again.
    const bool haveThumbnail = PictureFile::isWhole(m_thumbName);
    if (!haveThumbnail)
        QFile::remove(m_thumbName);
    const QString firstFrame = work + QLatin1Char('/') + fingerprint + QStringLiteral(".bmp");
    const bool wantFirstFrame = !work.isEmpty() && !haveThumbnail;
    m_result = VESDKManager::SDKUtils::GetVideoInfo(utf8(m_mediaFile), &m_info,
                                                    wantFirstFrame ? utf8(firstFrame) : "");
    if (wantFirstFrame && QFile::exists(firstFrame))
        makeThumbnail(firstFrame);
    qDebug("result= %d", m_result);
    if (m_result != 0) {
        QCommonUtils::Cleanfolderfiles(work, true, true);
        return;
    }
    m_infoProgress = 10000;

    const QString wavePicture = base + QStringLiteral("_thumb_wav.png");
    if (!PictureFile::isWhole(wavePicture)) {
        QFile::remove(wavePicture);
        if (!work.isEmpty())
            makeWaveform(work + QLatin1Char('/') + fingerprint + QStringLiteral(".wav"),
                         wavePicture);
    }
    m_waveProgress = 10000;

    if (isVideo && m_info.bVideoStream)
        makeThumbStrip(base + QStringLiteral("_thumb"));
    m_thumbProgress = 10000;

    QCommonUtils::Cleanfolderfiles(work, true, true);
}

void GetVideoInfoThread::makeThumbnail(const QString &firstFrame)
{
    const QImage frame(firstFrame);
    if (!frame.isNull() && frame.height() > 0) {
        const QSize size(frame.width() * 60 / frame.height(), 60);
        QString error;
        if (!PictureFile::write(m_thumbName,
                                frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                &error))
            qWarning("%s", error.toUtf8().constData());
    }
    QFile::remove(firstFrame);
}

void GetVideoInfoThread::makeWaveform(const QString &sampleFile, const QString &wavePicture)
{
    if (!QFile::exists(sampleFile)) {
        const int result = VESDKManager::SDKUtils::GetVideoWaveData(
            utf8(m_mediaFile), utf8(sampleFile), progressPointer(m_waveProgress));
        qDebug("result2= %d............", result);
    }
    if (!QFile::exists(sampleFile))
        return;
    // Thirty columns a second of media.
    const qint64 width = m_info.Duration * 30 / 1000000;
    WaveAudioImage image;
    if (width <= INT_MAX && image.loadWaveFile(sampleFile))
        image.drawWaveImage(wavePicture, int(width), 80);
    QFile::remove(sampleFile);
}

void GetVideoInfoThread::makeThumbStrip(const QString &folder)
{
    int thumbWidth = 0;
    int thumbHeight = 0;
    // A video stream without a usable size (an audio-only file under a
    // video name) gets no strip.
    if (!thumbSize(m_info.Width, m_info.Height, &thumbWidth, &thumbHeight))
        return;
    QDir().mkpath(folder);
    VESDKManager::SDKUtils::GetVideoThumblist(utf8(m_mediaFile), utf8(folder),
                                              progressPointer(m_thumbProgress), kSecondsPerThumb,
                                              thumbWidth);
    // The strip's description is what tells its reader the pictures are
    // there: a cut-short one is no description.
    QString error;
    const bool described = WholeFile::writeSettings(
        folder + QStringLiteral("/config"),
        [this, thumbWidth, thumbHeight](QSettings &description) {
            description.setIniCodec("UTF-8");
            description.setValue(QStringLiteral("secondspec"), kSecondsPerThumb);
            description.setValue(QStringLiteral("count"), thumbCount(m_info.Duration));
            description.setValue(QStringLiteral("imgwidth"), thumbWidth);
            description.setValue(QStringLiteral("imgheight"), thumbHeight);
        },
        &error);
    if (!described)
        qWarning("%s", error.toUtf8().constData());
}
