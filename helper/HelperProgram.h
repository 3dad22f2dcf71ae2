#pragma once

#include "helper/HelperCommandLine.h"

#include <QString>
#include <QStringList>

// The helper's two tasks. Progress goes to standard output, errors to
// standard error; the result file appears only when a task succeeds.
class HelperProgram
{
public:
    // A failure that another attempt might mend (an engine that would not
    // start, a file that could not be written) is told apart from one that
    // no attempt can change (an unusable input, no speech, a language
    // without an installed route), so callers retry only the first kind.
    enum ExitCode { Success = 0, Failure = 1, UsageError = 2, PermanentFailure = 3 };

    static int run(const QStringList &arguments);

private:
    static int recognize(const HelperCommandLine &commandLine);
    static int translate(const HelperCommandLine &commandLine);
    static int fail(const QString &message, ExitCode code = Failure);
    static void progress(const QString &message);
};
