#include "common/FileDownloadObj.h"
#include "common/OutsideXml.h"
#include "common/QCommonUtils.h"
#include "dialogs/CheckUpgradeDialog.h"
#include "dialogs/DailyUpdateCheck.h"
#include "widgets/ModalResponder.h"

#include "DialogFixtures.h"
#include "LocalHttpServer.h"

#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using DialogFixtures::ConfigItem;
using DialogFixtures::OpenedUrls;
using DialogFixtures::platformEntry;
using DialogFixtures::setSetting;
using DialogFixtures::setting;
using DialogFixtures::updateDocument;
using MyQtCustom::ModalResponder;
using TestSupport::LocalHttpServer;
using Response = TestSupport::LocalHttpServer::Response;

// These declarations let the two types serve as QTest data columns, so that QFETCH can carry them.
Q_DECLARE_METATYPE(QList<ConfigItem>)
Q_DECLARE_METATYPE(TestSupport::LocalHttpServer::Response)

namespace {

// The tests match these texts with contains, so they must stay exactly as the dialog writes them,
// including the double space after "now.".
const QString kConfigPath = "/apps/update_configs/HC.xml";
const QString kLatest = "It's the latest version now.  No update is available.";
const QString kNewVersion = "A new version is available, do you want to update it now.";
const QString kFetchFailed = "Download the upgrade.config file fails, Please try again.";

// This is the same yyyy-MM-dd form in which the tests compare the stored check dates.
QString today()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

// The default null autoCheck makes platformEntry leave AutoCheckVersion out.
QByteArray linuxConfig(const QString &last, const QList<ConfigItem> &items,
                       const QString &autoCheck = QString())
{
    return updateDocument(platformEntry("linux", last, autoCheck, items));
}

// "" when there is no update folder: no path is built at the root.
QString cacheFile()
{
    return MyQtCustom::QCommonUtils::PathInFolder(MyQtCustom::QCommonUtils::GetUpdateTempFolder(),
                                                  "upgrade.config");
}

// Where the download of the cache file goes first.
QString cacheDownload()
{
    return MyQtCustom::QCommonUtils::PathInFolder(MyQtCustom::QCommonUtils::GetUpdateTempFolder(),
                                                  "upgrade.config.tmp");
}

QByteArray deepConfig()
{
    // A platform entry holding 40,000 nested <a> elements, which a check should refuse as a
    // configuration.
    return DialogFixtures::deepConfig(40000);
}

QByteArray oversizedConfig()
{
    // The document is padded to one byte over OutsideXml::kMaxBytes. paddedConfig fills the
    // comment with the target size minus the current length minus 7, for "<!--" and "-->": a
    // 300-byte document padded to 1000 bytes gets 693 spaces, and 300 + 4 + 693 + 3 = 1000.
    return DialogFixtures::paddedConfig(linuxConfig("1.1", {{"1.1", "EN", "a"}}),
                                        OutsideXml::kMaxBytes + 1);
}

} // namespace

// The update check against a web server on 127.0.0.1: what it fetches, when
// it reads its cache instead, and what it tells the user.
class tst_CheckUpgradeDialog : public QObject
{
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so each test starts with no routes and no recorded
    // requests.
    LocalHttpServer *m_server = nullptr;

    // Runs a check on request to its end; returns the texts of the message box.
    QString checkOnRequest(const ModalResponder::Answer &answer)
    {
        // The responder is built before the dialog. Its first answer starts the check, and its
        // second answers the message box with the check's outcome.
        ModalResponder responder;
        CheckUpgradeDialog dialog(nullptr);
        // The check starts once the checking window shows, so that its outcome
        // cannot come before the window it closes.
        responder.answerNext([&dialog](QWidget *) { dialog.startCheck(false); });
        responder.answerNext(answer);
        dialog.exec();
        // The QVERIFY checks run in a lambda that is called at once, because those macros return
        // from the function they are in, and this one must return a QString. A failed check is
        // still recorded, and the function goes on to return.
        [&] {
            QVERIFY(responder.allAnswered());
            QCOMPARE(responder.unexpectedCount(), 0);
            QVERIFY(responder.seenTexts().first().contains("Checking, Please wait..."));
        }();
        // value(1) gives an empty string when no second window was seen, instead of reading out of
        // range.
        return responder.seenTexts().value(1);
    }

    // Waits for the end of an automatic check's fetch and returns its outcome.
    // The dialog hears the end first, so whatever it does with it (a question,
    // a cache, the date) is done by then.
    static bool fetchEnds(CheckUpgradeDialog &dialog, bool *ok = nullptr)
    {
        // Without a downloader child, or without a finished signal within kHangLimitMs, the result
        // is false and the caller's QVERIFY fails. ok takes the first argument of the first
        // finished signal.
        auto *downloader = dialog.findChild<MyQtCustom::FileDownloadObj *>();
        if (!downloader)
            return false;
        QSignalSpy finished(downloader, &MyQtCustom::FileDownloadObj::finished);
        if (!finished.wait(TestSupport::kHangLimitMs))
            return false;
        if (ok)
            *ok = finished.first().first().toBool();
        return true;
    }

    // Every request the server saw asked for the one configuration address.
    bool onlyConfigRequests() const
    {
        for (const LocalHttpServer::Request &request : m_server->requests()) {
            if (request.path != kConfigPath)
                return false;
        }
        return true;
    }

private slots:
    // The program's names, resources, skin and application-wide object are set once for all tests,
    // with 1.0.41 as the running version.
    void initTestCase() { DialogFixtures::initProgram(); }

    void init()
    {
        DialogFixtures::clearSettings();
        GlobalUserData::getInstance()->setLanguage("EN");
        // Settings and cache start empty, so each test decides for itself whether there is a cache
        // and a last-check date.
        QFile::remove(cacheFile());
        m_server = new LocalHttpServer;
        // The server's address goes into WebServerBaseUrl, which is where the dialog builds its
        // configuration address from.
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        DialogFixtures::setWebServer(m_server->baseUrl());
    }

    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
    }

    // The single configuration address comes from the web-server setting. The cache file's folder
    // already exists once the dialog is built.
    void oneAddressFromTheWebServerSetting()
    {
        CheckUpgradeDialog dialog(nullptr);
        QCOMPARE(dialog.configUrls(), QStringList{m_server->url(kConfigPath)});
        QCOMPARE(QFileInfo(dialog.cachePath()).fileName(), QString("upgrade.config"));
        QVERIFY(QFileInfo(QFileInfo(dialog.cachePath()).path()).isDir());
    }

    void outcomeOnRequest_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");

        // These rows compare against the running version 1.0.41. The parts are compared as
        // numbers, so 1.1 is newer, 1.0.40 is older and 1.0.259 is newer, even though 259 does not
        // fit in a byte. An offer also needs an item whose Ver matches LastVersion exactly, in the
        // user's language, with English standing in for FR but not ZH, on a linux entry.
        QTest::newRow("same version")
            << linuxConfig("1.0.41", {{"1.0.41", "EN", "a"}}) << "EN" << kLatest;
        QTest::newRow("two parts newer than three")
            << linuxConfig("1.1", {{"1.1", "EN", "a"}}) << "EN" << kNewVersion;
        QTest::newRow("older third part")
            << linuxConfig("1.0.40", {{"1.0.40", "EN", "a"}}) << "EN" << kLatest;
        QTest::newRow("newer third part beyond a byte")
            << linuxConfig("1.0.259", {{"1.0.259", "EN", "a"}}) << "EN" << kNewVersion;
        QTest::newRow("English items stand in")
            << linuxConfig("1.1", {{"1.1", "EN", "a"}}) << "FR" << kNewVersion;
        QTest::newRow("only items of another language")
            << linuxConfig("1.1", {{"1.1", "ZH", "a"}}) << "EN" << kLatest;
        QTest::newRow("no item of exactly that version")
            << linuxConfig("1.1", {{"1.1.0", "EN", "a"}}) << "EN" << kLatest;
        QTest::newRow("no entry for this platform")
            << updateDocument(platformEntry("mac", "9.0", {}, {{"9.0", "EN", "a"}})) << "EN"
            << kLatest;
    }

    // Latest-version boxes are answered with OK and offers with Cancel, so no product page is
    // opened. Each outcome should cost exactly one request, record today's date and leave the
    // fetched bytes unchanged in the cache.
    void outcomeOnRequest()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, language);
        QFETCH(QString, message);
        GlobalUserData::getInstance()->setLanguage(language);
        m_server->setRoute(kConfigPath, Response::ok(config, "text/xml"));

        const QString seen = checkOnRequest(ModalResponder::clickButtonWithText(
            message == kLatest ? QString("OK") : QString("Cancel")));
        QVERIFY2(seen.contains(message), qPrintable(seen));
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(onlyConfigRequests());
        QCOMPARE(setting("LastCheckUpgradeDate"), today());
        QCOMPARE(DialogFixtures::readFile(cacheFile()), config);
    }

    void updateOpensTheProductPage_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("opened");
        QTest::newRow("Update") << "Update" << 1;
        QTest::newRow("Cancel") << "Cancel" << 0;
        QTest::newRow("close button") << "" << 0;
    }

    // OpenedUrls catches what the dialog hands to the desktop. Only the Update button should open
    // the home page set by initProgram, while Cancel and the close button open nothing.
    void updateOpensTheProductPage()
    {
        QFETCH(QString, answer);
        QFETCH(int, opened);
        OpenedUrls urls;
        m_server->setRoute(kConfigPath, Response::ok(linuxConfig("1.1", {{"1.1", "EN", "a"}})));
        checkOnRequest(answer.isEmpty() ? ModalResponder::clickChildNamed("closeButton")
                                        : ModalResponder::clickButtonWithText(answer));
        QCOMPARE(urls.urls.size(), opened);
        if (opened)
            QCOMPARE(urls.urls.first(), QUrl("https://velmorin.example/obrel/"));
    }

    void failedFetch_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("on request") << false;
        QTest::newRow("automatic") << true;
    }

    // The last-check date is set to an earlier day, so the test can see that a failed fetch leaves
    // it as it was and writes no cache, whichever road the check took.
    void failedFetch()
    {
        QFETCH(bool, automatic);
        setSetting("LastCheckUpgradeDate", "2021-01-01");
        m_server->setRoute(kConfigPath, Response::withStatus(404, "gone"));

        if (automatic) {
            ModalResponder responder;
            CheckUpgradeDialog dialog(nullptr);
            dialog.startCheck(true);
            bool ok = true;
            QVERIFY(fetchEnds(dialog, &ok));
            QVERIFY(!ok);
            // The downloader's own attempts, and not a word to the user.
            QCOMPARE(m_server->requestCount(kConfigPath), 4);
            QCOMPARE(responder.answeredCount() + responder.unexpectedCount(), 0);
        } else {
            const QString seen = checkOnRequest(ModalResponder::clickButtonWithText("OK"));
            QVERIFY2(seen.contains(kFetchFailed), qPrintable(seen));
        }
        QVERIFY(onlyConfigRequests());
        QCOMPARE(setting("LastCheckUpgradeDate"), QString("2021-01-01"));
        QVERIFY(!QFileInfo::exists(cacheFile()));
    }

    // A folder sits where the temporary download file should be written. The test expects the
    // fetch-failed message without a single request, so a download that cannot begin must be
    // reported before anything is sent.
    void fetchThatCannotStartIsReported()
    {
        // A folder where the download's temporary file should go.
        QVERIFY(!cacheDownload().isEmpty());
        QVERIFY(QDir().mkpath(cacheDownload()));
        const QString seen = checkOnRequest(ModalResponder::clickButtonWithText("OK"));
        QDir(cacheDownload()).removeRecursively();
        QVERIFY2(seen.contains(kFetchFailed), qPrintable(seen));
        QCOMPARE(m_server->requests().size(), 0);
    }

    // Each kind of refused answer runs on both roads: a document nested too deep, one a byte too
    // large, and an answer that never ends.
    void refusedConfigurations_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<bool>("automatic");
        Response endless = Response::ok(linuxConfig("1.1", {{"1.1", "EN", "a"}}));
        endless.endless = true;
        for (const bool automatic : {false, true}) {
            const char *road = automatic ? ", daily" : ", on request";
            QTest::newRow(qPrintable(QString("40,000 nested elements") + road))
                << Response::ok(deepConfig(), "text/xml") << automatic;
            QTest::newRow(qPrintable(QString("1 MB and a byte") + road))
                << Response::ok(oversizedConfig(), "text/xml") << automatic;
            QTest::newRow(qPrintable(QString("endless") + road)) << endless << automatic;
        }
    }

    // A configuration the reader would refuse is neither read nor cached, and
    // not fetched again: the check ends as a failed fetch.
    void refusedConfigurations()
    {
        QFETCH(Response, response);
        QFETCH(bool, automatic);
        setSetting("LastCheckUpgradeDate", "2021-01-01");
        m_server->setRoute(kConfigPath, response);

        if (automatic) {
            ModalResponder responder;
            CheckUpgradeDialog dialog(nullptr);
            dialog.startCheck(true);
            bool ok = true;
            QVERIFY(fetchEnds(dialog, &ok));
            QVERIFY(!ok);
            QCOMPARE(responder.answeredCount() + responder.unexpectedCount(), 0);
        } else {
            const QString seen = checkOnRequest(ModalResponder::clickButtonWithText("OK"));
            QVERIFY2(seen.contains(kFetchFailed), qPrintable(seen));
        }
        // Exactly one request is expected, unlike the four the downloader makes after a 404. A
        // refused answer is not retried, and neither the cache nor its temporary file may remain.
        QCOMPARE(m_server->requestCount(kConfigPath), 1);
        QVERIFY(!QFileInfo::exists(cacheFile()));
        QVERIFY(!QFileInfo::exists(cacheDownload()));
        QCOMPARE(setting("LastCheckUpgradeDate"), QString("2021-01-01"));
    }

    // The cache is unreadable, but today's date says it is current. The test expects it to be
    // deleted as soon as startCheck returns, before any waiting, and then fetched and written
    // again.
    void unreadableCacheIsDeletedAndFetchedAgain()
    {
        // Cached by an earlier version of the program the same day.
        DialogFixtures::writeFile(cacheFile(), deepConfig());
        setSetting("LastCheckUpgradeDate", today());
        const QByteArray current = linuxConfig("1.0.41", {{"1.0.41", "EN", "a"}});
        m_server->setRoute(kConfigPath, Response::ok(current));

        ModalResponder responder;
        CheckUpgradeDialog dialog(nullptr);
        dialog.startCheck(true);
        QVERIFY(!QFileInfo::exists(cacheFile()));
        QTRY_COMPARE(DialogFixtures::readFile(cacheFile()), current);
        QTRY_COMPARE(setting("LastCheckUpgradeDate"), today());
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(responder.answeredCount() + responder.unexpectedCount(), 0);
    }

    // The cache offers 1.1 while the server offers nothing. A question with no request shows that
    // a same-day automatic check reads the cache instead of the server.
    void sameDayAutomaticCheckReadsTheCache()
    {
        // The cache offers a new version while the server would not.
        DialogFixtures::writeFile(cacheFile(), linuxConfig("1.1", {{"1.1", "EN", "a"}}));
        setSetting("LastCheckUpgradeDate", today());
        m_server->setRoute(kConfigPath, Response::ok(linuxConfig("1.0.41", {})));

        ModalResponder responder;
        responder.answerNext(ModalResponder::clickButtonWithText("Cancel"));
        auto *dialog = new CheckUpgradeDialog(nullptr);
        dialog->startCheck(true);
        QTRY_VERIFY(responder.allAnswered());
        QVERIFY(responder.seenTexts().first().contains(kNewVersion));
        QCOMPARE(m_server->requests().size(), 0);
        delete dialog;
    }

    void automaticCheckFetchesOtherwise_data()
    {
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<bool>("cache");
        QTest::newRow("cache from an earlier day") << "2021-01-01" << true;
        QTest::newRow("no cache today") << today() << false;
    }

    // An automatic check should fetch once both when the cache is from an earlier day and when
    // today's date has no cache behind it. It then stores the answer and today's date, and says
    // nothing while up to date.
    void automaticCheckFetchesOtherwise()
    {
        QFETCH(QString, lastDate);
        QFETCH(bool, cache);
        if (cache)
            DialogFixtures::writeFile(cacheFile(), linuxConfig("1.1", {{"1.1", "EN", "a"}}));
        setSetting("LastCheckUpgradeDate", lastDate);
        const QByteArray current = linuxConfig("1.0.41", {{"1.0.41", "EN", "a"}});
        m_server->setRoute(kConfigPath, Response::ok(current));

        ModalResponder responder;
        CheckUpgradeDialog dialog(nullptr);
        dialog.startCheck(true);
        QVERIFY(fetchEnds(dialog));
        QCOMPARE(DialogFixtures::readFile(cacheFile()), current);
        QCOMPARE(setting("LastCheckUpgradeDate"), today());
        // Up to date: the daily check says nothing.
        QCOMPARE(responder.answeredCount() + responder.unexpectedCount(), 0);
        QCOMPARE(m_server->requests().size(), 1);
    }

    // The cache would offer 1.1, yet the server's answer decides the outcome, so a check on
    // request ignores the cache even on the same day.
    void checkOnRequestAlwaysFetches()
    {
        DialogFixtures::writeFile(cacheFile(), linuxConfig("1.1", {{"1.1", "EN", "a"}}));
        setSetting("LastCheckUpgradeDate", today());
        m_server->setRoute(kConfigPath, Response::ok(linuxConfig("1.0.41", {})));
        const QString seen = checkOnRequest(ModalResponder::clickButtonWithText("OK"));
        QVERIFY2(seen.contains(kLatest), qPrintable(seen));
        QCOMPARE(m_server->requests().size(), 1);
    }

    // LastVersion 1.1 is newer, but AutoCheckVersion equals the running version, so the daily
    // check stays silent while the check on request still offers the update.
    void dailyVersionAppliesOnlyToTheDailyCheck()
    {
        m_server->setRoute(kConfigPath,
                           Response::ok(linuxConfig("1.1", {{"1.1", "EN", "a"}}, "1.0.41")));
        {
            ModalResponder responder;
            CheckUpgradeDialog dialog(nullptr);
            dialog.startCheck(true);
            QVERIFY(fetchEnds(dialog));
            QCOMPARE(setting("LastCheckUpgradeDate"), today());
            QCOMPARE(responder.answeredCount() + responder.unexpectedCount(), 0);
        }
        const QString seen = checkOnRequest(ModalResponder::clickButtonWithText("Cancel"));
        QVERIFY2(seen.contains(kNewVersion), qPrintable(seen));
    }

    void closingTheCheckAbandonsIt_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close button") << false;
        QTest::newRow("Escape") << true;
    }

    // The stepped answer is held by the server. The close comes only once heldPieces reports the
    // request has arrived, and the answer is released after exec returns. The fetch must then end
    // as failed, without moving the last-check date.
    void closingTheCheckAbandonsIt()
    {
        QFETCH(bool, escape);
        setSetting("LastCheckUpgradeDate", "2021-01-01");
        Response held = Response::ok(linuxConfig("1.1", {{"1.1", "EN", "a"}}));
        held.stepped = true;
        m_server->setRoute(kConfigPath, held);

        ModalResponder responder;
        const ModalResponder::Answer close =
            escape ? ModalResponder::pressEscape() : ModalResponder::clickChildNamed("closeButton");
        // Closed while the server holds the answer.
        responder.answerNext([this, close](QWidget *modal) {
            if (!QTest::qWaitFor([this] { return m_server->heldPieces() == 1; }))
                qWarning("the update check sent no request");
            close(modal);
        });
        CheckUpgradeDialog dialog(nullptr);
        dialog.startCheck(false);
        auto *downloader = dialog.findChild<MyQtCustom::FileDownloadObj *>();
        QVERIFY(downloader);
        QSignalSpy finished(downloader, &MyQtCustom::FileDownloadObj::finished);
        dialog.exec();
        QCOMPARE(m_server->requestCount(kConfigPath), 1);
        // The answer goes out after the close; the fetch has ended without it.
        m_server->release();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(responder.answeredCount(), 1);
        QCOMPARE(responder.unexpectedCount(), 0);
        QCOMPARE(setting("LastCheckUpgradeDate"), QString("2021-01-01"));
    }

    // getUpdateContext lists only versions newer than the running 1.0.41. Each appears as "Ver: x
    // (Build: date)", then its lines, then two blank lines.
    void changeLogOfNewerVersions()
    {
        const QList<VerItem> items{
            {"1.2", "9 MB", "2024-07-01", "Faster\nSmaller\n", "0", "", ""},
            {"1.1", "8 MB", "2024-06-01", "Fix A\nFix B\n", "0", "", ""},
            {"1.0.41", "7 MB", "2024-05-01", "Current\n", "0", "", ""},
        };
        QCOMPARE(CheckUpgradeDialog::getUpdateContext(items),
                 QString("Ver: 1.2 (Build: 2024-07-01)\nFaster\nSmaller\n\n\n"
                         "Ver: 1.1 (Build: 2024-06-01)\nFix A\nFix B\n\n\n"));
    }

    // Unset settings let the check run. Automatically "0", or AutoCheckUpdate "FALSE", stops it,
    // but "false" does not, so the comparison is case-sensitive. Today's date in
    // LastCheckUpgradeDate1 stops it as well.
    void dailyTurn_data()
    {
        QTest::addColumn<QString>("automatically");
        QTest::addColumn<QString>("autoCheckUpdate");
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<bool>("runs");

        QTest::newRow("defaults") << QString() << QString() << QString() << true;
        QTest::newRow("preference on") << "1"
                                       << "TRUE"
                                       << "2021-01-01" << true;
        QTest::newRow("already today") << "1"
                                       << "TRUE" << today() << false;
        QTest::newRow("start-up switch off") << "0"
                                             << "TRUE"
                                             << "2021-01-01" << false;
        QTest::newRow("preference off") << "1"
                                        << "FALSE"
                                        << "2021-01-01" << false;
        QTest::newRow("preference in lower case") << "1"
                                                  << "false"
                                                  << "2021-01-01" << true;
    }

    void dailyTurn()
    {
        QFETCH(QString, automatically);
        QFETCH(QString, autoCheckUpdate);
        QFETCH(QString, lastDate);
        QFETCH(bool, runs);
        if (!automatically.isNull())
            setSetting("Automatically", automatically);
        if (!autoCheckUpdate.isNull())
            setSetting("AutoCheckUpdate", autoCheckUpdate);
        if (!lastDate.isNull())
            setSetting("LastCheckUpgradeDate1", lastDate);

        QCOMPARE(DailyUpdateCheck::takeTodaysTurn(), runs);
        // The day is taken whether or not the check runs: once a day at most.
        QCOMPARE(setting("LastCheckUpgradeDate1"), today());
        // The second call on the same day is expected to return false, whatever the row.
        QVERIFY(!DailyUpdateCheck::takeTodaysTurn());
    }
};

// QTEST_MAIN builds the application object the dialogs need and runs every private slot as a test.
QTEST_MAIN(tst_CheckUpgradeDialog)
#include "tst_checkupgradedialog.moc"
