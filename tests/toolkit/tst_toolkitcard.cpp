// The toolkit card: its states, texts and colours, and the download, digest
// check, unpack and launch of a package served by a local HTTP server.
#include "ToolkitFixtures.h"
#include "common/ProgramPaths.h"

#include "common/GlobalUserData.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"
#include "toolkit/ToolKitItemWidget.h"
#include "toolkit/ToolKitListWidget.h"
#include "widgets/MyTempButton2.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSharedPointer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace ToolkitFixtures;

namespace {

// A 48 x 48 icon of noise (too much for a file-size limit of 64 bytes), as
// the records carry it.
QImage noiseIcon(quint32 seed)
{
    // The noise does not compress, so the PNG is far larger than 64 bytes; setting the alpha byte
    // keeps every pixel opaque, so a saved and reloaded icon compares equal, and each seed gives
    // its own reproducible icon.
    QImage icon(48, 48, QImage::Format_ARGB32);
    QRandomGenerator noise(seed);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            icon.setPixel(x, y, noise.generate() | 0xff000000u);
    return icon;
}

// Encodes the icon the way the records carry it in Icon_Data.
QString iconData(const QImage &icon)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, the same value as "before" when no icon was cached.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace
using TestSupport::LocalHttpServer;
using ToolkitFixtures::ZipEntry;

// Records the links handed to the desktop instead of opening a browser.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by the name "open" given to setUrlHandler, so renaming it
    // breaks the catch.
    void open(const QUrl &url) { opened << url; }
};

// Tests one toolkit card over a local HTTP server on a fresh folder set for each test: the state
// it shows for what is installed, its texts and colours, and the whole path of a download, digest
// check, unpack, store entry and launch, with each way that path can be refused or fail.
class ToolkitCardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statesFollowTheInstalledCheck_data();
    void statesFollowTheInstalledCheck();
    void installedVersionKeepsThreeParts();
    void chineseInterfaceUsesChineseTexts();
    void recordButtonColoursFillTheirDefaults();
    void freeToolkitsShowTheBadge();
    void helpLinkOpensOnlyWebPages_data();
    void helpLinkOpensOnlyWebPages();
    void zipPackageIsDownloadedUnpackedAndOpened();
    void wrongDigestIsNotFetchedAgain();
    void secondAddressIsTriedAfterANetworkError();
    void failedDownloadsDropTheCachedServerList();
    void downloadWithoutItsFolderIsRefusedWithTheReason();
    void stalledDownloadIsGivenUp();
    void tricklingDownloadIsGivenUp();
    void archiveWithAnEscapingEntryIsRefused();
    void packagesOverTheSizeLimitAreRefusedWhileArriving_data();
    void packagesOverTheSizeLimitAreRefusedWhileArriving();
    void linkUnderAFatHostIsRefusedBeforeUnpacking();
    void failedUnpackLeavesTheInstallFolderAsItWas();
    void packageWithoutArchiveSuffixIsNotUnpacked();
    void installerRunsOnlyWithTheNamedDigest_data();
    void installerRunsOnlyWithTheNamedDigest();
    void packageOverHttpsNeedsATrustedCertificate();
    void reloadDuringADownloadLeavesNoPartialFile();
    void iconCacheKeepsTheEarlierIconOnAFullDisk_data();
    void iconCacheKeepsTheEarlierIconOnAFullDisk();
    void unreadableIconCacheIsWrittenAgain_data();
    void unreadableIconCacheIsWrittenAgain();

private:
    QSharedPointer<ToolKitRecord> packageRecord(const QString &url, const QString &md5) const;
    ToolKitItemWidget *makeCard(const QSharedPointer<ToolKitRecord> &record);
    // Builds a zip of the given files under the work folder with 7z and returns its bytes, or an
    // empty array on failure.
    QByteArray makeZip(const QString &name, const QStringList &files);
    QString installFolder() const;
    QString downloadFolder() const { return MyQtCustom::QCommonUtils::GetUpdateTempFolder(); }
    // "" when there is no download folder: no path is built at the root.
    QString downloadFile(const QString &name) const
    {
        return MyQtCustom::QCommonUtils::PathInFolder(downloadFolder(), name);
    }
    // The cache name is the title without its space, under toolkits/ in the download folder.
    QString iconCache() const { return downloadFile("toolkits/ClipCutter.png"); }
    // Lower-case hexadecimal; zipPackageIsDownloadedUnpackedAndOpened upper-cases it to show that
    // case does not matter.
    static QString md5Of(const QByteArray &bytes)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }

    // Each test gets new temporary folders and a new server from init(); the window owns every
    // card made, so resetting it deletes them.
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QWidget> m_window;
    QByteArray m_zip;
};

void ToolkitCardTest::initTestCase()
{
    initProgram();
    // The global user data is made once per process; init() only changes its language.
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.0");
}

void ToolkitCardTest::init()
{
    // Set back to EN before every test, since chineseInterfaceUsesChineseTexts switches it to ZH.
    GlobalUserData::getInstance()->setLanguage("EN");
    m_appDir.reset(new QTemporaryDir);
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_appDir->isValid() && m_work->isValid());
    QDir().mkpath(m_appDir->path() + "/data");
    // The application folder is set before anything reads it; the "appfolder" state row puts a
    // program under it.
    g_AppDirPath = m_appDir->path();
    m_server.reset(new LocalHttpServer);
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    // The web server points at this test's server, whose port changes with every test.
    setWebServer(m_server->baseUrl());
    // A folder answer of "" would be the working folder.
    QVERIFY(!downloadFolder().isEmpty());
    // The download and install folders live outside the temporary folders, so they and the
    // product's settings store are emptied before each test, or one test's package or installer
    // would change the next test's state.
    QDir(downloadFolder()).removeRecursively();
    QDir(installFolder()).removeRecursively();
    QSettings("VelmorinTest", "Cutter").clear();
    m_window.reset(new QWidget);
    m_window->resize(400, 300);
    m_window->show();

    // The package: a program that leaves a marker beside itself when run.
    m_zip = makeZip("tool.zip", {"bin/tool.sh"});
    QVERIFY(!m_zip.isEmpty());
}

void ToolkitCardTest::cleanup()
{
    // The package size limit is stored in the application's settings, so it is removed here, or
    // the limit of packagesOverTheSizeLimitAreRefusedWhileArriving would hold for the tests after
    // it.
    QSettings("Velmorin", "Halcrest").remove("ToolkitPackageMaxBytes");
    // The window, and with it every card, goes before the server that the cards download from.
    m_window.reset();
    m_server.reset();
}

QString ToolkitCardTest::installFolder() const
{
    // Under the home folder, so these tests are meant for a scratch HOME.
    return QDir::homePath() + "/Documents/Velmorin/Halcrest/VelmorinTest/Cutter";
}

QByteArray ToolkitCardTest::makeZip(const QString &name, const QStringList &files)
{
    const QString source = m_work->path() + "/src";
    QDir().mkpath(source + "/bin");
    const QString program = source + "/bin/tool.sh";
    // The program is written once per work folder: it touches launched.marker next to itself, and
    // only its owner may read, write and run it, so the unpacked copy must be executable for the
    // launch test to work.
    if (!QFileInfo::exists(program)) {
        writeFile(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/launched.marker\"\n");
        QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString zip = m_work->path() + "/" + name;
    QFile::remove(zip);
    // Same 7z call as in the archive tests: add (a), no progress output (-bd), zip type.
    QStringList arguments{"a", "-bd", "-tzip", zip};
    arguments << files;
    QProcess process;
    process.setWorkingDirectory(source);
    process.start(Get7zExePath(), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    QFile file(zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSharedPointer<ToolKitRecord> ToolkitCardTest::packageRecord(const QString &url,
                                                             const QString &md5) const
{
    auto record = QSharedPointer<ToolKitRecord>::create();
    record->PRODUCTINFO_COMPANY = "VelmorinTest";
    record->PRODUCTINFO_NAME = "Cutter";
    record->Title = "Clip Cutter";
    record->Desc = "Cuts clips.";
    // Version 2.0.1 gives the installer name ClipCutter201.exe and the CurrentVersion the store
    // should hold after installing.
    record->Version = "2.0.1";
    record->Exec_Name = "bin/tool.sh";
    record->FileMD5 = md5;
    record->DownloadURL1 = url;
    return record;
}

// 310 x 165 is the size the button and badge positions below are checked against; the record is
// set before layout and content, and the card shows inside the shared window.
ToolKitItemWidget *ToolkitCardTest::makeCard(const QSharedPointer<ToolKitRecord> &record)
{
    auto *card = new ToolKitItemWidget(m_window.get());
    card->setGeometry(0, 0, 310, 165);
    card->setRecord(record);
    card->layoutWidgets();
    card->updateContent();
    card->show();
    return card;
}

// As the rows show: state 0 opens a program, 1 downloads, 3 runs an installer, 4 opens a help
// link.
void ToolkitCardTest::statesFollowTheInstalledCheck_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<int>("state");
    QTest::newRow("help link only") << "help"
                                    << "More..." << 4;
    QTest::newRow("title only") << "bare"
                                << "Download" << 1;
    QTest::newRow("package not installed") << "package"
                                           << "Download" << 1;
    QTest::newRow("store names a program") << "store"
                                           << "Open" << 0;
    QTest::newRow("program in the application folder") << "appfolder"
                                                       << "Open" << 0;
    QTest::newRow("installer in the download folder") << "installer"
                                                      << "Install" << 3;
    QTest::newRow("record's own button text") << "owntext"
                                              << "Launch" << 0;
}

void ToolkitCardTest::statesFollowTheInstalledCheck()
{
    QFETCH(QString, setup);
    QFETCH(QString, buttonText);
    QFETCH(int, state);
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    const QString program = m_work->path() + "/program";
    QVERIFY(writeFile(program, "#!/bin/sh\n"));
    if (setup == "help") {
        // With no digest and a help link, the card is help only.
        record->FileMD5.clear();
        record->HelpLink = "https://velmorin.example/help";
        // Even an installed program does not change a help-only card.
        QSettings("VelmorinTest", "Cutter").setValue("ExecuteFilename", program);
    } else if (setup == "bare") {
        *record = ToolKitRecord();
        record->Title = "Bare";
    } else if (setup == "store" || setup == "owntext") {
        QSettings("VelmorinTest", "Cutter").setValue("ExecuteFilename", program);
        if (setup == "owntext")
            record->UIBtnTXT = "Launch";
    } else if (setup == "appfolder") {
        // Exec_Name is bin/tool.sh, so a program at that path under the application folder counts
        // as installed.
        QVERIFY(writeFile(m_appDir->path() + "/bin/tool.sh", "#!/bin/sh\n"));
    } else if (setup == "installer") {
        QVERIFY(writeFile(downloadFile("ClipCutter201.exe"), "x"));
    }
    ToolKitItemWidget *card = makeCard(record);
    QCOMPARE(card->state(), state);
    QCOMPARE(card->actionButton()->text(), buttonText);
    QCOMPARE(card->titleLabel()->text(), record->Title);
    // Fitted to its text, 16 pixels from the card's right edge.
    QCOMPARE(card->actionButton()->geometry().right() + 1, 310 - 16);
    QCOMPARE(card->actionButton()->geometry().y(), 165 - 35);

    if (setup == "bare") {
        // Without a digest the button starts nothing.
        QTest::mouseClick(card->actionButton(), Qt::LeftButton);
        QVERIFY(!card->isBusy());
        QVERIFY(card->progressBar()->isHidden());
    }
}

void ToolkitCardTest::installedVersionKeepsThreeParts()
{
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    ToolKitItemWidget *card = makeCard(record);
    // With no CurrentVersion stored the card reports 1.0.0; a stored four-part version keeps its
    // first three parts, and a two-part one is kept as it is.
    QCOMPARE(card->installedVersion(), QString("1.0.0"));
    QSettings("VelmorinTest", "Cutter").setValue("CurrentVersion", "3.4.5.6");
    card->checkInstalled();
    QCOMPARE(card->installedVersion(), QString("3.4.5"));
    QSettings("VelmorinTest", "Cutter").setValue("CurrentVersion", "3.4");
    card->checkInstalled();
    QCOMPARE(card->installedVersion(), QString("3.4"));
}

void ToolkitCardTest::chineseInterfaceUsesChineseTexts()
{
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    // Only the description has a Chinese text here.
    record->Desc_ZH = "剪辑";
    ToolKitItemWidget *card = makeCard(record);
    QCOMPARE(card->titleLabel()->text(), QString("Clip Cutter"));

    GlobalUserData::getInstance()->setLanguage("ZH");
    card->updateContent();
    // Under ZH the title is taken only from a Chinese title, and the record has none.
    QCOMPARE(card->titleLabel()->text(), QString()); // no Chinese title: empty
    QCOMPARE(card->descriptionLabel()->text(), QString("剪辑"));
    // With no button text in the record the default "Download" is shown; once the record has both
    // texts, the ZH one is shown.
    QCOMPARE(card->actionButton()->text(), QString("Download"));
    record->UIBtnTXT = "Get";
    record->UIBtnTXT_ZH = "下载";
    card->updateContent();
    QCOMPARE(card->actionButton()->text(), QString("下载"));
}

void ToolkitCardTest::recordButtonColoursFillTheirDefaults()
{
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    record->UIBtncolor = "#123456";
    record->UIbgcolor = "#202020";
    ToolKitItemWidget *card = makeCard(record);
    // The card writes its defaults into the shared record itself: the light colour takes the
    // button colour and the text colour white.
    QCOMPARE(record->UIBtnlightcolor, QString("#123456"));
    QCOMPARE(record->UIBtnTXTcolor, QString("#ffffff"));
    QVERIFY(card->actionButton()->normalStyleSheet.contains("color:#ffffff"));
    QVERIFY(card->actionButton()->normalStyleSheet.contains("background-color:#123456"));
    QVERIFY(card->actionButton()->lightStyleSheet.contains("background-color:#123456"));
}

void ToolkitCardTest::freeToolkitsShowTheBadge()
{
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    ToolKitItemWidget *card = makeCard(record);
    QVERIFY(card->badge()->isHidden());
    // "TRUE" in capitals is enough to show the badge.
    record->Free = "TRUE";
    card->updateContent();
    QVERIFY(!card->badge()->isHidden());
    // 40 x 40 in the top right corner, one pixel in from the top and right edges: x = 310 - 41 =
    // 269.
    QCOMPARE(card->badge()->geometry(), QRect(310 - 41, 1, 40, 40));
    QVERIFY(!QPixmap(":/images/free.png").isNull());
    QVERIFY(card->badge()->autoFillBackground());
}

void ToolkitCardTest::helpLinkOpensOnlyWebPages_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://velmorin.example/tool" << true;
    QTest::newRow("http") << "http://velmorin.example/tool" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("no scheme") << "/etc/passwd" << false;
    QTest::newRow("other scheme") << "ftp://velmorin.example/x" << false;
}

void ToolkitCardTest::helpLinkOpensOnlyWebPages()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    LinkCatcher catcher;
    // Every scheme in the rows goes to the catcher, so a click opens no real browser or file
    // viewer, and a refused link is seen as no call at all.
    for (const char *scheme : {"http", "https", "file", "ftp"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    auto record = packageRecord(QString(), QString());
    record->HelpLink = link;
    ToolKitItemWidget *card = makeCard(record);
    QCOMPARE(card->state(), 4);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    // The handlers are removed before the checks, so a failed QCOMPARE cannot leave them set for
    // later tests.
    for (const char *scheme : {"http", "https", "file", "ftp"})
        QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(catcher.opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(catcher.opened.first(), QUrl(link));
}

void ToolkitCardTest::zipPackageIsDownloadedUnpackedAndOpened()
{
    const QString md5 = md5Of(m_zip).toUpper(); // compared without regard to case
    LocalHttpServer::Response package = LocalHttpServer::Response::ok(m_zip, "application/zip");
    package.chunkSize = 64;
    package.chunkIntervalMs = 20;
    m_server->setRoute("/pkg/tool.zip", package);
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5);
    ToolKitItemWidget *card = makeCard(record);
    QCOMPARE(card->state(), 1);

    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QVERIFY(card->isBusy());
    QVERIFY(!card->progressBar()->isHidden());
    QVERIFY(card->actionButton()->isHidden());
    // The whole download, check and unpack must end in the installed state within the hang limit.
    QTRY_COMPARE_WITH_TIMEOUT(card->state(), 0, TestSupport::kHangLimitMs);

    const QString program = installFolder() + "/bin/tool.sh";
    QVERIFY(QFileInfo(program).isExecutable());
    // After unpacking, the store names the program in the install folder and the record's version.
    QCOMPARE(storeValue("VelmorinTest", "Cutter", "ExecuteFilename"), program);
    QCOMPARE(storeValue("VelmorinTest", "Cutter", "CurrentVersion"), QString("2.0.1"));
    // The package stays in the download folder under its digest; the .part name used while it
    // arrives is gone.
    QVERIFY(QFileInfo::exists(downloadFile(md5)));
    QVERIFY(!QFileInfo::exists(downloadFile(md5 + ".part")));
    QVERIFY(card->progressBar()->isHidden());
    QVERIFY(!card->actionButton()->isHidden());
    QCOMPARE(card->actionButton()->text(), QString("Open"));
    // Exactly one request: the package is not fetched again to open it.
    QCOMPARE(m_server->requestCount("/pkg/tool.zip"), 1);

    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    // The second click runs the installed program, which leaves its marker next to itself in bin/.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(installFolder() + "/bin/launched.marker"),
                             TestSupport::kHangLimitMs);
}

void ToolkitCardTest::wrongDigestIsNotFetchedAgain()
{
    m_server->setRoute("/pkg/tool.zip", LocalHttpServer::Response::ok(m_zip));
    // The server's package never matches this digest, so every download is refused at the check.
    const QString md5 = md5Of("something else");
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5);
    ToolKitItemWidget *card = makeCard(record);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("package digest .* does not match"));
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), TestSupport::kHangLimitMs);
    // The card sets no check of its own after a refusal: look now.
    card->m_timer_check_slots();
    // The same address would bring the same package: it is asked once.
    QCOMPARE(m_server->requestCount("/pkg/tool.zip"), 1);
    QCOMPARE(card->attemptCount(), 1);
    QCOMPARE(card->state(), 1);
    // A refusal leaves no install folder, no store entry and no file in the download folder.
    QVERIFY(!QFileInfo::exists(installFolder()));
    QVERIFY(storeValue("VelmorinTest", "Cutter", "ExecuteFilename").isEmpty());
    QVERIFY(QDir(downloadFolder()).entryList(QDir::Files).isEmpty());
}

void ToolkitCardTest::secondAddressIsTriedAfterANetworkError()
{
    // A 404 from the first address counts as a failure of that address, so the second one is tried
    // and is the one in use at the end.
    m_server->setRoute("/one/tool.zip", LocalHttpServer::Response::withStatus(404, "missing"));
    m_server->setRoute("/two/tool.zip", LocalHttpServer::Response::ok(m_zip));
    auto record = packageRecord(m_server->url("/one/tool.zip"), md5Of(m_zip));
    record->DownloadURL2 = m_server->url("/two/tool.zip");
    ToolKitItemWidget *card = makeCard(record);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(card->state(), 0, TestSupport::kHangLimitMs);
    QCOMPARE(card->currentDownloadUrl(), record->DownloadURL2);
    QCOMPARE(m_server->requestCount("/one/tool.zip"), 1);
    QCOMPARE(m_server->requestCount("/two/tool.zip"), 1);
}

void ToolkitCardTest::failedDownloadsDropTheCachedServerList()
{
    // A cached server list is present before the download; the test expects it gone once every
    // address has failed.
    QVERIFY(writeFile(ToolKitListWidget::cachedListPath(), list({})));
    auto record = packageRecord(m_server->url("/one/tool.zip"), md5Of(m_zip));
    // No route is set for /one and the second address uses the closed port, so both attempts fail.
    record->DownloadURL2 =
        "http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()) + "/two/tool.zip";
    ToolKitItemWidget *card = makeCard(record);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), TestSupport::kHangLimitMs);
    QCOMPARE(card->attemptCount(), 2);
    QVERIFY(!QFileInfo::exists(ToolKitListWidget::cachedListPath()));
    QCOMPARE(card->state(), 1);
    QVERIFY(!card->actionButton()->isHidden());
}

// A file stands where the download folder goes: the package is not asked
// for, nothing is written anywhere else, and the log tells why.
void ToolkitCardTest::downloadWithoutItsFolderIsRefusedWithTheReason()
{
    m_server->setRoute("/pkg/tool.zip", LocalHttpServer::Response::ok(m_zip));
    const QString md5 = md5Of(m_zip);
    // These are the paths a download would take if the folder name were "" and the path started at
    // the root; they are checked before and after, so their absence after the click means
    // something.
    const QStringList atRoot{"/" + md5, "/" + md5 + ".part"};
    for (const QString &path : atRoot)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path + " was there before the test"));
    const TestSupport::FolderBlocked blocked(downloadFolder());
    // The test means nothing if the folder could not be blocked.
    QVERIFY(blocked.isActive());
    const TestSupport::WarningCollector log;
    ToolKitItemWidget *card = makeCard(packageRecord(m_server->url("/pkg/tool.zip"), md5));
    QCOMPARE(card->state(), 1);

    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    // Refused at the click, as a download that cannot start: the button stays.
    QVERIFY(!card->isBusy());
    QVERIFY(card->progressBar()->isHidden());
    QVERIFY(!card->actionButton()->isHidden());
    QCOMPARE(card->state(), 1);
    // Refused before any attempt: no request reached the server, and a warning holds both
    // "download refused" and the reason the blocker gives.
    QCOMPARE(card->attemptCount(), 0);
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(), {"download refused", blocked.reason()}),
             qPrintable(log.warnings().join('\n')));
    QCOMPARE(m_server->requestCount("/pkg/tool.zip"), 0);
    for (const QString &path : atRoot)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(!QFileInfo::exists(installFolder()));
}

void ToolkitCardTest::stalledDownloadIsGivenUp()
{
    LocalHttpServer::Response stalled = LocalHttpServer::Response::ok(m_zip);
    // The headers and ten bytes arrive, then nothing more while the connection stays open, so only
    // the transfer timeout of 700 ms can end the download.
    stalled.stallAfter = 10; // the head and ten bytes, then silence with the connection open
    m_server->setRoute("/pkg/tool.zip", stalled);
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    ToolKitItemWidget *card = makeCard(record);
    card->setTransferTimeout(700);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QVERIFY(card->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), TestSupport::kHangLimitMs);
    QCOMPARE(card->state(), 1);
    QVERIFY(!card->actionButton()->isHidden());
    // The partial file is removed when the download is given up.
    QVERIFY(QDir(downloadFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(!QFileInfo::exists(installFolder()));
}

// A byte now and then keeps the transfer from ever going quiet: under the
// least rate for a whole window, it is given up all the same.
void ToolkitCardTest::tricklingDownloadIsGivenUp()
{
    LocalHttpServer::Response trickle = LocalHttpServer::Response::ok(m_zip);
    // One byte every 50 ms is 20 bytes a second, far under 1 KiB/s; with a window of 1500 ms the
    // warning reads "1.5 s".
    trickle.chunkSize = 1;
    trickle.chunkIntervalMs = 50;
    m_server->setRoute("/pkg/tool.zip", trickle);
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    ToolKitItemWidget *card = makeCard(record);
    card->setSlowTransferWindow(1500);
    // The expected warning must match the given window; a different window changes its text.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("toolkit: download of .* given up: it stayed under "
                                            "1 KiB/s for 1.5 s"));
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QVERIFY(card->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), TestSupport::kHangLimitMs);
    QCOMPARE(card->state(), 1);
    QVERIFY(!card->actionButton()->isHidden());
    QVERIFY(QDir(downloadFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(!QFileInfo::exists(installFolder()));
}

void ToolkitCardTest::archiveWithAnEscapingEntryIsRefused()
{
    // aa/evil.txt and ../evil.txt have the same length, so renaming the bytes keeps the zip
    // readable.
    QVERIFY(writeFile(m_work->path() + "/src/aa/evil.txt", "x"));
    QByteArray zip = makeZip("evil.zip", {"bin/tool.sh", "aa/evil.txt"});
    QVERIFY(!zip.isEmpty());
    zip.replace("aa/evil.txt", "../evil.txt");
    m_server->setRoute("/pkg/evil.zip", LocalHttpServer::Response::ok(zip));
    // The digest is taken from the renamed bytes, so the download passes the digest check and the
    // refusal comes from the listing check.
    auto record = packageRecord(m_server->url("/pkg/evil.zip"), md5Of(zip));
    ToolKitItemWidget *card = makeCard(record);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("package refused"));
    QSignalSpy checked(card, &ToolKitItemWidget::installedChecked);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    // The package must first arrive under its digest, so the refusal is shown to come after the
    // download.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(downloadFile(record->FileMD5)),
                             TestSupport::kHangLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), TestSupport::kHangLimitMs);
    QVERIFY(checked.wait(TestSupport::kHangLimitMs)); // the check that would show an installation
    QCOMPARE(card->state(), 1);
    QVERIFY(!QFileInfo::exists(installFolder() + "/bin/tool.sh"));
    QVERIFY(!QFileInfo::exists(installFolder() + "/../evil.txt"));
    QVERIFY(storeValue("VelmorinTest", "Cutter", "ExecuteFilename").isEmpty());
}

void ToolkitCardTest::packagesOverTheSizeLimitAreRefusedWhileArriving_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("installed");
    QTest::newRow("more than the limit arrives without a length") << "endless" << false;
    QTest::newRow("an endless body") << "forever" << false;
    QTest::newRow("a length above the limit") << "announced" << false;
    QTest::newRow("a length of 10^15 and a short body") << "huge" << false;
    QTest::newRow("a package of exactly the limit") << "exact" << true;
}

void ToolkitCardTest::packagesOverTheSizeLimitAreRefusedWhileArriving()
{
    QFETCH(QString, shape);
    QFETCH(bool, installed);
    // For "exact" the limit is the zip's own size, so a package of exactly the limit is installed;
    // the other rows use 64 KiB against a 512 KiB body.
    const qint64 limit = shape == "exact" ? m_zip.size() : 64 * 1024;
    QSettings("Velmorin", "Halcrest").setValue("ToolkitPackageMaxBytes", limit);

    // Past the limit the server stops sending but keeps the connection open:
    // only a check made while the bytes arrive can end such a download.
    LocalHttpServer::Response response = LocalHttpServer::Response::ok(QByteArray(512 * 1024, 'z'));
    if (shape == "endless") {
        // No length is sent and the server stops after 300 KiB, past the 64 KiB limit, so the
        // check must happen as bytes arrive.
        response.reportLength = false;
        response.stallAfter = 300 * 1024;
    } else if (shape == "forever") {
        response.endless = true;
    } else if (shape == "announced") {
        // The announced length of 512 KiB is sent with no body at all, so the length alone must
        // cause the refusal.
        response.stallAfter = 0;
    } else if (shape == "huge") {
        response = LocalHttpServer::Response::ok("short");
        response.reportLength = false;
        response.headers << qMakePair(QByteArray("Content-Length"), QByteArray("1000000000000000"));
        // The connection stays open, so that only the refusal of the length can
        // end the download: were it closed at once, Qt could send the request
        // again on a new connection before the card saw any of the answer.
        response.stallAfter = 5;
    } else {
        response = LocalHttpServer::Response::ok(m_zip);
    }
    m_server->setRoute("/one/tool.zip", response);
    m_server->setRoute("/two/tool.zip", LocalHttpServer::Response::ok(m_zip));
    auto record = packageRecord(m_server->url("/one/tool.zip"), md5Of(m_zip));
    record->DownloadURL2 = m_server->url("/two/tool.zip");
    ToolKitItemWidget *card = makeCard(record);
    // Ten minutes, so the stall timeout cannot be what ends any of these downloads.
    card->setTransferTimeout(600000);
    if (!installed)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("package refused, it is larger than"));
    QSignalSpy checked(card, &ToolKitItemWidget::installedChecked);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), TestSupport::kHangLimitMs);
    // An installation shows at the check that follows it; a refusal sets no
    // check, so the test looks itself.
    if (installed)
        QVERIFY(checked.wait(TestSupport::kHangLimitMs));
    else
        card->m_timer_check_slots();

    QCOMPARE(card->state(), installed ? 0 : 1);
    QCOMPARE(QFileInfo::exists(installFolder() + "/bin/tool.sh"), installed);
    // Refused once: neither the same address nor the second one is asked again.
    QCOMPARE(card->attemptCount(), 1);
    QCOMPARE(m_server->requestCount("/one/tool.zip"), 1);
    QCOMPARE(m_server->requestCount("/two/tool.zip"), 0);
    if (!installed)
        QVERIFY(QDir(downloadFolder()).entryList(QDir::Files).isEmpty());
}

void ToolkitCardTest::linkUnderAFatHostIsRefusedBeforeUnpacking()
{
    const QString outside = m_work->path() + "/outside";
    QVERIFY(QDir().mkpath(outside));
    // Built byte by byte: a link entry under a FAT host whose target is a folder outside, plus the
    // program with a Unix host (3) and mode 0100755.
    const QByteArray zip = ToolkitFixtures::zipArchive(
        {ToolkitFixtures::fatHostLink("bin/lib", outside.toUtf8()),
         ZipEntry{"bin/tool.sh", "#!/bin/sh\n", quint32(0100755) << 16, 3}});
    m_server->setRoute("/pkg/link.zip", LocalHttpServer::Response::ok(zip));
    auto record = packageRecord(m_server->url("/pkg/link.zip"), md5Of(zip));
    ToolKitItemWidget *card = makeCard(record);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("package refused.*link"));
    QSignalSpy checked(card, &ToolKitItemWidget::installedChecked);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(downloadFile(record->FileMD5)),
                             TestSupport::kHangLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), TestSupport::kHangLimitMs);
    QVERIFY(checked.wait(TestSupport::kHangLimitMs));
    QCOMPARE(card->state(), 1);
    // The link was refused before unpacking: no link and no program in the install folder.
    QVERIFY(!QFileInfo(installFolder() + "/bin/lib").isSymLink());
    QVERIFY(!QFileInfo::exists(installFolder() + "/bin/tool.sh"));
    QVERIFY(storeValue("VelmorinTest", "Cutter", "ExecuteFilename").isEmpty());
}

void ToolkitCardTest::failedUnpackLeavesTheInstallFolderAsItWas()
{
    // An earlier installation, and a package whose second entry is damaged:
    // the archiver writes the first entry, then fails.
    QVERIFY(writeFile(installFolder() + "/bin/tool.sh", "earlier version"));
    const QByteArray zip = ToolkitFixtures::zipArchive(
        {ZipEntry{"bin/tool.sh", "#!/bin/sh\n", quint32(0100755) << 16, 3},
         ZipEntry{"bin/data", QByteArray(4096, 'd'), quint32(0100644) << 16, 3, true}});
    m_server->setRoute("/pkg/damaged.zip", LocalHttpServer::Response::ok(zip));
    auto record = packageRecord(m_server->url("/pkg/damaged.zip"), md5Of(zip));
    ToolKitItemWidget *card = makeCard(record);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the archiver failed"));
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(downloadFile(record->FileMD5)),
                             TestSupport::kHangLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), TestSupport::kHangLimitMs);

    QFile earlier(installFolder() + "/bin/tool.sh");
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier version"));
    // Only bin/ with the earlier tool.sh remains; the listing counts hidden and system entries
    // too, so nothing left from the failed unpack is missed.
    QCOMPARE(QDir(installFolder())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{"bin"});
    QCOMPARE(QDir(installFolder() + "/bin").entryList(QDir::Files), QStringList{"tool.sh"});
    QVERIFY(storeValue("VelmorinTest", "Cutter", "ExecuteFilename").isEmpty());
}

void ToolkitCardTest::packageWithoutArchiveSuffixIsNotUnpacked()
{
    m_server->setRoute("/pkg/tool.zip", LocalHttpServer::Response::ok(m_zip));
    // The query string means the address no longer ends in an archive suffix, so the package is
    // kept under its digest but not unpacked, and the card stays at Download.
    auto record = packageRecord(m_server->url("/pkg/tool.zip?build=7"), md5Of(m_zip));
    ToolKitItemWidget *card = makeCard(record);
    QSignalSpy checked(card, &ToolKitItemWidget::installedChecked);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), TestSupport::kHangLimitMs);
    QVERIFY(checked.wait(TestSupport::kHangLimitMs));
    QVERIFY(QFileInfo::exists(downloadFile(record->FileMD5)));
    QVERIFY(!QFileInfo::exists(installFolder()));
    QCOMPARE(card->state(), 1);
}

void ToolkitCardTest::installerRunsOnlyWithTheNamedDigest_data()
{
    QTest::addColumn<bool>("matching");
    QTest::newRow("digest matches") << true;
    QTest::newRow("digest differs") << false;
}

void ToolkitCardTest::installerRunsOnlyWithTheNamedDigest()
{
    QFETCH(bool, matching);
    const QString marker = m_work->path() + "/installer.marker";
    const QByteArray script = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    const QString installer = downloadFile("ClipCutter201.pkg");
    // The .exe name puts the card in Install state (3), as in statesFollowTheInstalledCheck; the
    // .pkg holds the script that leaves the marker.
    QVERIFY(writeFile(downloadFile("ClipCutter201.exe"), "x"));
    QVERIFY(writeFile(installer, script));
    QFile(installer).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto record =
        packageRecord(m_server->url("/pkg/tool.zip"), matching ? md5Of(script) : md5Of(m_zip));
    ToolKitItemWidget *card = makeCard(record);
    QCOMPARE(card->state(), 3);
    if (!matching)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("installer not run"));
    QSignalSpy checked(card, &ToolKitItemWidget::installedChecked);
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    if (matching) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), TestSupport::kHangLimitMs);
    } else {
        // Refused at the click (the warning above); the check after it finds
        // no installation.
        QVERIFY(checked.wait(TestSupport::kHangLimitMs));
        QVERIFY(!QFileInfo::exists(marker));
        // A refused installer leaves the card in Install state.
        QCOMPARE(card->state(), 3);
    }
}

void ToolkitCardTest::packageOverHttpsNeedsATrustedCertificate()
{
    LocalHttpServer secure(LocalHttpServer::Scheme::Https);
    QVERIFY2(secure.start(), qPrintable(secure.errorString()));
    secure.setRoute("/pkg/tool.zip", LocalHttpServer::Response::ok(m_zip));
    // The same https address is used for both attempts of the first card and for the second card.
    const QString url = "https://127.0.0.1:" + QString::number(secure.port()) + "/pkg/tool.zip";

    // Not trusted yet: both attempts fail and nothing is installed.
    auto record = packageRecord(url, md5Of(m_zip));
    record->DownloadURL2 = url;
    ToolKitItemWidget *untrusted = makeCard(record);
    QTest::mouseClick(untrusted->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!untrusted->isBusy(), TestSupport::kHangLimitMs);
    QVERIFY(!QFileInfo::exists(installFolder()));
    // The failed card is deleted before trust is granted, so only the new card can install.
    delete untrusted;

    // Once the server's certificate is trusted in this process, the same address installs the
    // package.
    secure.trustInThisProcess();
    ToolKitItemWidget *card = makeCard(packageRecord(url, md5Of(m_zip)));
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(card->state(), 0, TestSupport::kHangLimitMs);
}

void ToolkitCardTest::reloadDuringADownloadLeavesNoPartialFile()
{
    // Half the package in small pieces, then the connection held open: the
    // download runs until the reload ends it, however long the list takes.
    LocalHttpServer::Response slow = LocalHttpServer::Response::ok(m_zip);
    // 16 bytes every 200 ms is 80 bytes a second, and the server stops at half the zip, so the
    // download is still running when the reload comes.
    slow.chunkSize = 16;
    slow.chunkIntervalMs = 200;
    slow.stallAfter = m_zip.size() / 2;
    m_server->setRoute("/pkg/tool.zip", slow);
    QVERIFY(writeFile(m_appDir->path() + "/data/toolkits_static_list.xml",
                      list({"toolkits_static_cutter.xml"})));
    const auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    QVERIFY(writeFile(m_appDir->path() + "/data/toolkits_static_cutter.xml",
                      description({{"PRODUCTINFO_COMPANY", record->PRODUCTINFO_COMPANY},
                                   {"PRODUCTINFO_NAME", record->PRODUCTINFO_NAME},
                                   {"Title", record->Title},
                                   {"Exec_Name", record->Exec_Name},
                                   {"FileMD5", record->FileMD5},
                                   {"DownloadURL1", record->DownloadURL1}})));
    // The web server is pointed at the closed port, so the list can only come from the files in
    // data/.
    setWebServer("http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()));

    ToolKitListWidget list(m_window.get());
    list.resize(1000, 400);
    list.show();
    QSignalSpy finished(&list, &ToolKitListWidget::loadFinished);
    list.loadToolkits();
    QCOMPARE(list.cards().size(), 1);
    QPointer<ToolKitItemWidget> card = list.cards().first();
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    const QString part = downloadFile(record->FileMD5 + ".part");
    // Some progress must show before the .part file is checked, so the download has really begun.
    QTRY_VERIFY_WITH_TIMEOUT(card->progressBar()->value() > 0, TestSupport::kHangLimitMs);
    QVERIFY(QFileInfo::exists(part));

    // The first load finishes while the download runs, and the card stays busy.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, TestSupport::kHangLimitMs);
    QVERIFY(card->isBusy()); // the second phase kept the running download
    TestSupport::WarningCollector warnings;
    // The second load deletes the old card (the QPointer turns null), removes its .part file and
    // must log no unexpected warning; then it finishes and a new card appears in Download state.
    list.loadToolkits(); // drops the records; the old card still holds its own
    QTRY_VERIFY_WITH_TIMEOUT(card.isNull(), TestSupport::kHangLimitMs);
    QVERIFY2(warnings.unexpected().isEmpty(), qPrintable(warnings.unexpected().join('\n')));
    QVERIFY(!QFileInfo::exists(part));
    QVERIFY(!QFileInfo::exists(installFolder() + "/bin/tool.sh"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, TestSupport::kHangLimitMs);
    QCOMPARE(list.cards().size(), 1);
    QCOMPARE(list.cards().first()->state(), 1);
}

void ToolkitCardTest::iconCacheKeepsTheEarlierIconOnAFullDisk_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::newRow("an earlier icon cached") << true;
    QTest::newRow("no icon cached yet") << false;
}

// The disk is full when a record's new icon is cached: the cache keeps the
// icon it had, or none, never a cut one that a record without icon data
// would show later; the card shows the new icon all the same.
void ToolkitCardTest::iconCacheKeepsTheEarlierIconOnAFullDisk()
{
    QFETCH(bool, earlier);
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    QByteArray before;
    // First a card caches the seed-1 icon; its bytes are kept to compare after the failed write.
    if (earlier) {
        record->Icon_Data = iconData(noiseIcon(1));
        makeCard(record);
        before = readBytes(iconCache());
        QCOMPARE(QImage(iconCache()).size(), QSize(48, 48));
    }
    const QImage icon = noiseIcon(2);
    record->Icon_Data = iconData(icon);
    const TestSupport::WarningCollector log;
    ToolKitItemWidget *card = nullptr;
    {
        // Room for a PNG's header, not for its picture.
        const TestSupport::FileSizeLimit limit(64);
        QVERIFY(limit.isActive());
        card = makeCard(record);
    }
    // The cache is unchanged: the earlier icon's bytes, or empty when no icon was there; and no
    // other file, partial or temporary, is left in the toolkits folder.
    QCOMPARE(readBytes(iconCache()), before);
    QCOMPARE(QDir(downloadFile("toolkits")).entryList(QDir::Files),
             earlier ? QStringList{"ClipCutter.png"} : QStringList());
    // The warning names the cache path and the system's text for EFBIG.
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(),
                                      {iconCache(), QString::fromLocal8Bit(std::strerror(EFBIG))}),
             qPrintable(log.warnings().join('\n')));
    QVERIFY(card->iconLabel()->autoFillBackground());

    // With room again the next layout caches the new icon.
    card->layoutWidgets();
    // The reloaded PNG may come back in another format, so it is converted before comparing; the
    // icon's opaque pixels make the comparison exact.
    QCOMPARE(QImage(iconCache()).convertToFormat(QImage::Format_ARGB32), icon);
}

void ToolkitCardTest::unreadableIconCacheIsWrittenAgain_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("file cut in half") << "cut";
}

// A cached icon an earlier version left cut short is written again from the
// record's icon data; a whole one is left alone at the next layout.
void ToolkitCardTest::unreadableIconCacheIsWrittenAgain()
{
    QFETCH(QString, damage);
    auto record = packageRecord(m_server->url("/pkg/tool.zip"), md5Of(m_zip));
    record->Icon_Data = iconData(noiseIcon(3));
    ToolKitItemWidget *card = makeCard(record);
    const QByteArray whole = readBytes(iconCache());
    QVERIFY(!whole.isEmpty());
    QVERIFY(
        writeFile(iconCache(), damage == "empty" ? QByteArray() : whole.left(whole.size() / 2)));
    // The damaged cache cannot be read as an image.
    QVERIFY(QImage(iconCache()).isNull());

    card->layoutWidgets();
    // The next layout writes the whole icon again from the record's data.
    QCOMPARE(readBytes(iconCache()), whole);
    struct stat written = {};
    QCOMPARE(::stat(QFile::encodeName(iconCache()).constData(), &written), 0);
    card->layoutWidgets();
    struct stat kept = {};
    QCOMPARE(::stat(QFile::encodeName(iconCache()).constData(), &kept), 0);
    // A second layout keeps the same inode: the file was not replaced, which equal bytes alone
    // could not show, since a rewrite from the same data gives the same bytes.
    QCOMPARE(kept.st_ino, written.st_ino);
}

// QTEST_MAIN makes a QApplication, which the card widgets need.
QTEST_MAIN(ToolkitCardTest)
#include "tst_toolkitcard.moc"
