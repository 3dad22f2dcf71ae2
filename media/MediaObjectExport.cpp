// Exporting the timeline as an MP4 video with the subtitles drawn in: the
// options from the main media, the file choice, and the engine's export
// behind the progress dialog until its finished message.

#include "media/MediaObject.h"

#include "app/project/ProjectConfig.h"
#include "app/services/MainWindowServices.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "engine/CConvertInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CVideoItemInterface.h"
#include "media/LoadingMedia2ProgressWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/MyQMessageBox.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using MyQtCustom::QCommonUtils;

namespace {

// The file a path names once links are followed; a file not made yet is
// found through its folder.
QString resolvedPath(const QString &path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(file.absoluteFilePath())
                            : folder + QLatin1Char('/') + file.fileName();
}

QString shownPath(const QString &path)
{
    return MyQMessageBox::escapeOutsideText(QDir::toNativeSeparators(path));
}

} // namespace

bool MediaObject::isProjectFile(const QString &path) const
{
    const QString target = resolvedPath(path);
    const auto isTarget = [&target](const QString &file) {
        return !file.isEmpty() && resolvedPath(file) == target;
    };
    if (std::list<VESDKManager::CItemlistInterface *> *lists =
            VESDKManager::CMediaManagerInterface::getInstance()->getTimeLineList()) {
        for (VESDKManager::CItemlistInterface *list : *lists) {
            for (VESDKManager::CItemBaseInterface *item : *list->getItemList()) {
                if (isTarget(QString::fromStdString(item->getFileName())))
                    return true;
            }
        }
    }
    MainWindowServices *services = MainWindowServices::instance();
    if (!services)
        return false;
    if (TimeLineWidget *timeline = services->timeline()) {
        // Items of a large row that its loader has not placed yet.
        for (const TrackLine *line : qAsConst(timeline->trackLines)) {
            for (const QString &json : line->pendingItemJsons()) {
                if (isTarget(ProjectConfig::itemMediaFile(json)))
                    return true;
            }
        }
    }
    // The project's own files: its description and its "project" folder.
    const QString folder = services->projectFolder();
    if (folder.isEmpty())
        return false;
    if (target.startsWith(resolvedPath(folder + QStringLiteral("/project")) + QLatin1Char('/')))
        return true;
    ProjectConfig *project = services->project();
    return project && isTarget(project->descriptionFile());
}

bool MediaObject::refuseProjectFile(const QString &path)
{
    if (!isProjectFile(path))
        return false;
    information(QString(), tr("%1 is one of this project's own files. Exporting onto it would "
                              "destroy it; please choose another file.")
                               .arg(shownPath(path)));
    return true;
}

void MediaObject::tellExportFailure(const QString &reason)
{
    MyQMessageBox::information(QString(), tr("conversion error.") + QStringLiteral("<br>") + reason,
                               tr("Yes"), QString(), QPixmap());
}

QString MediaObject::refusalText(int refusal)
{
    switch (refusal) {
    case VESDKManager::kRefusedBusy:
        return tr("Another export is still running.");
    case VESDKManager::kRefusedPreviewPlaying:
        return tr("The preview is still playing.");
    case VESDKManager::kRefusedNoCodecLibrary:
        return tr("The program's codec library could not be loaded.");
    case VESDKManager::kRefusedEncoder: {
        const QString reason =
            QString::fromStdString(VESDKManager::CConvertInterface::getInstance()->lastFailure());
        if (reason.isEmpty())
            return tr("The video encoder could not start; the log file tells why.");
        return tr("The video encoder could not start: %1")
            .arg(MyQMessageBox::escapeOutsideText(reason));
    }
    default:
        return tr("The project's picture and sound settings cannot be encoded.");
    }
}

void MediaObject::dropExportTemporary()
{
    // Removed while still held, so that no sweep meets it half gone.
    if (!m_exportTemporary.isEmpty())
        QFile::remove(m_exportTemporary);
    m_exportTemporary.clear();
    if (m_exportHandle >= 0)
        ::close(m_exportHandle);
    m_exportHandle = -1;
}

bool MediaObject::finishExportFile(int outcome)
{
    if (outcome != VESDKManager::kConvertSucceeded) {
        // The engine removes what it wrote; the name it wrote to goes too.
        dropExportTemporary();
        const QString reason =
            QString::fromStdString(VESDKManager::CConvertInterface::getInstance()->lastFailure());
        if (outcome == VESDKManager::kConvertStopped)
            information(QString(), tr("The export was cancelled."));
        else if (reason.isEmpty())
            tellExportFailure(tr("Writing the video failed; the log file tells why. No file was "
                                 "replaced."));
        else
            tellExportFailure(tr("Writing the video failed: %1. No file was replaced.")
                                  .arg(MyQMessageBox::escapeOutsideText(reason)));
        return false;
    }
    const QString temporary = m_exportTemporary;
    if (temporary.isEmpty())
        return true;
    const QString target = m_exportTarget;
    // A replaced file keeps its permissions.
    if (QFileInfo::exists(target))
        QFile::setPermissions(temporary, QFile::permissions(target));
    // rename(2) puts the new file in the old one's place in one step; the
    // file is let go only once it has its name.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        dropExportTemporary();
        tellExportFailure(
            tr("The video could not be put in place as %1: %2")
                .arg(shownPath(m_exportFile), MyQMessageBox::escapeOutsideText(reason)));
        return false;
    }
    m_exportTemporary.clear();
    dropExportTemporary();
    return true;
}

void MediaObject::fillConvertOpts(const MyUtilsDecoder::VACoderINFO *info,
                                  VESDKManager::ConvertOpts *options)
{
    *options = VESDKManager::ConvertOpts();
    options->FormatName = "mp4";
    options->VideoCodec = "libx264";
    options->VideoBitRate = 256000;
    options->FrameRateDen = 1;
    options->FrameRateNum = 10;
    options->Width = 1920;
    options->Height = 1080;
    options->AudioCodec = "aac";
    options->AudioBitRate = 32000;
    options->SampleRate = 48000;
    options->Channels = 2;
    options->BitsPerSample = 16;
    if (!info)
        return;
    if (info->bVideoStream == 1) {
        options->VideoBitRate =
            int(std::min<int64_t>(std::max<int64_t>(info->VideoBitRate, 256000), INT32_MAX));
        options->Reserved3 = 0;
        // A probe without a frame rate would give no frame timing at all.
        const bool rateKnown = info->FrameRateNum > 0 && info->FrameRateDen > 0;
        options->FrameRateNum = rateKnown ? info->FrameRateNum : 25;
        options->FrameRateDen = rateKnown ? info->FrameRateDen : 1;
        options->Width = std::max(1, info->Width);
        options->Height = std::max(1, info->Height);
    }
    if (info->bAudioStream == 1) {
        options->AudioBitRate =
            int(std::min<int64_t>(std::max<int64_t>(info->AudioBitRate, 32000), INT32_MAX));
        options->Reserved6 = 0;
        options->SampleRate = std::max(info->SampleRate, 22050);
        options->Channels = 2;
        options->BitsPerSample = 16;
    }
    options->AudioDisable = info->bAudioStream == 0 ? 1 : 0;
}

void MediaObject::exportVideo()
{
    // An export (or an import) is already showing its progress.
    if (m_exportProgress)
        return;
    VESDKManager::ConvertOpts options;
    VESDKManager::CVideoItemInterface *mainItem =
        VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem();
    QString base;
    if (mainItem) {
        fillConvertOpts(mainItem->getMediaInfo(), &options);
        // Beside the media, named after it without its extension.
        const QString media = QString::fromStdString(mainItem->getFileName());
        const QFileInfo file(media);
        const int dot = file.fileName().lastIndexOf(QLatin1Char('.'));
        base = dot < 0 ? media : file.path() + QLatin1Char('/') + file.fileName().left(dot);
    } else {
        fillConvertOpts(nullptr, &options);
        QString folder = exportFolder();
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        base = folder + QLatin1Char('/') + projectName();
    }
    const QString chosen = QFileDialog::getSaveFileName(
        nullptr, tr("Save file"), proposeFileName(base, QStringLiteral(".mp4")),
        tr("Video (*.mp4)"));
    if (chosen.isEmpty())
        return;
    // The encoder empties its output first: the project's media would be gone.
    if (refuseProjectFile(chosen))
        return;
    m_exportFile = chosen;
    if (!mainItem)
        QCommonUtils::SetUserUsedPath(QStringLiteral("lastexportfolder"),
                                      chosen.left(chosen.lastIndexOf(QLatin1Char('/')) + 1));

    // The video is written beside its target and takes its place only when
    // complete, so a failed or cancelled export leaves a file the user agreed
    // to replace as it was.
    m_exportTarget = resolvedPath(chosen);
    // Named with the program's mark and held while the export runs: what an
    // export killed part way leaves, the next write into the folder clears.
    QString failure;
    m_exportHandle = WholeFile::makeHeldTemporary(m_exportTarget, &m_exportTemporary, &failure);
    if (m_exportHandle < 0) {
        m_exportTemporary.clear();
        tellExportFailure(tr("%1 cannot be written: %2")
                              .arg(shownPath(chosen), MyQMessageBox::escapeOutsideText(failure)));
        return;
    }
    options.OutFileName = m_exportTemporary.toUtf8().toStdString();
    stopPlayer();
    VESDKManager::CConvertInterface *converter = VESDKManager::CConvertInterface::getInstance();
    converter->Stop();
    // The worker reports from its first frame on, so the callback comes first.
    converter->setMsgCallBack(SDKMsgCallBack);
    if (converter->convert(&options) < 0) {
        qDebug("Convert error");
        dropExportTemporary();
        tellExportFailure(refusalText(converter->lastRefusal()));
        return;
    }
    m_exportStarted = true;
    m_exportProgress = new LoadingMedia2ProgressWidget(g_DialogParent);
    m_exportProgress->setCancelable(true);
    connect(m_exportProgress, &LoadingMedia2ProgressWidget::cancelRequested, this,
            [converter] { converter->Stop(); });
    runProgressDialog(m_exportProgress);
}
