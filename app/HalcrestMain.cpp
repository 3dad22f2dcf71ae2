#include "app/HalcrestMain.h"

#include "app/MainWidget.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/TerminationSignals.h"
#include "resources/HalcrestResources.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImageReader>

#include <thread>

using MyQtCustom::QCommonUtils;

int runHalcrest(int argc, char **argv, const std::function<void(MainWidget &)> &shown)
{
    // The interface is laid out in pixels times one scale factor; Qt's own
    // high-DPI scaling would have to be chosen before the application exists.
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Every window is drawn by the raster engine: loading OpenGL and its driver
    // for the first window only delays the first paint. The programs we start
    // get the user's environment back.
    const bool ownGlSetting = !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    if (ownGlSetting)
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    auto *application = new QApplication(argc, argv);
    // The two largest parts of reaching the first paint, the list of image
    // format plug-ins and the font database, are filled on a worker while the
    // window is built; the first picture or text waits only for what is left
    // (both have their locks).
    std::thread warmUp([] {
        QImageReader::supportedImageFormats();
        QFontDatabase().families();
    });
    g_AppDirPath = QCoreApplication::applicationDirPath();
    QCommonUtils::CheckApplicationRunningPath(*application);
    QCommonUtils::InitName("Velmorin", "Halcrest");
    halcrestInitResources();
    // What start-up stores (the day of the log reset, the version, the
    // language) is written once the window is on the screen, each file once.
    QCommonUtils::holdSettingWrites();
    QCommonUtils::MyInstallMessageHandler();
    QCommonUtils::ResetDebugLogs("Velmorin", "Halcrest");
    if (QCommonUtils::CheckCurrentProgramisRunning()) {
        warmUp.join();
        QCommonUtils::releaseSettingWrites();
        delete application;
        return 0;
    }
    QCommonUtils::SetLocaleLangUTF8();
    TerminationSignals *terminationSignals = TerminationSignals::install();

    int result = 0;
    {
        MainWidget window;
        QObject::connect(&window, &MainWidget::firstPainted, &window,
                         &QCommonUtils::releaseSettingWrites);
        if (terminationSignals)
            QObject::connect(terminationSignals, &TerminationSignals::received, &window,
                             &MainWidget::closeOnSignal);
        window.show();
        // The warm-up reads the environment (fontconfig does), and unsetenv
        // is not safe while another thread reads it: the setting is taken
        // back once the warm-up has ended. The first paint would wait for
        // what is left of it (fonts, image readers) in any case.
        warmUp.join();
        if (ownGlSetting)
            qunsetenv("QT_XCB_GL_INTEGRATION");
        if (shown)
            shown(window);
        result = application->exec();
    }
    // A window closed before its first paint writes them here.
    QCommonUtils::releaseSettingWrites();
    delete application;
    return result;
}
