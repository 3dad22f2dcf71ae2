#include "media/GetVideoInfoThread.h"

#include "common/QCommonUtils.h"
#include "timeline/MediaPictures.h"

#include <QDebug>
#include <QDir>

using MyQtCustom::QCommonUtils;

GetVideoInfoThread::GetVideoInfoThread(QObject *parent) : QThread(parent) {}

void GetVideoInfoThread::run()
{
    m_infoProgress = 0;
    m_waveProgress = 0;
    m_thumbProgress = 0;
    m_result = -1;
    m_pictureFailure.clear();
    m_pictureFailureForRoom = false;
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
    QString workFailure;
    const QString work = QCommonUtils::GetMainTempFolder(fingerprint, &workFailure);
    m_thumbName = base + QStringLiteral("_thumb.png");
    MediaPictures pictures(m_mediaFile, base + QStringLiteral("_thumb"), work, workFailure);

    m_result = pictures.probe(&m_info);
    qDebug("result= %d", m_result);
    if (m_result != 0) {
        QCommonUtils::Cleanfolderfiles(work, true, true);
        return;
    }
    m_infoProgress = 10000;
    pictures.makeWaveform(m_info, &m_waveProgress);
    m_waveProgress = 10000;
    if (isVideo && m_info.bVideoStream)
        pictures.makeStrip(m_info, &m_thumbProgress);
    m_thumbProgress = 10000;
    QCommonUtils::Cleanfolderfiles(work, true, true);

    m_pictureFailure = pictures.failure();
    m_pictureFailureForRoom = pictures.failedForRoom();
    // The clip's items make what is missing again only once there is more
    // room than now, and never what failed for another reason (a stream
    // that cannot be decoded): the same try would fail the same way.
    MediaPictures::endAttempt(
        pictures, !m_pictureFailure.isEmpty() || pictures.missing(m_info, isVideo) != 0,
        {m_projectFolder + QStringLiteral("/project"), QCommonUtils::GetMainTempFolder(QString())},
        false);
}
