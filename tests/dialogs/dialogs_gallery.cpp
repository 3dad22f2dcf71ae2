// Shows one of the settings, update and contact dialogs over the real main
// window, for looking at by eye (not run by ctest). Run it in a scratch HOME
// with a display:
//     dialogs_gallery <name> [seconds]
// with name one of preferences, proxy, whisper, whisper-slow, check, check-latest, check-new,
// check-failed, upgrade-offer, upgrade-download, contact. It quits by itself
// after the given number of seconds (default 20).
#include "app/MainWidget.h"
#include "app/TopWidget.h"
#include "common/ProgramPaths.h"
#include "dialogs/CheckUpgradeDialog.h"
#include "dialogs/FasterWhisperWidget.h"
#include "dialogs/HadUpgradeDialog.h"
#include "resources/HalcrestResources.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"

#include "DialogFixtures.h"
#include "LocalHttpServer.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QTimer>

using TestSupport::LocalHttpServer;
using Response = TestSupport::LocalHttpServer::Response;

namespace {

void triggerEntry(const QString &text)
{
    for (QAction *action : MainWidget::getInstance()->topWidget()->mainMenu()->actions()) {
        if (action->text() == text)
            action->trigger();
    }
}

QByteArray configOffering(const QString &version)
{
    return DialogFixtures::updateDocument(DialogFixtures::platformEntry(
        "linux", version, {}, {{version, "EN", "Faster subtitle export|New caption styles"}}));
}

QString changeLog()
{
    const QList<VerItem> items{
        {"1.2", "", "2024-07-01",
         "Timeline snapping to subtitle edges\nExport of ASS files keeps the chosen style\n"
         "Fixes in the speech-to-text tool\n",
         "0", "", ""},
        {"1.1", "", "2024-06-01",
         "Faster export\nNew caption styles\n<b>Texts from the server stay plain</b>\n", "0", "",
         ""},
    };
    return CheckUpgradeDialog::getUpdateContext(items);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QString name = argc > 1 ? QString(argv[1]) : QString("contact");
    const int seconds = argc > 2 ? QString(argv[2]).toInt() : 20;
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    halcrestInitResources();
    g_AppDirPath = QCoreApplication::applicationDirPath();

    LocalHttpServer server;
    if (!server.start())
        return 1;
    DialogFixtures::setWebServer(server.baseUrl());
    DialogFixtures::setSetting("LastCheckUpgradeDate1",
                               QDate::currentDate().toString("yyyy-MM-dd"));
    const QString configPath = "/apps/update_configs/HC.xml";
    if (name == "check") {
        Response silent;
        silent.silent = true;
        server.setRoute(configPath, silent);
    } else if (name == "check-latest") {
        server.setRoute(configPath, Response::ok(configOffering("1.0.41")));
    } else if (name == "check-new") {
        server.setRoute(configPath, Response::ok(configOffering("1.1")));
    } else if (name == "check-failed") {
        server.setRoute(configPath, Response::withStatus(404));
    }
    Response slow = Response::ok(QByteArray(80 * 1024 * 1024, 'p'));
    slow.chunkSize = 256 * 1024;
    slow.chunkIntervalMs = 200;
    server.setRoute("/dl/halcrest-1.2.deb", slow);
    Response archive = Response::ok(QByteArray(200000, 'w'));
    if (name == "whisper-slow") {
        archive.chunkSize = 1;
        archive.chunkIntervalMs = 50;
    }
    server.setRoute("/apps/offline_engine/Faster-Whisper-XXL_r245.2_windows.7z", archive);

    MainWidget window;
    window.show();
    window.openproject_slots("EasyMode");
    GlobalUserData::getInstance()->setLanguage("EN");

    QTimer::singleShot(800, [&] {
        if (name == "preferences") {
            triggerEntry("Preferences");
        } else if (name == "proxy") {
            DialogFixtures::setSetting("Proxy_enabled", "1");
            DialogFixtures::setSetting("Proxy_protocal", "2");
            DialogFixtures::setSetting("Proxy_server", "127.0.0.1");
            DialogFixtures::setSetting("Proxy_port", "1080");
            triggerEntry("Proxy settings");
        } else if (name.startsWith("whisper")) {
            FasterWhisperWidget dialog;
            dialog.setSlowTransferWindow(3000);
            MyQtCustom::QCommonUtils::moveDialogToCenter(&dialog, nullptr);
            QTimer::singleShot(300, &dialog, [&dialog] {
                MyQtCustom::ModalResponder::click(dialog.downloadWhisperButton());
            });
            dialog.exec();
        } else if (name.startsWith("check")) {
            triggerEntry("Check update");
        } else if (name.startsWith("upgrade")) {
            HadUpgradeDialog dialog(&window);
            dialog.setUpdateText(changeLog());
            dialog.setUpdateUrl({server.url("/dl/halcrest-1.2.deb")},
                                "0123456789abcdef0123456789abcdef");
            MyQtCustom::QCommonUtils::moveDialogToCenter(&dialog, nullptr);
            if (name == "upgrade-download")
                QTimer::singleShot(300, &dialog, &HadUpgradeDialog::updateButton_slots);
            dialog.exec();
        } else {
            triggerEntry("Contact us");
        }
    });
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
    return application.exec();
}
