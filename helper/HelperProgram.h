#pragma once

#include "helper/HelperCommandLine.h"

#include <QString>
#include <QStringList>

// The helper's two tasks. Progress goes to standard output, errors to
// standard error; the result file appears only when a task succeeds.
class HelperProgram
{
public:
    enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

    static int run(const QStringList &arguments);

private:
    static int recognize(const HelperCommandLine &commandLine);
    static int translate(const HelperCommandLine &commandLine);
    static int fail(const QString &message);
    static void progress(const QString &message);
};
