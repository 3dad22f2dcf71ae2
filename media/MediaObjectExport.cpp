// Exporting the timeline as an MP4 video with the subtitles drawn in: the
// options from the main media, the file choice, and the engine's export
// behind the progress dialog until its finished message.

#include "media/MediaObject.h"

#include "app/services/MainWindowServices.h"
#include "common/QCommonUtils.h"
#include "engine/CConvertInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CVideoItemInterface.h"
#include "media/LoadingMedia2ProgressWidget.h"
#include "widgets/MyQMessageBox.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

using MyQtCustom::QCommonUtils;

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
    m_exportFile = chosen;
    if (!mainItem)
        QCommonUtils::SetUserUsedPath(QStringLiteral("lastexportfolder"),
                                      chosen.left(chosen.lastIndexOf(QLatin1Char('/')) + 1));

    options.OutFileName = m_exportFile.toUtf8().toStdString();
    stopPlayer();
    VESDKManager::CConvertInterface *converter = VESDKManager::CConvertInterface::getInstance();
    converter->Stop();
    // The worker reports from its first frame on, so the callback comes first.
    converter->setMsgCallBack(SDKMsgCallBack);
    if (converter->convert(&options) < 0) {
        qDebug("Convert error");
        MyQMessageBox::information(QString(), tr("conversion error."), tr("Yes"), QString(),
                                   QPixmap());
        return;
    }
    m_exportStarted = true;
    m_exportProgress = new LoadingMedia2ProgressWidget(g_DialogParent);
    m_exportProgress->setCancelable(true);
    connect(m_exportProgress, &LoadingMedia2ProgressWidget::cancelRequested, this,
            [converter] { converter->Stop(); });
    runProgressDialog(m_exportProgress);
}
