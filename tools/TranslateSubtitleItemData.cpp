/*
 * Runs one subtitle file through translation. startConvert settles the output name and ends early
 * when that file already exists; otherwise a preparation step checks the SRT and copies it into
 * the item's work folder, and only then is the helper started on that copy with
 * g_TranslateLanguage. When the helper ends, ffmpegProcess_Finished judges the run only by whether
 * the JSON result exists. It then fails, retries, or has the JSON written out as the final SRT.
 * The language is read from the shared global at each use, so the page's choice reaches items that
 * have not started yet.
 */
#include "tools/TranslateSubtitleItemData.h"

#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "common/StepFailure.h"
#include "common/TargetLanguages.h"
#include "tools/GenVideoSubtitleItemData.h"

#include <QFileInfo>

#include <algorithm>

// The default target until the page sets another; startConvert and the helper launch read it at
// the moment they run.
QString g_TranslateLanguage = QStringLiteral("zh-Hans");

TranslateSubtitleItemData::TranslateSubtitleItemData() = default;

QString TranslateSubtitleItemData::stripLanguageSuffix(const QString &name)
{
    // Only the last dot-suffix is compared, without regard to case, so "talk.EN" becomes "talk"
    // but "talk.en.fr" only loses ".fr"; an unlisted suffix such as "talk.final" is returned
    // unchanged.
    static const QStringList codes{
        "zh", "zh-Hans", "zh-TW", "zh-Hant", "zh-cn", "zh-HK", "id", "nl", "en", "fr", "de",
        "it", "pt",      "es",    "bn",      "hr",    "cs",    "da", "el", "he", "hi", "hu",
        "in", "ja",      "ko",    "ms",      "fa",    "pl",    "ro", "ru", "sr", "sv", "th",
        "tr", "ur",      "vi",    "ca",      "lv",    "lt",    "nb", "sk", "sl", "bg", "uk",
        "tl", "fi",      "af",    "rm",      "my",    "km",    "am", "be", "et", "sw", "zu",
        "az", "hy",      "ka",    "lo",      "mn",    "ne",    "kk", "si", "ar"};
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // With no dot, or a dot only at the start as in ".en", the name is kept as it is, so such a
    // name is never emptied.
    if (dot <= 0)
        return name;
    const QString tail = name.mid(dot).toLower();
    for (const QString &code : codes) {
        // A match drops the suffix and trims surrounding spaces, so "talk .en" yields "talk".
        if (tail == QLatin1Char('.') + code.toLower())
            return name.left(dot).trimmed();
    }
    return name;
}

QString TranslateSubtitleItemData::outputPathFor(const QString &inputPath,
                                                 const QString &languageCode)
{
    // A base ending in a listed code loses it first, so a base "talk.en" with code "fr" gives
    // "talk.fr.srt" in the folder that outputFolderFor chooses.
    const QString base =
        stripLanguageSuffix(GenVideoSubtitleItemData::baseNameOf(QFileInfo(inputPath).fileName()));
    const QString folder = GenVideoSubtitleItemData::outputFolderFor(inputPath);
    // An empty code gives "BASE.srt" with no language part.
    if (languageCode.isEmpty())
        return folder + QLatin1Char('/') + base + QStringLiteral(".srt");
    return folder + QLatin1Char('/') + base + QLatin1Char('.') + languageCode +
           QStringLiteral(".srt");
}

QString TranslateSubtitleItemData::srtPath() const
{
    return workFile(QStringLiteral(".srt"));
}

QString TranslateSubtitleItemData::jsonPath() const
{
    return workFile(QStringLiteral(".json"));
}

void TranslateSubtitleItemData::startConvert()
{
    // The base start runs first, and the output path is set after it, so the existence test, the
    // copy step and the finished handler all use this run's name.
    VoiceData::startConvert();
    outputPath = outputPathFor(filePath, g_TranslateLanguage);
    // An existing translation is kept: the item ends as done without copying anything or starting
    // the helper.
    if (QFileInfo::exists(outputPath)) {
        state = StateDone;
        emit convertfinished(this);
        return;
    }
    const QString problem = inputProblem(false);
    if (!problem.isEmpty()) {
        failRun(problem);
        return;
    }
    const QString copy = srtPath();
    // An empty work path means there is no work folder, and the run fails before any step is
    // queued.
    if (copy.isEmpty()) {
        failRun(noWorkFolderText());
        return;
    }
    // Everything the step needs is captured by value, and copyInput is static, so the step never
    // reads the item's members while it runs.
    const auto makeCopy = [input = filePath, copy, stem = workFileStem(), output = outputPath] {
        return copyInput(input, copy, stem, output);
    };
    // The second callable starts the helper on the fresh copy, asking for its JSON result at
    // jsonPath(), and then starts the progress ticks.
    prepareStep(makeCopy, [this] {
        runTranslate(srtPath(), g_TranslateLanguage, jsonPath());
        startProgressTicks();
    });
}

QString TranslateSubtitleItemData::copyInput(const QString &input, const QString &copy,
                                             const QString &stem, const QString &output)
{
    // Earlier files under the work stem are cleared first, so the existence test on the JSON after
    // the helper ends cannot see an old result.
    removeFilesUnder(stem);
    // A name the system cannot make is said now, not after the translation.
    const QString problem = GenVideoSubtitleItemData::outputProblem(output);
    if (!problem.isEmpty())
        return problem;
    // A file without cues could only make the helper fail.
    SrtDocument document;
    QString readError;
    if (!SrtFormat::readFile(input, &document, &readError))
        return readError;
    // A file in which every cue has empty text counts as holding none.
    if (std::none_of(document.cues.cbegin(), document.cues.cend(),
                     [](const SrtCue &cue) { return !cue.text.isEmpty(); }))
        return tr("The subtitle file holds no cues");
    // The helper would translate the other blocks and leave this one out of
    // the translated file: the user hears of it first.
    if (!document.problems.isEmpty())
        return QFileInfo(input).fileName() + QStringLiteral(": ") + document.firstProblemText();
    // The helper reads a copy made now, never one left from an earlier run
    // of a file that may have changed since.
    QString reason;
    if (!copyToWorkFile(input, copy, &reason))
        return tr("The subtitle file cannot be copied to %1: %2").arg(copy, reason);
    return QString();
}

void TranslateSubtitleItemData::ffmpegProcess_Finished(int exitCode)
{
    // Success is judged by the JSON file alone, whatever the exit code.
    Q_UNUSED(exitCode)
    if (finishIsStopOrIgnored())
        return;
    if (!QFileInfo::exists(jsonPath())) {
        const QString reason = StepFailure::helperFailureText(
            lastStepError(), TargetLanguages::nameOf(g_TranslateLanguage));
        // A language without an installed route, or an input the helper
        // cannot use, fails the same way every time.
        if (lastStepPermanent())
            failRun(reason.isEmpty() ? noResultText() : reason);
        else
            retryOrFail(reason);
        return;
    }
    // Writing the final SRT runs as file work on copies of both paths; the SRT copy and the JSON
    // are handed on as doneWith, and an empty failure text finishes the item with its output.
    runFileWork(
        [json = jsonPath(), output = outputPath, doneWith = QStringList{srtPath(), jsonPath()}] {
            return GenVideoSubtitleItemData::writeTranslation(json, output, doneWith);
        },
        [this](const QString &failure) { finishWithOutput(failure.isEmpty(), failure); });
}
