#include "app/HalcrestMain.h"

#include "app/FirstShowWidget.h"
#include "app/MainWidget.h"
#include "common/IconHelper.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/TerminationSignals.h"
#include "resources/HalcrestResources.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QImageReader>
#include <QThread>

#include <clocale>
#include <fontconfig/fontconfig.h>
#include <thread>

using MyQtCustom::QCommonUtils;

namespace {

// What reaching the first paint needs but not the window itself, made ready
// on workers while the main thread builds the window. The first text or
// picture waits only for what is left of it (each part has its lock).
class StartupWarmUp
{
public:
    // Before the application object: fontconfig reads its configuration and
    // font caches (the largest part of the font database) while Qt connects
    // to the display. Both read the environment and the C locale, so the
    // locale Qt sets is set here first. A startup notification id from the
    // desktop is taken out of the environment by Qt as it connects: then
    // fontconfig starts after the application object, with the rest.
    //
    // The session bus is connected on another: the accessibility bridge asks
    // for it with the first text, and where no bus runs, D-Bus first tries
    // to start one. Its connection is kept and shared by the whole program.
    // Qt takes the first thread that uses it for the main thread, so this one
    // uses it before the workers start.
    void startBeforeApplication()
    {
        if (qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"))
            return;
        std::setlocale(LC_ALL, "");
        QThread::currentThread();
        m_fontconfig = std::thread([] { FcInit(); });
        m_sessionBus = std::thread([] { QDBusConnection::sessionBus(); });
    }

    // With the application object: the font database, the two fonts we use
    // and the start page's glyphs on one worker, the list of image format
    // plug-ins on another.
    void startWithApplication()
    {
        m_fonts = std::thread([this] {
            if (m_fontconfig.joinable())
                m_fontconfig.join();
            QFontDatabase().families();
            QCommonUtils::interfaceFontFamily();
            MyQtCustom::IconHelper::registerFont(MyQtCustom::ImageFontAwesome);
            FirstShowWidget::prepareGlyphs();
        });
        m_images = std::thread([] { QImageReader::supportedImageFormats(); });
    }

    void join()
    {
        for (std::thread *worker : {&m_fonts, &m_images, &m_fontconfig, &m_sessionBus})
            if (worker->joinable())
                worker->join();
    }

private:
    std::thread m_fontconfig;
    std::thread m_sessionBus;
    std::thread m_fonts;
    std::thread m_images;
};

} // namespace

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
    StartupWarmUp warmUp;
    warmUp.startBeforeApplication();
    auto *application = new QApplication(argc, argv);
    // Read (and kept by Qt) before the workers can ask for them: the program's
    // folder, the plug-in folders and the compiled-in resources.
    g_AppDirPath = QCoreApplication::applicationDirPath();
    QCommonUtils::CheckApplicationRunningPath(*application);
    halcrestInitResources();
    warmUp.startWithApplication();
    QCommonUtils::InitName("Velmorin", "Halcrest");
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
