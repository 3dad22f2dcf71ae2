/*
 * Drives one speech-to-text job as a chain of steps that can resume. startConvert checks the
 * output and the input, probes the output location on a new run, and then calls startNextStep.
 * startNextStep launches the first step whose result file is missing: audio, recognition or
 * translation. Each step's end arrives in ffmpegProcess_Finished by stage, which either goes back
 * into startConvert for the next step or checks and writes the final SRT through runFileWork, away
 * from the window's thread. The WAV, SRT and JSON work files are removed only after the output has
 * been written.
 */
#include "tools/GenVideoSubtitleItemData.h"

#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "common/StepFailure.h"
#include "common/TargetLanguages.h"
#include "common/WholeFile.h"
#include "tools/ToolsBaseWidget.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Read through the virtual targetLanguage each time a step is chosen, not stored per item.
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
    // Every ".<last suffix>" in the name is removed, case-sensitively. For example, "talk.mp4"
    // gives "talk" and "x.mp4.cut.mp4" gives "x.cut". A name with no dot comes back unchanged.
    base.remove(QLatin1Char('.') + fileName.mid(dot + 1), Qt::CaseSensitive);
    return base;
}

QString GenVideoSubtitleItemData::outputFolderFor(const QString &inputPath)
{
    // An output type of 1 selects the fixed folder; any other value writes beside the input.
    return ToolsBaseWidget::s_outputType == 1 ? ToolsBaseWidget::s_outFolder
                                              : QFileInfo(inputPath).absolutePath();
}

QString GenVideoSubtitleItemData::outputPathFor(const QString &inputPath,
                                                const QString &languageCode)
{
    const QString base = baseNameOf(QFileInfo(inputPath).fileName());
    const QString folder = outputFolderFor(inputPath);
    // For example, "/videos/talk.mp4" gives "/videos/talk.srt" when the code is empty, and
    // "/videos/talk.fr.srt" when the code is "fr".
    if (languageCode.isEmpty())
        return folder + QLatin1Char('/') + base + QStringLiteral(".srt");
    return folder + QLatin1Char('/') + base + QLatin1Char('.') + languageCode +
           QStringLiteral(".srt");
}

bool GenVideoSubtitleItemData::hasSubtitleBlocks(const QByteArray &srt)
{
    const SrtDocument document = SrtFormat::parse(srt);
    // One cue with non-empty text is enough; cues whose text is empty do not count.
    return std::any_of(document.cues.cbegin(), document.cues.cend(),
                       [](const SrtCue &cue) { return !cue.text.isEmpty(); });
}

QString GenVideoSubtitleItemData::outputProblem(const QString &path)
{
    // Tried the way the output is written, beside it: the output's own name
    // stays free, also for another row of the same file that looks meanwhile.
    WholeFile probe(path);
    if (probe.open()) {
        probe.cancel();
        return QString();
    }
    qWarning("Cannot make the output %s: %s", qUtf8Printable(path),
             qUtf8Printable(probe.errorString()));
    return probe.errorString();
}

QString GenVideoSubtitleItemData::writeTranslation(const QString &jsonPath,
                                                   const QString &outputPath,
                                                   const QStringList &doneWith)
{
    QByteArray srt;
    QString reason;
    QString failure;
    if (!readJsonAsSrt(jsonPath, 0, &srt))
        failure = tr("The helper program's translation cannot be read");
    else if (!writeResultFile(outputPath, srt, &reason))
        failure =
            tr("The translated subtitles cannot be written to %1: %2").arg(outputPath, reason);
    // On failure the work files are kept, so a later attempt can still use them.
    if (!failure.isEmpty()) {
        qDebug("Convert json to srt failed: %s -> %s", qUtf8Printable(jsonPath),
               qUtf8Printable(outputPath));
        return failure;
    }
    // Removal happens only after the output is written, and failed removals are ignored.
    for (const QString &path : doneWith)
        QFile::remove(path);
    return QString();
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
    // Steps and retries of a run go on with its files; a new run has none yet.
    const bool newRun = state != StateRunning;
    // A fresh run clears the work files so that no earlier attempt's WAV or SRT is taken as its
    // result. Calls made while a run is going on keep them, which is how the steps move forward.
    if (newRun)
        removeFilesUnder(workFileStem());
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
    // An empty work path means there is no work folder to put the steps' results in.
    if (wavPath().isEmpty()) {
        failRun(noWorkFolderText());
        return;
    }
    // Only a new run makes the output folder and probes it in the background before the first
    // step. Later calls go straight to the next step.
    if (newRun) {
        prepareStep(
            [output = outputPath] {
                QDir().mkpath(QFileInfo(output).absolutePath());
                return outputProblem(output);
            },
            [this] { startNextStep(); });
        return;
    }
    startNextStep();
}

void GenVideoSubtitleItemData::startNextStep()
{
    const QString code = targetLanguage();
    // The order of checks is the order of the steps: each one needs the result of the one before
    // it.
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
    // stage tells which step just ended. The exit code is ignored, and success is judged by the
    // result files.
    switch (stage) {
    case StageAudio:
        if (!QFileInfo::exists(wavPath())) {
            retryStepOrFail(lastStepError());
            return;
        }
        // The WAV now exists, so startConvert, still running, skips cleanup and the probe and
        // starts recognition.
        retryCount = 0;
        startConvert();
        return;
    case StageRecognition:
        // The recognised subtitles can be long: they are read away from the window.
        runFileWork(
            [srt = srtPath()] {
                QFile file(srt);
                const bool usable =
                    file.open(QIODevice::ReadOnly) && hasSubtitleBlocks(file.readAll());
                return usable ? QString() : QStringLiteral("unusable");
            },
            [this](const QString &problem) {
                // A stop that happens during the background read drops its result.
                if (!finishIsStopOrIgnored())
                    recognitionChecked(problem.isEmpty());
            });
        return;
    case StageTranslation: {
        // A missing JSON goes through helperGaveNothing, which decides between failing and
        // retrying.
        if (!QFileInfo::exists(jsonPath())) {
            helperGaveNothing(tr("The helper program wrote no translation"));
            return;
        }
        if (QFileInfo::exists(outputPath)) {
            qDebug("Convert json to srt failed: %s -> %s", qUtf8Printable(jsonPath()),
                   qUtf8Printable(outputPath));
            failRun(tr("Output file exists"));
            return;
        }
        runFileWork(
            [json = jsonPath(), output = outputPath,
             doneWith = QStringList{wavPath(), srtPath(), jsonPath()}] {
                return writeTranslation(json, output, doneWith);
            },
            [this](const QString &failure) { finishWithOutput(failure.isEmpty(), failure); });
        return;
    }
    default:
        // Any other stage ending here fails the run.
        state = StateFailed;
        endRun();
        return;
    }
}

QString GenVideoSubtitleItemData::helperFailure() const
{
    // The row's text combines the step's error with the name of the target language.
    return StepFailure::helperFailureText(lastStepError(),
                                          TargetLanguages::nameOf(targetLanguage()));
}

void GenVideoSubtitleItemData::helperGaveNothing(const QString &cleanEndReason)
{
    // A permanent error fails at once. Otherwise a retry is tried, with the caller's reason used
    // only when the helper ended cleanly.
    if (lastStepPermanent()) {
        failRun(helperFailure());
        return;
    }
    retryOrFail(lastStepClean() ? cleanEndReason : helperFailure());
}

void GenVideoSubtitleItemData::recognitionChecked(bool usable)
{
    if (!usable) {
        // An empty or unreadable recognition is no result at all.
        if (QFileInfo::exists(srtPath()))
            qWarning("The recognition result %s holds no subtitles", qUtf8Printable(srtPath()));
        // The useless SRT is removed so that the next attempt runs recognition again instead of
        // finding the file present.
        QFile::remove(srtPath());
        helperGaveNothing(tr("The speech recognition gave no subtitles"));
        return;
    }
    // With a language chosen, startConvert now finds the SRT and starts the translation.
    if (!targetLanguage().isEmpty()) {
        retryCount = 0;
        startConvert();
        return;
    }
    finishWithRecognition();
}

void GenVideoSubtitleItemData::finishWithRecognition()
{
    // Never over another file: one that appeared meanwhile stays as it is.
    if (QFileInfo::exists(outputPath)) {
        qDebug("Copy failed: %s -> %s", qUtf8Printable(srtPath()), qUtf8Printable(outputPath));
        failRun(tr("Output file exists"));
        return;
    }
    // Copies are captured because the worker runs apart from the item.
    const QString source = srtPath();
    const QString output = outputPath;
    const QStringList doneWith{wavPath(), srtPath(), jsonPath()};
    runFileWork(
        [source, output, doneWith] {
            QDir().mkpath(QFileInfo(output).absolutePath());
            // The result was read as usable before; it can only have gone since.
            QFile file(source);
            // A file that cannot be opened counts as empty and fails as "no subtitles".
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (!hasSubtitleBlocks(bytes))
                return tr("The speech recognition gave no subtitles");
            QString reason;
            if (!writeResultFile(output, bytes, &reason))
                return tr("The subtitle file cannot be written to %1: %2").arg(output, reason);
            // The work files go only after the output exists, so a failed write can be followed by
            // a retry from the same results.
            for (const QString &path : doneWith)
                QFile::remove(path);
            return QString();
        },
        [this, source](const QString &failure) {
            if (!failure.isEmpty())
                qDebug("Copy failed: %s -> %s", qUtf8Printable(source), qUtf8Printable(outputPath));
            finishWithOutput(failure.isEmpty(), failure);
        });
}
