#include "app/MainWidget.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"

#include <QApplication>
#include <QFontDatabase>

#include <thread>

using MyQtCustom::QCommonUtils;

int main(int argc, char *argv[])
{
    // The interface is laid out in pixels times one scale factor; Qt's own
    // high-DPI scaling would have to be chosen before the application exists.
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    auto *application = new QApplication(argc, argv);
    // Filling the font database is the largest part of reaching the first
    // paint: it fills on a worker while the window is built, and the first
    // text measured waits only for what is left (the database has its lock).
    std::thread fonts([] { QFontDatabase().families(); });
    g_AppDirPath = QCoreApplication::applicationDirPath();
    QCommonUtils::CheckApplicationRunningPath(*application);
    QCommonUtils::InitName("Velmorin", "Halcrest");
    halcrestInitResources();
    QCommonUtils::MyInstallMessageHandler();
    QCommonUtils::ResetDebugLogs("Velmorin", "Halcrest");
    if (QCommonUtils::CheckCurrentProgramisRunning()) {
        fonts.join();
        delete application;
        return 0;
    }
    QCommonUtils::SetLocaleLangUTF8();

    int result = 0;
    {
        MainWidget window;
        window.show();
        result = application->exec();
    }
    fonts.join();
    delete application;
    return result;
}
