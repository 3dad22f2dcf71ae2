// Maintenance: draws the picture of every built-in profile that has none.
// Usage: builtin_profile_icons <folder holding "profile">
// (the source tree's style/ folder, to refresh the shipped files).

#include "common/ProgramPaths.h"
#include "resources/HalcrestResources.h"
#include "style/AttrabuteProfileWidget.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: builtin_profile_icons <folder holding \"profile\">\n";
        return 2;
    }
    halcrestInitResources();
    g_AppDirPath = QString::fromLocal8Bit(argv[1]);
    AttrabuteProfileWidget profiles;
    profiles.writeBuiltinProfileIcons();
    return 0;
}
