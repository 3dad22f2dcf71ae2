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
    // Our words for the failures the helper names in its error line (a
    // language it cannot reach, named `languageName`; no speech; no cues),
    // or "" for any other line.
    static QString knownHelperFailure(const QString &errorLine, const QString &languageName);
    // The reason to show for a helper failure line: our words for the
    // failures it names, else the line itself.
    static QString helperFailureText(const QString &errorLine, const QString &languageName);
};
