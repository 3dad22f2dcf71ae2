/*
 * Runs one video through hard-subtitle extraction as a chain of steps that can pick up where an
 * earlier run stopped. startConvert looks at which cached results exist and starts the first
 * missing step: frame sampling or OCR. When both are already cached, it writes the output straight
 * away. ffmpegProcess_Finished handles the end of either step: it goes back into startConvert once
 * frames exist, or passes the OCR's SRT to finishWithOcrResult. Every cache path comes from
 * cacheFile, so all runs over the same content share one frames folder and one set of OCR files.
 */
#include "tools/ExtractVideoSubtitleItemData.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "tools/GenVideoSubtitleItemData.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Read at each startConvert to name the output, so a change on the page applies to items started
// after it.
QString g_ExtractLanguage;

ExtractVideoSubtitleItemData::ExtractVideoSubtitleItemData() = default;

QString ExtractVideoSubtitleItemData::cacheFile(const QString &suffix) const
{
    // Keyed by what the file holds, not where it is: another video saved
    // under the same name must not get the old one's frames and text.
    const QString sample = MyQtCustom::QCommonUtils::CalculateFileMD5_Fast(filePath);
    // If the fast content sample is empty, the key falls back to a hash of the path. Otherwise the
    // key is the sample and the file's byte size joined by a dash, so two files with the same
    // sample but different lengths still get different keys.
    const QString key =
        sample.isEmpty() ? MyQtCustom::QCommonUtils::GetStringMD5(filePath)
                         : sample + QLatin1Char('-') + QString::number(QFileInfo(filePath).size());
    // startConvert treats an empty result here as having no usable work folder.
    return MyQtCustom::QCommonUtils::PathInFolder(GetCacheTempFolder(), key + suffix);
}

QString ExtractVideoSubtitleItemData::framesFolder() const
{
    // The folder is named by the bare key, so it lies beside the .srt and .txt cache files of the
    // same key.
    return cacheFile(QString());
}

QString ExtractVideoSubtitleItemData::ocrSrtPath() const
{
    return cacheFile(QStringLiteral(".srt"));
}

QString ExtractVideoSubtitleItemData::ocrTextPath() const
{
    return cacheFile(QStringLiteral(".txt"));
}

void ExtractVideoSubtitleItemData::startConvert()
{
    VoiceData::startConvert();
    outputPath = GenVideoSubtitleItemData::outputPathFor(filePath, g_ExtractLanguage);
    // An existing output ends the item as done without any work; the speech tool fails in the same
    // case.
    if (QFileInfo::exists(outputPath)) {
        state = StateDone;
        emit convertfinished(this);
        return;
    }
    const QString frames = framesFolder();
    if (frames.isEmpty()) {
        failRun(noWorkFolderText());
        return;
    }
    QDir().mkpath(frames);
    // Only the first frame's presence decides whether sampling runs again.
    if (!QFileInfo::exists(frames + QStringLiteral("/frame_0001.png"))) {
        extractFrames(frames, 5);
    } else if (!QFileInfo::exists(ocrSrtPath())) {
        stage = StageOcr;
        aborted = false;
        // The OCR writes both its SRT and its text beside the frames folder. Its end arrives in
        // ffmpegProcess_Finished, told apart from sampling by StageOcr.
        startOcrThread(frames, ocrSrtPath(), 5, ocrTextPath());
    } else {
        stage = StageOcr;
        // With both results cached there is no step to wait for, so no progress ticks start.
        finishWithOcrResult();
        return;
    }
    startProgressTicks();
}

void ExtractVideoSubtitleItemData::m_timer_slots()
{
    // Each tick adds 2. The last tick lifts the value from 9800 to 9802, so the bar never reaches
    // its end before the step reports.
    if (progress <= 9800) {
        progress += 2;
        emit updateProgress(this);
    }
}

void ExtractVideoSubtitleItemData::ffmpegProcess_Finished(int exitCode)
{
    // Success is judged only by which files exist.
    Q_UNUSED(exitCode)
    if (finishIsStopOrIgnored())
        return;
    if (stage == StageOcr) {
        finishWithOcrResult();
        return;
    }
    // Frames exist, so startConvert now finds them and goes on to the OCR with a fresh retry
    // count.
    if (QFileInfo::exists(MyQtCustom::QCommonUtils::PathInFolder(
            framesFolder(), QStringLiteral("frame_0001.png")))) {
        retryCount = 0;
        startConvert();
        return;
    }
    // No frame was written: startConvert samples again, up to kMaximumRetries times.
    if (retryCount < kMaximumRetries) {
        ++retryCount;
        startConvert();
        return;
    }
    state = StateFailed;
    endRun();
}

void ExtractVideoSubtitleItemData::finishWithOcrResult()
{
    QFile source(ocrSrtPath());
    bool written = false;
    QString failure;
    // An output that appeared in the meantime is never overwritten. An unreadable OCR file leaves
    // written false and failure empty.
    if (!QFileInfo::exists(outputPath) && source.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = source.readAll();
        QDir().mkpath(QFileInfo(outputPath).absolutePath());
        // An SRT without any cue text is not written at all, so it ends as "no subtitles" rather
        // than as a write failure.
        written = GenVideoSubtitleItemData::hasSubtitleBlocks(bytes) &&
                  WholeFile::write(outputPath, bytes, &failure);
    }
    if (!failure.isEmpty())
        qWarning("%s", qUtf8Printable(failure));
    else if (!written)
        qDebug("No subtitles from the OCR step: %s -> %s", qUtf8Printable(ocrSrtPath()),
               qUtf8Printable(outputPath));
    finishWithOutput(written, failure);
}
