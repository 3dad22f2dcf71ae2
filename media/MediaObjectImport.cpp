// Importing a media file: the question, the file dialog, the probe on its own
// thread behind the loading dialog, the new media item on the video row, and
// the offers of a subtitle file beside the media or of speech recognition.

#include "media/MediaObject.h"

#include "app/services/MainWindowServices.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CMediaManagerInterface.h"
#include "media/GetVideoInfoThread.h"
#include "media/LoadingMedia2ProgressWidget.h"
#include "timeline/MediaPictures.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/MyQMessageBox.h"
#include "widgets/MySelectQMessageBox.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>

using MyQtCustom::QCommonUtils;

void MediaObject::importMedia(const QString &path)
{
    // One import at a time: a second one must not touch the running probe.
    if (m_videoInfoThread)
        return;
    const QString question =
        VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem()
            ? tr("The current project already has video/audio. If you import the video/audio "
                 "again, the video/audio of the project will be overwritten.")
            : QString();
    const QString file = chooseImportFile(
        path, question, tr("Select Video File"),
        tr("Media (*.mp4 *.mkv *.mov *.webm *.avi *.rmvb *.mpeg *.mpg *.m4v *.3g2 *.3gp *.rm "
           "*.wmv *.flac *.m4a *.mka *.mp2 *.mp3 *.ogg *.wav *.wma *.aac *.ac3 *.amr)"));
    if (file.isEmpty())
        return;
    startMediaProbe(file);
}

void MediaObject::startMediaProbe(const QString &path)
{
    if (m_videoInfoThread ||
        (!QCommonUtils::CheckfileIsVideo(path) && !QCommonUtils::CheckfileIsMusic(path)))
        return;
    stopPlayer();
    MainWindowServices *services = MainWindowServices::instance();
    m_videoInfoThread = new GetVideoInfoThread;
    connect(m_videoInfoThread, SIGNAL(finished()), this, SLOT(getVideoInfoThread_Finished()));
    m_videoInfoThread->m_projectFolder = services ? services->projectFolder() : QString();
    m_videoInfoThread->m_mediaFile = QFileInfo(path).absoluteFilePath();
    m_videoInfoThread->start(QThread::InheritPriority);

    if (!m_timer) {
        m_timer = new QTimer;
        connect(m_timer, SIGNAL(timeout()), this, SLOT(m_timer_slots()));
        m_timer->start(100);
    }
    if (!m_exportProgress) {
        m_exportProgress = new LoadingMedia2ProgressWidget(g_DialogParent);
        runProgressDialog(m_exportProgress);
    }
}

void MediaObject::m_timer_slots()
{
    int value = 0;
    if (m_videoInfoThread) {
        for (const std::atomic<int> *stage :
             {&m_videoInfoThread->m_infoProgress, &m_videoInfoThread->m_waveProgress,
              &m_videoInfoThread->m_thumbProgress})
            value += stage->load() * 3333 / 10000;
    }
    if (m_exportProgress) {
        m_exportProgress->progressBar()->setRange(0, 10000);
        m_exportProgress->progressBar()->setValue(value);
    }
}

void MediaObject::endMediaProbe()
{
    if (m_timer) {
        m_timer->stop();
        disconnect(m_timer, SIGNAL(timeout()), this, SLOT(m_timer_slots()));
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_videoInfoThread) {
        disconnect(m_videoInfoThread, SIGNAL(finished()), this,
                   SLOT(getVideoInfoThread_Finished()));
        m_videoInfoThread->deleteLater();
        m_videoInfoThread = nullptr;
    }
    closeProgressDialog();
}

void MediaObject::getVideoInfoThread_Finished()
{
    GetVideoInfoThread *thread = m_videoInfoThread;
    if (!thread)
        return;
    stopPlayer();
    const QString mediaPath = thread->m_mediaFile;
    MyUtilsDecoder::VACoderINFO info = thread->m_info;
    const QString thumbName = thread->m_thumbName;
    const QString pictureFailure = thread->m_pictureFailure;
    const bool pictureFailureForRoom = thread->m_pictureFailureForRoom;
    const bool probed = thread->m_result == 0;
    endMediaProbe();

    // A file the decoder cannot read leaves the project's media as it was.
    if (!probed) {
        information(QString(),
                    tr("The file %1 cannot be read as video or audio, so it was not "
                       "imported.")
                        .arg(MyQMessageBox::escapeOutsideText(QFileInfo(mediaPath).fileName())));
        return;
    }

    m_videoWidth = info.Width >= 2 ? info.Width : 1920;
    m_videoHeight = info.Height >= 2 ? info.Height : 1080;
    MainWindowServices *services = MainWindowServices::instance();
    TimeLineWidget *timeline = services ? services->timeline() : nullptr;
    if (timeline && info.Duration > 1000000)
        timeline->setTimelineLength(info.Duration);

    // The media row takes the type of what it shows: after a sound-only media
    // it is a sound row, and the next import must still find it.
    TrackLine *line = timeline ? timeline->GetTrackLine4Type(1) : nullptr;
    if (!line && timeline)
        line = timeline->GetTrackLine4Type(2);
    const auto notAdded = [this, &mediaPath] {
        information(QString(),
                    tr("The file %1 could not be added to the timeline.")
                        .arg(MyQMessageBox::escapeOutsideText(QFileInfo(mediaPath).fileName())));
    };
    if (!line) {
        qDebug("ERROR: timeLineWidget -> GetTrackLine4Type(TracklType_Normal) return NULL");
        notAdded();
        return;
    }
    // The new item comes first: the row is emptied only once it exists.
    if (!line->replaceWithMedia(mediaPath, &info, thumbName)) {
        qDebug("ERROR: _tmp_trackline -> SDKTracklist -> AddVideoItem return NULL");
        notAdded();
        return;
    }
    VESDKManager::CLibassConvert_Interface::GetInstance()->SetFontsDir(
        (g_AppDirPath + QStringLiteral("/fonts")).toUtf8().toStdString());
    pausePlayer();
    // The clip is in, but drawn without the pictures that could not be
    // written: the user hears why, and after a full disk that it mends
    // itself.
    if (!pictureFailure.isEmpty())
        information(QString(), MediaPictures::failureMessage(mediaPath, pictureFailure,
                                                             pictureFailureForRoom));
    // Both offers fill the subtitle row, which may be taken meanwhile.
    if (refuseWhileRowIsFilled())
        return;
    if (!offerSubtitleFile(mediaPath))
        offerSubtitleAI(mediaPath);
}

QStringList MediaObject::subtitleFilesBeside(const QString &mediaPath)
{
    const QFileInfo media(mediaPath);
    // "base.srt" and "base.<anything>.srt", never "base2.srt". The names are
    // compared as written (ignoring case): "[", "?" and "*" in them are no
    // patterns.
    const QString base = media.completeBaseName();
    const QDir folder(media.absolutePath());
    const QStringList candidates = folder.entryList(
        {QStringLiteral("*.srt"), QStringLiteral("*.vtt")},
        QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QString &name : candidates) {
        const QString head = name.left(name.size() - 4); // without ".srt" or ".vtt"
        if (head.compare(base, Qt::CaseInsensitive) == 0 ||
            head.startsWith(base + QLatin1Char('.'), Qt::CaseInsensitive))
            paths << folder.absoluteFilePath(name);
    }
    return paths;
}

bool MediaObject::offerSubtitleFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    const QStringList files = subtitleFilesBeside(path);
    if (files.isEmpty())
        return false;
    const RowClaim claim(this, RowFill::Import);
    if (!claim.isHeld())
        return false;
    QStringList names;
    QList<QVariant> values;
    for (const QString &file : files) {
        names << QFileInfo(file).fileName();
        values << file;
    }
    const QVariant chosen = MySelectQMessageBox::SelectInfo(
        tr("The current video file had the subtitle file. Do you want to import it?"), names,
        values, tr("Import"), tr("No"));
    if (chosen.isNull() || !chosen.isValid())
        return false;
    readSubtitleFile(chosen.toString(), claim, true);
    return true;
}
