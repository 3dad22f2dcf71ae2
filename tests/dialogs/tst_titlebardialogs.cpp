/*
 * Drives the main window's title-bar menu and its daily update check against a local HTTP server
 * that serves the update document at kConfigPath. One window and one server last for the whole
 * run. initTestCase names the program, points the web server address at the local server and marks
 * today's check as done before building the window, so the start-up check cannot fire before a
 * test asks for it. ModalResponder answers the checking window, the message boxes and the contact
 * dialog, each queued before its trigger.
 */
#include "app/MainWidget.h"
#include "app/TopWidget.h"
#include "common/ProgramPaths.h"
#include "dialogs/CheckUpgradeDialog.h"
#include "resources/HalcrestResources.h"
#include "widgets/ModalResponder.h"

#include "DialogFixtures.h"
#include "LocalHttpServer.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QtTest>

using DialogFixtures::setSetting;
using MyQtCustom::ModalResponder;
using TestSupport::LocalHttpServer;
using Response = TestSupport::LocalHttpServer::Response;

namespace {

// The path the update check requests; requestCount on it shows whether a check really went out.
const QString kConfigPath = "/apps/update_configs/HC.xml";

// Compares the exact text of the main menu's actions and returns nullptr when no entry has that
// text.
QAction *menuEntry(TopWidget *bar, const QString &text)
{
    for (QAction *action : bar->mainMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QString yesterday()
{
    // Uses the same yyyy-MM-dd form as today's date in initTestCase, so a date set to yesterday
    // makes the daily check due.
    return QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
}

} // namespace

// The main window's ways into the dialogs: the title bar's "Check update" and
// "Contact us" entries and the daily update check.
class tst_TitleBarDialogs : public QObject
{
    Q_OBJECT

private:
    // Held by value and started once, so request counts build up across tests and are compared as
    // differences.
    LocalHttpServer m_server;
    MainWidget *m_window = nullptr;

    void serveVersion(const QString &version)
    {
        Response answer = Response::ok(DialogFixtures::updateDocument(
            DialogFixtures::platformEntry("linux", version, {}, {{version, "EN", "Line"}})));
        // The checking window shows before the answer comes.
        answer.delayMs = 300;
        m_server.setRoute(kConfigPath, answer);
    }

    // Counts every live CheckUpgradeDialog; tests compare counts before and after because earlier
    // dialogs may still exist.
    static int checkDialogs()
    {
        int count = 0;
        for (QWidget *widget : QApplication::allWidgets())
            count += qobject_cast<CheckUpgradeDialog *>(widget) ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
        halcrestInitResources();
        g_AppDirPath = QCoreApplication::applicationDirPath();
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // Set before the window is built, so the window's server links, such as the support page,
        // point at the local server.
        DialogFixtures::setWebServer(m_server.baseUrl());
        // Today's daily check is taken, so the start-up timer stays quiet.
        setSetting("LastCheckUpgradeDate1", QDate::currentDate().toString("yyyy-MM-dd"));
        m_window = new MainWidget;
        m_window->show();
        // The message and menu checks compare against English texts.
        GlobalUserData::getInstance()->setLanguage("EN");
    }

    void cleanupTestCase() { delete m_window; }

    void settingsEntriesStayHidden()
    {
        TopWidget *bar = m_window->topWidget();
        for (const QString &text : QStringList{"Preferences", "Proxy settings"}) {
            QAction *action = menuEntry(bar, text);
            QVERIFY2(action, qPrintable(text));
            // Both settings entries exist in the menu but stay hidden; QVERIFY2 names any entry
            // that is missing.
            QVERIFY(!action->isVisible());
        }
    }

    void checkUpdateEntry_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        // The same-version row expects the latest-version message, answered with OK; a newer
        // version asks whether to update and is declined with Cancel.
        QTest::newRow("same version") << "1.0.41"
                                      << "It's the latest version now.  No update is available."
                                      << "OK";
        QTest::newRow("newer version")
            << "1.1"
            << "A new version is available, do you want to update it now."
            << "Cancel";
    }

    void checkUpdateEntry()
    {
        QFETCH(QString, version);
        QFETCH(QString, message);
        QFETCH(QString, button);
        serveVersion(version);
        QAction *entry = menuEntry(m_window->topWidget(), "Check update");
        QVERIFY(entry && entry->isEnabled() && entry->isVisible());

        // The checking window is left to the outcome, which closes it; the
        // message box gets the button.
        const ModalResponder::Answer answer = [button](QWidget *modal) {
            if (!qobject_cast<CheckUpgradeDialog *>(modal))
                ModalResponder::clickButtonWithText(button)(modal);
        };
        ModalResponder responder;
        // Two answers are queued: one for the checking window, which is left alone, and one for
        // the message box, whose text is the last one seen.
        responder.answerNext(answer);
        responder.answerNext(answer);
        entry->trigger();
        QCOMPARE(responder.unexpectedCount(), 0);
        QVERIFY2(responder.seenTexts().last().contains(message),
                 qPrintable(responder.seenTexts().last()));
    }

    void contactEntry()
    {
        QAction *entry = menuEntry(m_window->topWidget(), "Contact us");
        QVERIFY(entry && entry->isEnabled() && entry->isVisible());
        ModalResponder responder;
        // The contact dialog closes through its child named closeButton; its text must hold the
        // support address and a link to the local server's support page.
        responder.answerNext(ModalResponder::clickChildNamed("closeButton"));
        entry->trigger();
        QVERIFY(responder.allAnswered());
        const QString seen = responder.seenTexts().first();
        QVERIFY(seen.contains("support@velmorin.example"));
        QVERIFY2(seen.contains("href=\"" + m_server.baseUrl() + "/support/index.html\""),
                 qPrintable(seen));
    }

    void dailyCheck_data()
    {
        QTest::addColumn<QString>("autoCheckUpdate");
        QTest::addColumn<bool>("asks");
        QTest::newRow("preference on") << "TRUE" << true;
        QTest::newRow("preference off") << "FALSE" << false;
    }

    void dailyCheck()
    {
        QFETCH(QString, autoCheckUpdate);
        QFETCH(bool, asks);
        serveVersion("1.1");
        setSetting("AutoCheckUpdate", autoCheckUpdate);
        // Both date keys are set to yesterday so the daily check is due.
        setSetting("LastCheckUpgradeDate1", yesterday());
        setSetting("LastCheckUpgradeDate", yesterday());
        const int before = m_server.requestCount(kConfigPath);

        ModalResponder responder;
        if (asks)
            responder.answerNext(ModalResponder::clickButtonWithText("Cancel"));
        const int checks = checkDialogs();
        m_window->firstCheckUpdate_slots();
        // With the preference off, no checking window appears and no request goes out.
        QCOMPARE(checkDialogs() - checks, asks ? 1 : 0);
        QTRY_VERIFY(responder.allAnswered());
        // A second start on the same day starts no check: nothing more can ask.
        const int afterFirst = checkDialogs();
        // The first call must record today as checked, so a second call on the same day adds no
        // dialog and no request.
        m_window->firstCheckUpdate_slots();
        QCOMPARE(checkDialogs(), afterFirst);
        QCOMPARE(m_server.requestCount(kConfigPath) - before, asks ? 1 : 0);
        QCOMPARE(responder.answeredCount(), asks ? 1 : 0);
        QCOMPARE(responder.unexpectedCount(), 0);
    }
};

QTEST_MAIN(tst_TitleBarDialogs)
#include "tst_titlebardialogs.moc"
