/*
 * Tests the update dialog's download path against a local HTTP server. It covers which local file
 * name a package URL maps to, when a package is fetched, checked and opened, and when it is
 * refused. Each test builds a dialog, gives it candidate URLs and an expected MD5 through
 * setUpdateUrl, then calls updateButton_slots. Results are read from the server's request log, the
 * URLs collected in OpenedUrls, the update folder and whether the main window is still shown. init
 * wipes the update folder and starts a fresh server for each test, and cleanup drops the
 * size-limit setting so one test's limit does not reach the next; message boxes are answered by a
 * ModalResponder queued before the call that raises them.
 */
#include "common/FileDownloadObj.h"
#include "common/QCommonUtils.h"
#include "dialogs/HadUpgradeDialog.h"
#include "widgets/BgIconButton.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"

#include "DialogFixtures.h"
#include "LocalHttpServer.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

using DialogFixtures::OpenedUrls;
using MyQtCustom::ModalResponder;
using TestSupport::LocalHttpServer;
using Response = TestSupport::LocalHttpServer::Response;
// Registering Response as a metatype lets refusedPackages_data carry whole server answers in a
// QTest column.
Q_DECLARE_METATYPE(TestSupport::LocalHttpServer::Response)

namespace {

// Matched by containment against the first modal text in refusedPackages, so every refused row
// must show this message.
const QString kFailed = "Download update file failed, Please try again for other time.";

// Builds a fixed, non-constant byte pattern, for example bytes 5, 18 and 31 for i = 0, 1 and 2, so
// packages of different sizes differ in content and checksum.
QByteArray package(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + 5) & 0xFF);
    return data;
}

QString md5Of(const QByteArray &data)
{
    // toHex gives lowercase hex, so toLower in matchingPackageIsOpenedWithoutDownload changes
    // nothing, while toUpper in staleExistingPackageIsReplaced tests case-insensitive matching.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString updateFolder()
{
    return MyQtCustom::QCommonUtils::GetUpdateTempFolder();
}

} // namespace

// The update download: which file it writes, when it opens it, and that a
// package is opened only when its checksum matches and the dialog is open.
class tst_HadUpgradeDialog : public QObject
{
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so routes and request counts do not carry over
    // between tests.
    LocalHttpServer *m_server = nullptr;
    // Tests read the URLs handed out for opening from m_opened->urls; a fresh list per test keeps
    // checks such as size() == 1 exact.
    OpenedUrls *m_opened = nullptr;

    // The path matches the route the tests register, so the server answers it, and its .deb suffix
    // decides the local file name.
    QString packageUrl() const { return m_server->url("/dl/halcrest-1.1.deb"); }
    QString packagePath() const
    {
        // The expected local name is the URL path's suffix, here .deb, appended to
        // Halcrest-update, as the packageName rows show.
        return MyQtCustom::QCommonUtils::PathInFolder(updateFolder(), "Halcrest-update.deb");
    }

private slots:
    void initTestCase() { DialogFixtures::initProgram(); }

    void init()
    {
        // A folder answer of "" would be the working folder.
        QVERIFY(!updateFolder().isEmpty());
        // Deleting the folder means no package or .tmp file from an earlier test can satisfy a
        // checksum or an existence check.
        QDir(updateFolder()).removeRecursively();
        m_server = new LocalHttpServer;
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        m_opened = new OpenedUrls;
        // Tests that end in an install check that the main window then hides, so it has to be
        // visible at the start.
        DialogFixtures::mainWindow()->show();
    }

    void cleanup()
    {
        // refusedPackages sets a 64 KiB limit; removing the key returns the other tests to the
        // dialog's default.
        QSettings("Velmorin", "Halcrest").remove("UpdatePackageMaxBytes");
        delete m_opened;
        delete m_server;
    }

    // The rows show that the suffix comes from the URL path alone and is lowercased (AppImage
    // becomes appimage). It is dropped when it is absent, appears only in the query, or is not a
    // plain word such as "b%20c".
    void packageName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("disk image") << "https://h/x/setup.dmg"
                                    << "Halcrest-update.dmg";
        QTest::newRow("two-letter suffix") << "https://h/file.gz"
                                           << "Halcrest-update.gz";
        QTest::newRow("four-letter suffix") << "https://h/a.AppImage"
                                            << "Halcrest-update.appimage";
        QTest::newRow("query and fragment ignored") << "https://h/pkg.deb?token=a.exe#x.sh"
                                                    << "Halcrest-update.deb";
        QTest::newRow("no suffix") << "https://h/download"
                                   << "Halcrest-update";
        QTest::newRow("suffix only in the query") << "https://h/dl?name=a.exe"
                                                  << "Halcrest-update";
        QTest::newRow("suffix that is no plain word") << "https://h/a.b%20c"
                                                      << "Halcrest-update";
    }

    void packageName()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(HadUpgradeDialog::packageFileName(url), name);
    }

    void downloadedPackageIsOpened()
    {
        const QByteArray bytes = package(300000);
        m_server->setRoute("/dl/halcrest-1.1.deb", Response::ok(bytes));
        HadUpgradeDialog dialog(nullptr);
        dialog.setUpdateUrl({packageUrl()}, md5Of(bytes));
        dialog.updateButton_slots();

        // QTRY waits because the download and the opening finish after updateButton_slots has
        // returned.
        QTRY_COMPARE(m_opened->urls.size(), 1);
        QCOMPARE(m_opened->urls.first(), QUrl::fromLocalFile(packagePath()));
        QCOMPARE(DialogFixtures::readFile(packagePath()), bytes);
        // The saved package must carry the executable bit, and no .tmp file may remain beside it.
        QVERIFY(QFileInfo(packagePath()).isExecutable());
        QVERIFY(!QFileInfo::exists(packagePath() + ".tmp"));
        // The main window closes through its normal close path.
        QTRY_VERIFY(!DialogFixtures::mainWindow()->isVisible());
        QVERIFY(!dialog.isVisible());
    }

    void matchingPackageIsOpenedWithoutDownload()
    {
        // A 5000-byte package is already in place with a matching checksum.
        const QByteArray bytes = package(5000);
        QVERIFY(DialogFixtures::writeFile(packagePath(), bytes));
        HadUpgradeDialog dialog(nullptr);
        // The checksum's letter case does not matter.
        dialog.setUpdateUrl({packageUrl()}, md5Of(bytes).toLower());
        dialog.updateButton_slots();
        // Plain QCOMPARE with no QTRY, and zero server requests, show that a matching local file
        // is opened at once without a download.
        QCOMPARE(m_opened->urls, QList<QUrl>{QUrl::fromLocalFile(packagePath())});
        QCOMPARE(m_server->requests().size(), 0);
        QTRY_VERIFY(!DialogFixtures::mainWindow()->isVisible());
    }

    void staleExistingPackageIsReplaced()
    {
        const QByteArray bytes = package(4000);
        // The old content fails the checksum, so it must be replaced through exactly one download.
        QVERIFY(DialogFixtures::writeFile(packagePath(), "an older package"));
        m_server->setRoute("/dl/halcrest-1.1.deb", Response::ok(bytes));
        HadUpgradeDialog dialog(nullptr);
        dialog.setUpdateUrl({packageUrl()}, md5Of(bytes).toUpper());
        dialog.updateButton_slots();
        QTRY_COMPARE(m_opened->urls.size(), 1);
        QCOMPARE(DialogFixtures::readFile(packagePath()), bytes);
        QCOMPARE(m_server->requestCount("/dl/halcrest-1.1.deb"), 1);
        QTRY_VERIFY(!DialogFixtures::mainWindow()->isVisible());
    }

    void refusedPackages_data()
    {
        QTest::addColumn<QString>("expectedMd5");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<Response>("response");
        QTest::addColumn<int>("requests");
        // This is a route path, not a full URL; refusedPackages turns non-blank entries into
        // server URLs.
        const QStringList url{"/dl/halcrest-1.1.deb"};
        const Response fine = Response::ok(package(3000));
        // With no checksum nothing is fetched, even though the server would answer.
        QTest::newRow("empty checksum") << QString() << url << fine << 0;
        // The same package would come again: it is fetched once.
        QTest::newRow("wrong checksum") << md5Of("something else") << url << fine << 1;
        // An empty list and a whitespace-only entry are both refused before any request.
        QTest::newRow("no address") << md5Of("x") << QStringList{} << fine << 0;
        QTest::newRow("blank address") << md5Of("x") << QStringList{"  "} << fine << 0;
        // Over the size limit of the setting (64 KiB here).
        Response endless = fine;
        endless.endless = true;
        // The checksum would match package(3000), so this refusal has to come from the body
        // running past the limit, after one request.
        QTest::newRow("endless body") << md5Of(package(3000)) << url << endless << 1;
        Response large = Response::ok(package(200000));
        // 200000 bytes is above the 65536-byte limit and the checksum matches, so only the size
        // can cause this refusal.
        large.stallAfter = 0;
        QTest::newRow("announced length over the limit")
            << md5Of(package(200000)) << url << large << 1;
    }

    void refusedPackages()
    {
        QFETCH(QString, expectedMd5);
        QFETCH(QStringList, urls);
        QFETCH(Response, response);
        QFETCH(int, requests);
        // 65536 bytes is above the 3000-byte package but below the two large rows.
        DialogFixtures::setSetting("UpdatePackageMaxBytes", "65536");
        m_server->setRoute("/dl/halcrest-1.1.deb", response);
        QStringList addresses;
        // Blank entries are passed on unchanged, so the dialog sees the whitespace text itself.
        for (const QString &url : urls)
            addresses << (url.trimmed().isEmpty() ? url : m_server->url(url));

        ModalResponder responder;
        // The failure box is modal; its OK answer is queued before updateButton_slots so the test
        // does not block.
        responder.answerNext(ModalResponder::clickButtonWithText("OK"));
        HadUpgradeDialog dialog(nullptr);
        dialog.setUpdateUrl(addresses, expectedMd5);
        dialog.updateButton_slots();
        // kHangLimitMs bounds the wait, so a download that never ends fails the test instead of
        // hanging it.
        QTRY_VERIFY_WITH_TIMEOUT(responder.allAnswered(), TestSupport::kHangLimitMs);
        QVERIFY(responder.seenTexts().first().contains(kFailed));
        // The wrong-checksum row expects one request: the package is fetched once and not retried.
        QCOMPARE(m_server->requestCount("/dl/halcrest-1.1.deb"), requests);
        QVERIFY(m_opened->urls.isEmpty());
        // Neither the final file nor the temporary one may remain after a refusal.
        QVERIFY(!QFileInfo::exists(packagePath()));
        QVERIFY(!QFileInfo::exists(packagePath() + ".tmp"));
        // The main window stays shown because nothing was installed.
        QVERIFY(DialogFixtures::mainWindow()->isVisible());
    }

    void existingPackageWithoutChecksumIsKept()
    {
        QVERIFY(DialogFixtures::writeFile(packagePath(), "unknown package"));
        ModalResponder responder;
        responder.answerNext(ModalResponder::clickButtonWithText("OK"));
        HadUpgradeDialog dialog(nullptr);
        // Without a checksum the existing file cannot be verified, so it is neither opened nor
        // replaced; OK dismisses the message box.
        dialog.setUpdateUrl({packageUrl()}, QString());
        dialog.updateButton_slots();
        QTRY_VERIFY(responder.allAnswered());
        QVERIFY(m_opened->urls.isEmpty());
        QCOMPARE(DialogFixtures::readFile(packagePath()), QByteArray("unknown package"));
    }

    void closingCancelsTheDownload_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
    }

    void closingCancelsTheDownload()
    {
        QFETCH(QString, how);
        const QByteArray bytes = package(40000);
        Response slow = Response::ok(bytes);
        // 40000 bytes in 4000-byte chunks makes ten chunks. With stepped set, release() lets one
        // chunk through, as the wait for 4000 received bytes shows, and release(9) sends the other
        // nine.
        slow.chunkSize = 4000;
        slow.stepped = true;
        m_server->setRoute("/dl/halcrest-1.1.deb", slow);

        ModalResponder responder;
        auto *dialog = new HadUpgradeDialog(nullptr);
        dialog->setUpdateUrl({packageUrl()}, md5Of(bytes));
        dialog->show();
        // Queued with no action, so the test relies on unexpectedCount staying 0 rather than on
        // clicking anything.
        responder.answerNext([](QWidget *) {});
        dialog->updateButton_slots();
        // The downloader is a child of the dialog; the spy attaches before any chunk is released
        // so the finished signal cannot be missed.
        auto *downloader = dialog->findChild<MyQtCustom::FileDownloadObj *>();
        QVERIFY(downloader);
        QSignalSpy finished(downloader, &MyQtCustom::FileDownloadObj::finished);
        m_server->release();
        QTRY_COMPARE(downloader->receivedBytes(), qint64(4000));
        if (how == "close")
            ModalResponder::click(dialog->closeButton());
        else if (how == "cancel")
            dialog->cancelButton_slots();
        else
            ModalResponder::pressEscape()(dialog);
        // Each of the three ways hides the dialog at once, while nine chunks are still held back.
        QVERIFY(!dialog->isVisible());

        // The rest of the package goes out; the download has ended without it.
        m_server->release(9);
        QTRY_COMPARE(finished.size(), 1);
        // A first argument of false means the download reported no success, even though all 40000
        // bytes were sent.
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(m_opened->urls.isEmpty());
        QVERIFY(!QFileInfo::exists(packagePath()));
        QVERIFY(!QFileInfo::exists(packagePath() + ".tmp"));
        QCOMPARE(responder.unexpectedCount(), 0);
        QVERIFY(DialogFixtures::mainWindow()->isVisible());
        // The dialog is deleted only after finished arrived, so its downloader outlived the
        // cancellation.
        delete dialog;
    }

    void progressText_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        // Bar units are bytes divided by 1000 and truncated, so 83886080 gives 83886 and 1572864
        // gives 1572; the text uses 1024-based units, so 1572864 shows as 1.50 MB.
        QTest::newRow("megabytes") << qint64(1572864) << qint64(83886080)
                                   << "Downloading Update... 1.50 MB / 80.00 MB" << 83886 << 1572;
        // With total -1 the text drops the figures, and the maximum is 20971, that is 20971520
        // bytes (20 MiB) divided by 1000.
        QTest::newRow("unknown size")
            << qint64(0) << qint64(-1) << "Downloading Update" << 20971 << 0;
        // 5000 bytes show as 4.88 KB (5000/1024), yet the total reads 2.00 MB and the maximum 2102
        // stays above the value 5, so a reached size does not fill the bar.
        QTest::newRow("size reached") << qint64(5000) << qint64(5000)
                                      << "Downloading Update... 4.88 KB / 2.00 MB" << 2102 << 5;
    }

    void progressText()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QFETCH(int, maximum);
        QFETCH(int, value);
        HadUpgradeDialog dialog(nullptr);
        dialog.downloadProgress_slots(done, total);
        QCOMPARE(dialog.progressLabel()->text(), text);
        QCOMPARE(dialog.progressBar()->maximum(), maximum);
        QCOMPARE(dialog.progressBar()->value(), value);
    }

    void changeLogIsPlainTextThatScrolls()
    {
        HadUpgradeDialog dialog(nullptr);
        // Markup and a link in the log must show literally, and the 40 extra lines make the label
        // taller than its scroll area.
        QString log = "Ver: 1.1 (Build: 2024-06-01)\n<b>not bold</b> <a href=\"x\">x</a>\n";
        for (int i = 0; i < 40; ++i)
            log += "Line " + QString::number(i) + "\n";
        dialog.setUpdateText(log);
        QCOMPARE(dialog.changeLogLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.changeLogLabel()->text(), log);
        QVERIFY(dialog.changeLogLabel()->height() > dialog.changeLogArea()->height());
        QCOMPARE(dialog.changeLogLabel()->width(), dialog.changeLogArea()->width());
    }

    void layouts()
    {
        HadUpgradeDialog dialog(nullptr);
        // With a forced update only the update button remains, moved to x 85; an optional update
        // shows Cancel at x 151 and Update at x 311, both on row y 427.
        QCOMPARE(dialog.size(), QSize(582, 487));
        dialog.setMustUpdate(true);
        QVERIFY(!dialog.cancelButton()->isVisibleTo(&dialog));
        QVERIFY(!dialog.closeButton()->isVisibleTo(&dialog));
        QCOMPARE(dialog.updateButton()->geometry(), QRect(85, 427, 120, 30));
        dialog.setMustUpdate(false);
        QVERIFY(dialog.cancelButton()->isVisibleTo(&dialog));
        QCOMPARE(dialog.cancelButton()->geometry(), QRect(151, 427, 120, 30));
        QCOMPARE(dialog.updateButton()->geometry(), QRect(311, 427, 120, 30));

        // An empty address list makes the update fail; the message box is answered before
        // updateButton_slots returns, which is why allAnswered is checked without QTRY.
        dialog.setUpdateUrl({}, QString());
        ModalResponder responder;
        responder.answerNext(ModalResponder::clickButtonWithText("OK"));
        dialog.updateButton_slots();
        QVERIFY(responder.allAnswered());
        // After the failure the dialog is 200 pixels shorter, hides the change log and keeps the
        // progress bar.
        QCOMPARE(dialog.size(), QSize(582, 287));
        QCOMPARE(dialog.backgroundWidget()->size(), QSize(582, 287));
        QVERIFY(!dialog.changeLogArea()->isVisibleTo(&dialog));
        QVERIFY(dialog.progressBar()->isVisibleTo(&dialog));
    }

    void fallbackLinkOpensOnlyWebPages_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        // Only http and https links are opened; a file URL and an empty link open nothing.
        QTest::newRow("product page") << "https://velmorin.example/obrel/" << true;
        QTest::newRow("plain web page") << "http://velmorin.example/obrel/" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }

    void fallbackLinkOpensOnlyWebPages()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        HadUpgradeDialog dialog(nullptr);
        // Emitting linkActivated stands in for a click on the label.
        emit dialog.linkLabel()->linkActivated(link);
        QCOMPARE(m_opened->urls.size(), opened ? 1 : 0);
    }

    void fallbackLinkNamesTheProductPage()
    {
        const QByteArray bytes = package(2000);
        QVERIFY(DialogFixtures::writeFile(packagePath(), bytes));
        HadUpgradeDialog dialog(nullptr);
        dialog.setUpdateUrl({packageUrl()}, md5Of(bytes));
        // startDownload is called directly with a matching package present; the fallback link must
        // still point at the product page.
        dialog.startDownload();
        QVERIFY(dialog.linkLabel()->text().contains(
            "href=\"https://velmorin.example/obrel/\"> click here </a>"));
    }
};

QTEST_MAIN(tst_HadUpgradeDialog)
#include "tst_hadupgradedialog.moc"
