#include "tools/GenVideoSubtitleItemData.h"

#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "common/StepFailure.h"
#include "common/TargetLanguages.h"
#include "tools/ToolsBaseWidget.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

QString g_GenVideoLanguage;

GenVideoSubtitleItemData::GenVideoSubtitleItemData() = default;

QString GenVideoSubtitleItemData::targetLanguage() const
{
    return g_GenVideoLanguage;
}

QString GenVideoSubtitleItemData::baseNameOf(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return fileName;
    QString base = fileName;
    base.remove(QLatin1Char('.') + fileName.mid(dot + 1), Qt::CaseSensitive);
    return base;
}

QString GenVideoSubtitleItemData::outputFolderFor(const QString &inputPath)
{
    QString folder = ToolsBaseWidget::s_outputType == 1 ? ToolsBaseWidget::s_outFolder
                                                        : QFileInfo(inputPath).absolutePath();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

QString GenVideoSubtitleItemData::outputPathFor(const QString &inputPath,
                                                const QString &languageCode)
{
    const QString base = baseNameOf(QFileInfo(inputPath).fileName());
    const QString folder = outputFolderFor(inputPath);
    if (languageCode.isEmpty())
        return folder + QLatin1Char('/') + base + QStringLiteral(".srt");
    return folder + QLatin1Char('/') + base + QLatin1Char('.') + languageCode +
           QStringLiteral(".srt");
}

bool GenVideoSubtitleItemData::hasSubtitleBlocks(const QByteArray &srt)
{
    const SrtDocument document = SrtFormat::parse(srt);
    return std::any_of(document.cues.cbegin(), document.cues.cend(),
                       [](const SrtCue &cue) { return !cue.text.isEmpty(); });
}

QString GenVideoSubtitleItemData::wavPath() const
{
    return workFile(QStringLiteral(".wav"));
}

QString GenVideoSubtitleItemData::srtPath() const
{
    return workFile(QStringLiteral(".srt"));
}

QString GenVideoSubtitleItemData::jsonPath() const
{
    return workFile(QStringLiteral(".json"));
}

void GenVideoSubtitleItemData::startConvert()
{
    VoiceData::startConvert();
    const QString code = targetLanguage();
    outputPath = outputPathFor(filePath, code);

    // An output that is there already is not ours: the item says so instead
    // of claiming subtitles it never made.
    if (QFileInfo::exists(outputPath)) {
        failRun(tr("Output file exists"));
        return;
    }
    // What the probe found out needs no program run to fail on.
    const QString problem = inputProblem(true);
    if (!problem.isEmpty()) {
        failRun(problem);
        return;
    }
    if (wavPath().isEmpty()) {
        failRun(noWorkFolderText());
        return;
    }

    if (!QFileInfo::exists(wavPath())) {
        extractAudio(wavPath());
    } else if (!QFileInfo::exists(srtPath())) {
        runSpeechRecognition(wavPath(), srtPath());
    } else if (!code.isEmpty()) {
        runTranslate(srtPath(), code, jsonPath());
    } else {
        // Both results are there from an earlier run and no translation is
        // wanted: the recognised text is the output.
        stage = StageRecognition;
        finishWithRecognition();
        return;
    }
    startProgressTicks();
}

void GenVideoSubtitleItemData::ffmpegProcess_Finished(int exitCode)
{
    Q_UNUSED(exitCode)
    if (finishIsStopOrIgnored())
        return;
    switch (stage) {
    case StageAudio:
        if (!QFileInfo::exists(wavPath())) {
            retryOrFail(lastStepError());
            return;
        }
        retryCount = 0;
        startConvert();
        return;
    case StageRecognition: {
        QFile srt(srtPath());
        const bool usable = srt.open(QIODevice::ReadOnly) && hasSubtitleBlocks(srt.readAll());
        srt.close();
        if (!usable) {
            // An empty or unreadable recognition is no result at all.
            if (srt.exists())
                qWarning("The recognition result %s holds no subtitles", qUtf8Printable(srtPath()));
            QFile::remove(srtPath());
            if (lastStepPermanent()) {
                failRun(helperFailure());
                return;
            }
            retryOrFail(lastStepClean() ? tr("The speech recognition gave no subtitles")
                                        : helperFailure());
            return;
        }
        if (!targetLanguage().isEmpty()) {
            retryCount = 0;
            startConvert();
            return;
        }
        finishWithRecognition();
        return;
    }
    case StageTranslation: {
        if (!QFileInfo::exists(jsonPath())) {
            if (lastStepPermanent()) {
                failRun(helperFailure());
                return;
            }
            retryOrFail(lastStepClean() ? tr("The helper program wrote no translation")
                                        : helperFailure());
            return;
        }
        if (QFileInfo::exists(outputPath)) {
            qDebug("Convert json to srt failed: %s -> %s", qUtf8Printable(jsonPath()),
                   qUtf8Printable(outputPath));
            failReason = tr("Output file exists");
            state = StateFailed;
            cleanUp();
            return;
        }
        QByteArray srt;
        if (!readJsonAsSrt(jsonPath(), 0, &srt)) {
            finishWriting(false, tr("The translated subtitles cannot be written"));
            return;
        }
        writeResultInBackground(outputPath, srt, [this](bool written) {
            finishWriting(written, tr("The translated subtitles cannot be written"));
        });
        return;
    }
    default:
        state = StateFailed;
        cleanUp();
        return;
    }
}

QString GenVideoSubtitleItemData::helperFailure() const
{
    return StepFailure::helperFailureText(lastStepError(),
                                          TargetLanguages::nameOf(targetLanguage()));
}

void GenVideoSubtitleItemData::retryOrFail(const QString &reason)
{
    if (retryCount < kMaximumRetries) {
        ++retryCount;
        startConvert();
        return;
    }
    failReason = reason.isEmpty() ? noResultText() : reason;
    state = StateFailed;
    cleanUp();
}

void GenVideoSubtitleItemData::finishWithRecognition()
{
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    QFile source(srtPath());
    // Never over another file: one that appeared meanwhile stays as it is.
    if (QFileInfo::exists(outputPath) || !source.open(QIODevice::ReadOnly)) {
        qDebug("Copy failed: %s -> %s", qUtf8Printable(srtPath()), qUtf8Printable(outputPath));
        failReason = QFileInfo::exists(outputPath) ? tr("Output file exists")
                                                   : tr("The subtitle file cannot be written");
        state = StateFailed;
        cleanUp();
        return;
    }
    const QByteArray bytes = source.readAll();
    if (!hasSubtitleBlocks(bytes)) {
        finishWriting(false, tr("The subtitle file cannot be written"));
        return;
    }
    writeResultInBackground(outputPath, bytes, [this](bool written) {
        finishWriting(written, tr("The subtitle file cannot be written"));
    });
}

void GenVideoSubtitleItemData::finishWriting(bool written, const QString &failure)
{
    if (written && QFileInfo::exists(outputPath)) {
        progress = 10000;
        state = StateDone;
    } else {
        qDebug("Writing the output failed: %s", qUtf8Printable(outputPath));
        failReason = failure;
        state = StateFailed;
    }
    cleanUp();
}

void GenVideoSubtitleItemData::cleanUp()
{
    for (const QString &path : {wavPath(), srtPath(), jsonPath()})
        if (QFileInfo::exists(path))
            QFile::remove(path);
    retryCount = 0;
    progress = 0;
    emit convertfinished(this);
}
