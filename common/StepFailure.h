#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

// Why one run of a job's program (the media tool or the helper program)
// failed, in the words the user is shown. The batch tools and the editor's
// jobs read their programs' ends through these, so that both say the same.
class StepFailure
{
    Q_DECLARE_TR_FUNCTIONS(StepFailure)

public:
    enum class Program { MediaTool, Helper };

    // The helper's exit status for a failure that another attempt cannot
    // change (an unusable input, no speech, a language it cannot reach).
    static constexpr int kPermanentExitCode = 3;

    // The program is not there (or cannot be run as a program).
    static QString missingText(Program program);
    // The program is there but did not start; `program` is its path.
    static QString cannotStartText(const QString &program);

    // The line of a program's output that says why it failed: the helper's
    // "<program>: error: <reason>", the media tool's "<file>: <reason>", else
    // the first line that reads as an error; "" when there is none.
    // `arguments` are the program's, so that a file named in front of a
    // message can be told apart from the message.
    static QString errorLineOf(const QString &output, const QStringList &arguments);
    // Why a run that did not end cleanly failed: the error line of its
    // output, else how its program (a path) ended; "" for a clean end.
    static QString describe(const QString &output, const QString &program,
                            const QStringList &arguments, int exitCode,
                            QProcess::ExitStatus exitStatus);
    // Whether the helper said that trying again cannot help.
    static bool isPermanent(int exitCode, QProcess::ExitStatus exitStatus);
    // Whether the media tool refused its run, so that another run on the same
    // input with the same arguments fails the same way: it ended by itself
    // with an error it names (an input it cannot read, an encoder or a
    // container that refuses the stream), not because a write failed, the
    // system ran short, or it was stopped. `arguments` are the tool's.
    static bool isMediaToolRefusal(const QString &output, const QStringList &arguments,
                                   int exitCode, QProcess::ExitStatus exitStatus);
    // Our words for the failures the helper names in its error line (a
    // language it cannot reach, named `languageName`; no speech; no cues),
    // or "" for any other line.
    static QString knownHelperFailure(const QString &errorLine, const QString &languageName);
    // The reason to show for a helper failure line: our words for the
    // failures it names, else the line itself.
    static QString helperFailureText(const QString &errorLine, const QString &languageName);

    // ---- What the media tool's log says of its output ------------------------
    // The system's reason ("No space left on device") of the first write or
    // close of its output that the media tool reports as failed. It reports a
    // failed trailer or close and still ends with exit code 0, leaving a file
    // cut short; "" when the log names no such failure.
    static QString mediaToolWriteError(const QString &output);
    // The last time the media tool reports having reached ("time=..."), in
    // microseconds; -1 when it reports none.
    static qint64 mediaToolReachedTime(const QString &output);
    // Where the first input's time stamps begin ("start: 3.480000" beside its
    // duration), in microseconds; 0 when the log does not say.
    static qint64 mediaToolInputStart(const QString &output);
    // How long the output of a run should last by its log: the shorter of
    // its first input's duration and the time it reached (an input's streams
    // may end before the input does); -1 when the log gives neither.
    static qint64 mediaToolExpectedLength(const QString &output);
    // How far short of an expected length an output may end: two frames at
    // `framesPerSecond` (25 when unknown) and the rounding of the tool's
    // centisecond times.
    static qint64 lengthTolerance(int framesPerSecond);
    // The length of the sound in a PCM WAV file, as far as the file holds it
    // (its header may promise more); -1 when it is no readable WAV file.
    static qint64 waveLength(const QString &path);
    // Why the WAV file the media tool extracted is not whole: it cannot be
    // read as one, or it holds less than `expected` (microseconds) less
    // `tolerance`; "" when it is whole.
    static QString extractedAudioProblem(const QString &wavPath, qint64 expected, qint64 tolerance);
    // "12.3 s" for a length in microseconds.
    static QString secondsText(qint64 microseconds);
};
