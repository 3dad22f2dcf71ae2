#include "helper/HelperProgram.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    return HelperProgram::run(application.arguments().mid(1));
}
