/*
 * Installs the stop cleanup, then runs the helper program on the arguments after the program name.
 */
#include "helper/HelperProgram.h"
#include "helper/StopCleanup.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    StopCleanup::install();
    QCoreApplication application(argc, argv);
    return HelperProgram::run(application.arguments().mid(1));
}
