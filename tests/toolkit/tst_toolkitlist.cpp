// The toolkit list: description and list files, the server list cache, the
// duplicate-product rule, the card grid and the page's reloads, against a
// local HTTP server.
#include "ToolkitFixtures.h"
#include "common/ProgramPaths.h"

#include "common/GlobalUserData.h"
#include "common/OutsideXml.h"
#include "tests/support/LocalHttpServer.h"
#include "toolkit/ToolKitItemWidget.h"
#include "toolkit/ToolKitListWidget.h"
#include "toolkit/ToolKitManagerWidget.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace ToolkitFixtures;
using TestSupport::LocalHttpServer;

// Each slot is one Qt Test case. init gives every case a fresh temporary program folder and a new
// local HTTP server set as the web server. It also empties the update folder, so no case sees
// another case's cache, requests or routes.
class ToolkitListTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void descriptionFieldsAreReadAsWritten();
    void titleOnlyDescriptionLeavesOtherFieldsEmpty();
    void unusableDescriptionsAddNothing_data();
    void unusableDescriptionsAddNothing();
    void firstDescriptionOfAProductWins();
    void nameFieldsThatWouldLeaveTheirFolderAreRefused_data();
    void nameFieldsThatWouldLeaveTheirFolderAreRefused();
    void staticEntriesAreReadFromTheDataFolder();
    void urlEntriesAreDownloadedOnceAndCached();
    void urlEntryNamedLikeAStaticFileIsStillDownloaded();
    void repliesWithoutDescriptionAreNotCached();
    void entriesThatAreNoWebAddressAreSkipped();
    void serverListIsCachedOnceAndFetchedAgainAfterFlush();
    void listWithoutAcceptanceTextIsNotCached();
    void downloadsBeyondTheLimitsAreNeitherCachedNorRead_data();
    void downloadsBeyondTheLimitsAreNeitherCachedNorRead();
    void cachedFilesBeyondTheLimitsAreDeleted_data();
    void cachedFilesBeyondTheLimitsAreDeleted();
    void withoutNetworkTheShippedListsAreRead();
    void pageWithoutItsUpdateFolderCachesNothing();
    void sevenCardsMakeThreeRows();
    void emptyListShowsTheHintWhoseLinkReloads();
    void reloadDuringTheServerWaitRunsAfterIt();
    void specialToolkitOffersItsArchive();
    void languageChangeReloadsOnlyAVisiblePage();

private:
    // Path of a file in the data folder of the temporary program folder. init points g_AppDirPath
    // at that program folder, and the tests expect shipped static lists and descriptions to be
    // read from its data folder.
    QString data(const QString &name) const { return m_appDir->path() + "/data/" + name; }
    // "" when there is no update folder: no path is built at the root.
    QString cacheFolder() const
    {
        return MyQtCustom::QCommonUtils::PathInFolder(
            MyQtCustom::QCommonUtils::GetUpdateTempFolder(), "toolkits");
    }
    // Where a downloaded description is cached, named after the last part of its URL:
    // urlEntriesAreDownloadedOnceAndCached expects /d/cutter.xml to land in cutter.xml here.
    QString cacheFile(const QString &name) const
    {
        return MyQtCustom::QCommonUtils::PathInFolder(cacheFolder(), name);
    }
    // Titles of the widget's records in their order. Most checks compare this list, because
    // records keep the order in which they were accepted.
    QStringList titles(const ToolKitListWidget &list) const;
    // The spy exists only from this call on, so a loadFinished emitted earlier is missed. Tests
    // therefore call it right after starting a load that ends through the event loop. It returns
    // false if no signal arrives within the hang limit.
    bool waitForLoad(ToolKitListWidget *list);
    // A list or a description that passes the acceptance texts but not the
    // size ("big") or nesting ("deep") limit.
    static QByteArray beyondLimits(const QString &kind, const QString &shape);

    // Replaced in each init, so the previous case's folder and every file in it go away.
    std::unique_ptr<QTemporaryDir> m_appDir;
    // Reset in cleanup, so one case's routes, held replies and request counts never reach the next
    // case.
    std::unique_ptr<LocalHttpServer> m_server;
};

void ToolkitListTest::initTestCase()
{
    // Program-wide setup from the fixtures, run once before the first case.
    initProgram();
}

void ToolkitListTest::init()
{
    m_appDir.reset(new QTemporaryDir);
    QVERIFY(m_appDir->isValid());
    // The data folder must exist before the tests write shipped lists and descriptions into it
    // with writeFile.
    QDir().mkpath(m_appDir->path() + "/data");
    // Set before any widget is built, so every data path the widgets resolve falls inside this
    // case's temporary folder.
    g_AppDirPath = m_appDir->path();
    m_server.reset(new LocalHttpServer);
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    // Each case starts pointed at a live server; cases that need the network to fail later point
    // it at a closed port instead.
    setWebServer(m_server->baseUrl());
    // A folder answer of "" would be the working folder.
    const QString updates = MyQtCustom::QCommonUtils::GetUpdateTempFolder();
    QVERIFY(!updates.isEmpty());
    // Each case starts with no cached server list or cached description, so request counts start
    // from zero and cache checks see only this case's files.
    QDir(updates).removeRecursively();
}

void ToolkitListTest::cleanup()
{
    // Only the server is stopped here. The temporary folder lives on until the next init replaces
    // it or the program ends.
    m_server.reset();
}

QStringList ToolkitListTest::titles(const ToolKitListWidget &list) const
{
    QStringList result;
    // The records are held through pointers, so the title is read with ->.
    for (const auto &record : list.records())
        result << record->Title;
    return result;
}

bool ToolkitListTest::waitForLoad(ToolKitListWidget *list)
{
    QSignalSpy finished(list, &ToolKitListWidget::loadFinished);
    return finished.wait(TestSupport::kHangLimitMs);
}

void ToolkitListTest::descriptionFieldsAreReadAsWritten()
{
    // The file mixes cases the parser must tell apart. Title's surrounding whitespace is trimmed,
    // and tag names are case-sensitive, so <title> does not overwrite Title. A repeated Desc keeps
    // the later one, markup inside HelpLink is flattened to its text, and an unknown tag is
    // ignored.
    const QByteArray xml = "<ToolKit>\n"
                           "  <Title>\n   Clip Tool \n</Title>\n"
                           "  <title>lower case is another tag</title>\n"
                           "  <Desc>first</Desc>\n"
                           "  <Desc>second</Desc>\n"
                           "  <Title-ZH>Clip ZH</Title-ZH>\n"
                           "  <Version>2.1.0</Version>\n"
                           "  <UIBtnTXT-ZH>Go</UIBtnTXT-ZH>\n"
                           "  <HelpLink><b>https://</b>example.org/help</HelpLink>\n"
                           "  <Unknown>ignored</Unknown>\n"
                           "</ToolKit>\n";
    QVERIFY(writeFile(data("one.xml"), xml));
    ToolKitListWidget list;
    list.parseToolkitFile(data("one.xml"));
    QCOMPARE(list.records().size(), 1);
    const ToolKitRecord &record = *list.records().first();
    QCOMPARE(record.Title, QString("Clip Tool"));
    // A later tag overwrites an earlier one inside one file, unlike duplicate products across
    // files, where the first one is kept.
    QCOMPARE(record.Desc, QString("second"));
    QCOMPARE(record.Title_ZH, QString("Clip ZH"));
    QCOMPARE(record.Version, QString("2.1.0"));
    QCOMPARE(record.UIBtnTXT_ZH, QString("Go"));
    QCOMPARE(record.HelpLink, QString("https://example.org/help"));
    // A Chinese field missing from the file stays empty; it does not fall back to Desc.
    QVERIFY(record.Desc_ZH.isEmpty());
}

void ToolkitListTest::titleOnlyDescriptionLeavesOtherFieldsEmpty()
{
    // description() from the fixtures builds a ToolKit file from tag and value pairs; here only
    // Title is given.
    QVERIFY(writeFile(data("bare.xml"), description({{"Title", "Bare"}})));
    ToolKitListWidget list;
    list.parseToolkitFile(data("bare.xml"));
    QCOMPARE(list.records().size(), 1);
    ToolKitRecord record = *list.records().first();
    // Every tag the record knows is checked through fieldForTag, so a field later added to xmlTags
    // is covered without changing this test.
    for (const QString &tag : ToolKitRecord::xmlTags()) {
        if (tag != "Title")
            QVERIFY2(record.fieldForTag(tag)->isEmpty(), qPrintable(tag));
    }
    // Drag_File is not expected to come from any tag. It stays empty for an ordinary toolkit,
    // unlike the special one in specialToolkitOffersItsArchive.
    QVERIFY(record.Drag_File.isEmpty());
}

void ToolkitListTest::unusableDescriptionsAddNothing_data()
{
    // Each row is file content that must add no record: no Title at all, a Title of only
    // whitespace, XML cut off mid-element, and zero bytes.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no title") << description({{"PRODUCTINFO_NAME", "p"}, {"Desc", "d"}});
    QTest::newRow("blank title") << description({{"Title", "  \n "}});
    QTest::newRow("not XML") << QByteArray("<ToolKit><Title>cut off");
    QTest::newRow("empty file") << QByteArray();
}

void ToolkitListTest::unusableDescriptionsAddNothing()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(data("bad.xml"), content));
    QVERIFY(writeFile(data("good.xml"), description({{"Title", "Good"}})));
    ToolKitListWidget list;
    // The bad file, a missing path and an empty path come before a good file. A single "Good"
    // record shows that none of the three failures adds a record or stops later files from being
    // read.
    list.parseToolkitFile(data("bad.xml"));
    list.parseToolkitFile(data("missing.xml"));
    list.parseToolkitFile(QString());
    list.parseToolkitFile(data("good.xml"));
    QCOMPARE(titles(list), QStringList{"Good"});
}

void ToolkitListTest::firstDescriptionOfAProductWins()
{
    // The first two files share a product name, the next two have none, and the last differs only
    // in letter case.
    QVERIFY(writeFile(data("a.xml"),
                      description({{"PRODUCTINFO_NAME", "Cutter"}, {"Title", "First"}})));
    QVERIFY(writeFile(data("b.xml"),
                      description({{"PRODUCTINFO_NAME", "Cutter"}, {"Title", "Second"}})));
    QVERIFY(writeFile(data("c.xml"), description({{"Title", "No product 1"}})));
    QVERIFY(writeFile(data("d.xml"), description({{"Title", "No product 2"}})));
    QVERIFY(writeFile(data("e.xml"),
                      description({{"PRODUCTINFO_NAME", "cutter"}, {"Title", "Other case"}})));
    ToolKitListWidget list;
    for (const char *name : {"a.xml", "b.xml", "c.xml", "d.xml", "e.xml"})
        list.parseToolkitFile(data(name));
    // b.xml is dropped as a second "Cutter". The two files without a product are both kept, so an
    // empty product never counts as a duplicate. "cutter" is kept as well, so product names are
    // compared case-sensitively.
    QCOMPARE(titles(list), (QStringList{"First", "No product 1", "Other case"}));
}

void ToolkitListTest::nameFieldsThatWouldLeaveTheirFolderAreRefused_data()
{
    // Each row puts one value into one tag of an otherwise valid description, and accepted says
    // whether the record must be kept. Separators, "..", absolute paths and control characters are
    // refused in company, product, digest and program. A three-character digest is refused, while
    // 32 hex digits in mixed case are kept.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("company with ../") << "PRODUCTINFO_COMPANY"
                                      << "../Velmorin" << false;
    QTest::newRow("company with /") << "PRODUCTINFO_COMPANY"
                                    << "a/b" << false;
    QTest::newRow("company ..") << "PRODUCTINFO_COMPANY"
                                << ".." << false;
    QTest::newRow("product with /") << "PRODUCTINFO_NAME"
                                    << "/etc" << false;
    QTest::newRow("product with \\") << "PRODUCTINFO_NAME"
                                     << "a\\b" << false;
    QTest::newRow("product with line break") << "PRODUCTINFO_NAME"
                                             << "a\tb" << false;
    QTest::newRow("digest with ../") << "FileMD5"
                                     << "../../.bashrc" << false;
    QTest::newRow("digest too short") << "FileMD5"
                                      << "abc" << false;
    QTest::newRow("program ../") << "Exec_Name"
                                 << "../run.sh" << false;
    QTest::newRow("program absolute") << "Exec_Name"
                                      << "/bin/sh" << false;
    QTest::newRow("program inner ..") << "Exec_Name"
                                      << "bin/../../x" << false;
    QTest::newRow("plain company") << "PRODUCTINFO_COMPANY"
                                   << "Velmorin Labs" << true;
    QTest::newRow("digest upper case") << "FileMD5"
                                       << "0123456789ABCDEF0123456789abcdef" << true;
    QTest::newRow("program in sub-folder") << "Exec_Name"
                                           << "bin/tool.sh" << true;
}

void ToolkitListTest::nameFieldsThatWouldLeaveTheirFolderAreRefused()
{
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    // Written by hand: a control character cannot pass through the builder.
    QByteArray xml = "<ToolKit><Title>T</Title><" + tag.toUtf8() + ">" +
                     value.toHtmlEscaped().toUtf8() + "</" + tag.toUtf8() + "></ToolKit>";
    QVERIFY(writeFile(data("t.xml"), xml));
    ToolKitListWidget list;
    list.parseToolkitFile(data("t.xml"));
    QCOMPARE(list.records().size(), accepted ? 1 : 0);
}

void ToolkitListTest::staticEntriesAreReadFromTheDataFolder()
{
    // The prefix is matched regardless of case, and the list entry below is padded with spaces and
    // a line break that must be trimmed away.
    QVERIFY(writeFile(data("TOOLKITS_STATIC_one.xml"),
                      description({{"Title", "One"}, {"PRODUCTINFO_NAME", "1"}})));
    QVERIFY(writeFile(data("toolkits_static_two.xml"),
                      description({{"Title", "Two"}, {"PRODUCTINFO_NAME", "2"}})));
    // Besides the two good entries, the list names a static file that does not exist and one that
    // climbs out with "..". Neither may add a record or stop the others.
    QVERIFY(writeFile(data("list.xml"),
                      list({"  TOOLKITS_STATIC_one.xml\n", "toolkits_static_two.xml",
                            "toolkits_static_missing.xml", "toolkits_static/../../x.xml"})));
    ToolKitListWidget widget;
    widget.parseListFile(data("list.xml"));
    QCOMPARE(titles(widget), (QStringList{"One", "Two"}));
    // Static entries are read from disk only; the server saw no request at all.
    QCOMPARE(m_server->requests().size(), 0);
}

void ToolkitListTest::urlEntriesAreDownloadedOnceAndCached()
{
    // The route serves a valid description with a company, and the list names it by its full URL.
    m_server->setRoute(
        "/d/cutter.xml",
        LocalHttpServer::Response::ok(
            description({{"PRODUCTINFO_COMPANY", "V"}, {"Title", "Cutter"}}), "text/xml"));
    QVERIFY(writeFile(data("list.xml"), list({m_server->url("/d/cutter.xml")})));
    {
        ToolKitListWidget widget;
        widget.parseListFile(data("list.xml"));
        QCOMPARE(titles(widget), QStringList{"Cutter"});
    }
    QVERIFY(QFileInfo::exists(cacheFile("cutter.xml")));
    ToolKitListWidget again;
    again.parseListFile(data("list.xml"));
    QCOMPARE(titles(again), QStringList{"Cutter"});
    // One request in total: the second widget took cutter.xml from the cache.
    QCOMPARE(m_server->requestCount("/d/cutter.xml"), 1);
}

void ToolkitListTest::urlEntryNamedLikeAStaticFileIsStillDownloaded()
{
    // A URL entry whose file name starts with the static prefix must still be fetched, even though
    // a shipped file of the same name lies in the data folder.
    m_server->setRoute("/toolkits_static_web.xml",
                       LocalHttpServer::Response::ok(
                           description({{"PRODUCTINFO_COMPANY", "V"}, {"Title", "From web"}})));
    QVERIFY(writeFile(data("toolkits_static_web.xml"), description({{"Title", "Local"}})));
    QVERIFY(writeFile(data("list.xml"), list({m_server->url("/toolkits_static_web.xml")})));
    ToolKitListWidget widget;
    widget.parseListFile(data("list.xml"));
    QCOMPARE(titles(widget), QStringList{"From web"});
}

void ToolkitListTest::repliesWithoutDescriptionAreNotCached()
{
    // Two failures: a 200 reply that is not a ToolKit description, and a 404 whose body is a valid
    // description. Neither may give a record or a cache file, so the status code matters, not only
    // the body.
    m_server->setRoute("/error.xml",
                       LocalHttpServer::Response::ok("<html><Title>Oops</Title></html>"));
    m_server->setRoute("/gone.xml", LocalHttpServer::Response::withStatus(
                                        404, description({{"PRODUCTINFO_COMPANY", "V"},
                                                          {"Title", "Not found page"}})));
    QVERIFY(writeFile(data("list.xml"),
                      list({m_server->url("/error.xml"), m_server->url("/gone.xml")})));
    ToolKitListWidget widget;
    widget.parseListFile(data("list.xml"));
    QVERIFY(widget.records().isEmpty());
    QVERIFY(!QFileInfo::exists(cacheFile("error.xml")));
    QVERIFY(!QFileInfo::exists(cacheFile("gone.xml")));
}

void ToolkitListTest::entriesThatAreNoWebAddressAreSkipped()
{
    // A file URL pointing at a valid description, and a server URL whose path ends in "..".
    // Neither may be read or leave any file in the cache folder.
    const QString local = m_appDir->path() + "/local.xml";
    QVERIFY(writeFile(local, description({{"PRODUCTINFO_COMPANY", "V"}, {"Title", "Local"}})));
    QVERIFY(writeFile(data("list.xml"),
                      list({QUrl::fromLocalFile(local).toString(), m_server->url("/x/..")})));
    ToolKitListWidget widget;
    widget.parseListFile(data("list.xml"));
    QVERIFY(widget.records().isEmpty());
    QVERIFY(QDir(cacheFolder()).entryList(QDir::Files).isEmpty());
}

void ToolkitListTest::serverListIsCachedOnceAndFetchedAgainAfterFlush()
{
    // Path under the web server where the list widget asks for its server list; the other tests
    // that serve a list use the same path.
    const QString listPath = "/apps/toolkits_configs/HC-mac/toolkits.xml";
    m_server->setRoute(
        listPath, LocalHttpServer::Response::ok(list({m_server->url("/d/web.xml")}), "text/xml"));
    m_server->setRoute(
        "/d/web.xml",
        LocalHttpServer::Response::ok(description(
            {{"PRODUCTINFO_COMPANY", "V"}, {"PRODUCTINFO_NAME", "Web"}, {"Title", "Web"}})));
    // The shipped static list, read before the server is asked.
    QVERIFY(writeFile(data("toolkits_static_list.xml"), list({"toolkits_static_s.xml"})));
    QVERIFY(writeFile(data("toolkits_static_s.xml"),
                      description({{"PRODUCTINFO_NAME", "Static"}, {"Title", "Static"}})));

    ToolKitManagerWidget page;
    page.resize(1000, 600);
    page.layoutWidgets();
    ToolKitListWidget *widget = page.listWidget();
    page.reloadList();
    // The shipped list shows at once, before the server is asked.
    QCOMPARE(titles(*widget), QStringList{"Static"});
    QCOMPARE(widget->cards().size(), 1);
    // The server list and the description it names arrive later, and their record is appended
    // after the static one with a card of its own.
    QVERIFY(waitForLoad(widget));
    QCOMPARE(titles(*widget), (QStringList{"Static", "Web"}));
    QCOMPARE(widget->cards().size(), 2);
    // An accepted server list is kept for the following loads.
    QVERIFY(QFileInfo::exists(ToolKitListWidget::cachedListPath()));

    // The second reload is served entirely from the cache: the list and the description were still
    // each requested once.
    page.reloadList();
    QVERIFY(waitForLoad(widget));
    QCOMPARE(titles(*widget), (QStringList{"Static", "Web"}));
    QCOMPARE(m_server->requestCount(listPath), 1);
    QCOMPARE(m_server->requestCount("/d/web.xml"), 1);

    // The flush slot makes the page ask the server for the list again. Only the list's request
    // count is checked here.
    page.flushlistAction_slots();
    QVERIFY(waitForLoad(widget));
    QCOMPARE(m_server->requestCount(listPath), 2);
    QCOMPARE(titles(*widget), (QStringList{"Static", "Web"}));
}

void ToolkitListTest::listWithoutAcceptanceTextIsNotCached()
{
    // The reply is a List with a different name and no text/xml type, so it fails acceptance. The
    // shipped toolkits.xml is read instead, and nothing is cached.
    m_server->setRoute("/apps/toolkits_configs/HC-mac/toolkits.xml",
                       LocalHttpServer::Response::ok("<List Name=\"Other\"><a>x</a></List>"));
    QVERIFY(writeFile(data("toolkits.xml"), list({"toolkits_static_shipped.xml"})));
    QVERIFY(writeFile(data("toolkits_static_shipped.xml"), description({{"Title", "Shipped"}})));
    ToolKitListWidget widget;
    widget.loadToolkits();
    QVERIFY(waitForLoad(&widget));
    QVERIFY(!QFileInfo::exists(ToolKitListWidget::cachedListPath()));
    QCOMPARE(titles(widget), QStringList{"Shipped"});
}

// "big" pads a valid description 64 bytes past kMaxBytes; the list form renames its root tags to a
// ToolKits list. "deep" wraps 40,000 nested elements in the chosen root.
QByteArray ToolkitListTest::beyondLimits(const QString &kind, const QString &shape)
{
    const bool isList = kind == "list";
    if (shape == "big") {
        // The padding sits in a comment of a file that is otherwise fine.
        QByteArray xml = paddedDescription({{"PRODUCTINFO_COMPANY", "V"}, {"Title", "Big"}},
                                           int(OutsideXml::kMaxBytes) + 64);
        if (isList) {
            // Only the root changes: the padded description's inner tags stay inside the List,
            // since only the size is under test.
            xml.replace("<ToolKit>", "<List Name=\"ToolKits\">");
            xml.replace("</ToolKit>", "</List>");
        }
        return xml;
    }
    const QByteArray open = isList ? "<List Name=\"ToolKits\">"
                                   : "<ToolKit><PRODUCTINFO_COMPANY>V</PRODUCTINFO_COMPANY>"
                                     "<Title>Deep</Title>";
    // The description form carries a company and a Title, so only the nesting can be the reason it
    // is refused.
    return open + nestedXml(40000) + (isList ? "</List>" : "</ToolKit>");
}

void ToolkitListTest::downloadsBeyondTheLimitsAreNeitherCachedNorRead_data()
{
    // kind says which download breaks a limit, the server list itself or a description it names;
    // shape picks size or nesting.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shape");
    QTest::newRow("description nested 40,000 deep") << "description"
                                                    << "deep";
    QTest::newRow("description over 1 MB") << "description"
                                           << "big";
    QTest::newRow("server list nested 40,000 deep") << "list"
                                                    << "deep";
    QTest::newRow("server list over 1 MB") << "list"
                                           << "big";
}

void ToolkitListTest::downloadsBeyondTheLimitsAreNeitherCachedNorRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, shape);
    const QString listPath = "/apps/toolkits_configs/HC-mac/toolkits.xml";
    m_server->setRoute("/d/good.xml", LocalHttpServer::Response::ok(description(
                                          {{"PRODUCTINFO_COMPANY", "V"}, {"Title", "Good"}})));
    m_server->setRoute("/d/bad.xml",
                       LocalHttpServer::Response::ok(beyondLimits("description", shape)));
    // For a description row the list names bad.xml before good.xml, so the good one must still be
    // read after the bad one is refused.
    const QByteArray served =
        kind == "list" ? beyondLimits("list", shape)
                       : list({m_server->url("/d/bad.xml"), m_server->url("/d/good.xml")});
    m_server->setRoute(listPath, LocalHttpServer::Response::ok(served, "text/xml"));

    ToolKitListWidget widget;
    // There are two loads. A refused list is never cached, so it is fetched on every load and the
    // count equals load. An accepted list is cached after the first load and fetched once.
    for (int load = 1; load <= 2; ++load) {
        widget.loadToolkits();
        QVERIFY(waitForLoad(&widget));
        QCOMPARE(m_server->requestCount(listPath), kind == "list" ? load : 1);
    }
    QCOMPARE(titles(widget), kind == "list" ? QStringList() : QStringList{"Good"});
    // The cached list exists only when the list itself was within the limits.
    QCOMPARE(QFileInfo::exists(ToolKitListWidget::cachedListPath()), kind != "list");
    QVERIFY(!QFileInfo::exists(cacheFile("bad.xml")));
    // Never cached, so asked for again at each load.
    QCOMPARE(m_server->requestCount("/d/bad.xml"), kind == "list" ? 0 : 2);
}

void ToolkitListTest::cachedFilesBeyondTheLimitsAreDeleted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shape");
    QTest::newRow("cached description nested 40,000 deep") << "description"
                                                           << "deep";
    QTest::newRow("cached description over 1 MB") << "description"
                                                  << "big";
    QTest::newRow("cached server list nested 40,000 deep") << "list"
                                                           << "deep";
    QTest::newRow("cached server list over 1 MB") << "list"
                                                  << "big";
}

void ToolkitListTest::cachedFilesBeyondTheLimitsAreDeleted()
{
    QFETCH(QString, kind);
    QFETCH(QString, shape);
    // What the server holds now is fine; the cache holds a file from before.
    const QString listPath = "/apps/toolkits_configs/HC-mac/toolkits.xml";
    m_server->setRoute(listPath, LocalHttpServer::Response::ok(list({m_server->url("/d/c.xml")})));
    m_server->setRoute("/d/c.xml", LocalHttpServer::Response::ok(description(
                                       {{"PRODUCTINFO_COMPANY", "V"}, {"Title", "Fresh"}})));
    const QString cached =
        kind == "list" ? ToolKitListWidget::cachedListPath() : cacheFile("c.xml");
    // For a description row, a good cached list pointing at c.xml is placed first, so the load
    // reaches the bad cached description without needing the server.
    if (kind == "description")
        QVERIFY(writeFile(ToolKitListWidget::cachedListPath(), list({m_server->url("/d/c.xml")})));
    QVERIFY(writeFile(cached, beyondLimits(kind, shape)));
    // A shipped file beyond the limits is refused too, but it is not ours to delete.
    QVERIFY(writeFile(data("toolkits_static_list.xml"), beyondLimits("list", shape)));

    ToolKitListWidget widget;
    widget.loadToolkits();
    QVERIFY(waitForLoad(&widget));
    // The first load shows nothing: the cached file beyond the limits is refused and deleted, and
    // the shipped list beyond the limits is refused too.
    QVERIFY(titles(widget).isEmpty());
    QVERIFY(!QFileInfo::exists(cached));
    QVERIFY(QFileInfo::exists(data("toolkits_static_list.xml")));

    // The next load fetches a fresh copy instead of refusing the old one for ever.
    widget.loadToolkits();
    QVERIFY(waitForLoad(&widget));
    QCOMPARE(titles(widget), QStringList{"Fresh"});
    QByteArray bytes;
    // readFile succeeds on the same path, so the second load wrote a fresh copy there that is
    // within the limits.
    QVERIFY(OutsideXml::readFile(cached, &bytes, nullptr));
}

void ToolkitListTest::withoutNetworkTheShippedListsAreRead()
{
    // Nothing listens on the closed port, so every request to the web server fails.
    setWebServer("http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()));
    QVERIFY(writeFile(data("toolkits_static_list.xml"), list({"toolkits_static_a.xml"})));
    QVERIFY(writeFile(data("toolkits_static_a.xml"),
                      description({{"PRODUCTINFO_NAME", "A"}, {"Title", "A"}})));
    QVERIFY(writeFile(data("toolkits.xml"), list({"toolkits_static_b.xml"})));
    QVERIFY(writeFile(data("toolkits_static_b.xml"),
                      description({{"PRODUCTINFO_NAME", "B"}, {"Title", "B"}})));
    ToolKitListWidget widget;
    widget.loadToolkits();
    // The shipped static list is read within loadToolkits itself, before any waiting.
    QCOMPARE(titles(widget), QStringList{"A"});
    QVERIFY(waitForLoad(&widget));
    // toolkits.xml is read only after the server fails, and its record comes after the static one.
    QCOMPARE(titles(widget), (QStringList{"A", "B"}));
    // Nothing was fetched, so no server list is cached.
    QVERIFY(!QFileInfo::exists(ToolKitListWidget::cachedListPath()));
}

// A file stands where the update folder goes. The page shows what it read
// and fetched without caching any of it: nothing is written outside the
// folder (paths built without it would start at the root), no shipped file
// is deleted, and the log tells why once.
void ToolkitListTest::pageWithoutItsUpdateFolderCachesNothing()
{
    // The paths cache files would take if built on an empty folder. They are checked as absent
    // first, so a leftover file cannot decide the checks below.
    const QStringList atRoot{"/toolkits.xml", "/toolkits"};
    for (const QString &path : atRoot)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path + " was there before the test"));
    // A small PNG travels inside the Web description as a data URL in Icon_Data, so that card's
    // icon comes from downloaded data while no cache folder exists.
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    const QString listPath = "/apps/toolkits_configs/HC-mac/toolkits.xml";
    m_server->setRoute(listPath,
                       LocalHttpServer::Response::ok(list({m_server->url("/d/web.xml")})));
    m_server->setRoute(
        "/d/web.xml",
        LocalHttpServer::Response::ok(description(
            {{"PRODUCTINFO_COMPANY", "V"},
             {"PRODUCTINFO_NAME", "Web"},
             {"Title", "Web"},
             {"Icon_Data", "data:image/png;base64," + QString::fromLatin1(png.toBase64())}})));
    QVERIFY(writeFile(data("toolkits_static_list.xml"),
                      list({"toolkits_static_s.xml", "toolkits_static_big.xml"})));
    QVERIFY(writeFile(data("toolkits_static_s.xml"),
                      description({{"PRODUCTINFO_NAME", "Static"}, {"Title", "Static"}})));
    // Refused on reading, but not the program's to delete.
    QVERIFY(writeFile(data("toolkits_static_big.xml"), beyondLimits("description", "big")));
    // Blocks the "upgrade" folder under the main temporary folder; isActive confirms the block
    // took effect before the page is built.
    const TestSupport::FolderBlocked blocked(MyQtCustom::QCommonUtils::PathInFolder(
        MyQtCustom::QCommonUtils::GetMainTempFolder(QString()), "upgrade"));
    QVERIFY(blocked.isActive());

    const TestSupport::WarningCollector log;
    ToolKitManagerWidget page;
    page.resize(1000, 600);
    page.layoutWidgets();
    ToolKitListWidget *widget = page.listWidget();
    page.reloadList();
    QVERIFY(waitForLoad(widget));
    page.layoutWidgets();
    QCOMPARE(titles(*widget), (QStringList{"Static", "Web"}));
    QCOMPARE(widget->cards().size(), 2);
    // The Web card is second in order; its icon label is checked for the state the embedded
    // picture leaves it in.
    QVERIFY(widget->cards().at(1)->iconLabel()->autoFillBackground());
    for (const QString &path : atRoot)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(QFileInfo::exists(data("toolkits_static_big.xml")));
    // Exactly one warning carries the reason for the blocked folder, not one per file that could
    // not be cached.
    QVERIFY2(log.warnings().count(blocked.reason()) == 1, qPrintable(log.warnings().join('\n')));
    // No warning names a path starting at the root.
    const QStringList namingRoot = log.warnings().filter(QRegularExpression("\"/toolkits"));
    QVERIFY2(namingRoot.isEmpty(), qPrintable(namingRoot.join('\n')));

    // Nothing was cached, so the next load asks again; the reason is not told again.
    page.reloadList();
    QVERIFY(waitForLoad(widget));
    page.layoutWidgets();
    QCOMPARE(titles(*widget), (QStringList{"Static", "Web"}));
    // Both the list and the description were requested twice, once per load.
    QCOMPARE(m_server->requestCount(listPath), 2);
    QCOMPARE(m_server->requestCount("/d/web.xml"), 2);
    QCOMPARE(log.warnings().count(blocked.reason()), 1);
    for (const QString &path : atRoot)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(QFileInfo::exists(data("toolkits_static_big.xml")));
}

void ToolkitListTest::sevenCardsMakeThreeRows()
{
    // Seven static descriptions with distinct product names, so none is dropped as a duplicate.
    QStringList entries;
    for (int i = 0; i < 7; ++i) {
        const QString name = QString("toolkits_static_%1.xml").arg(i);
        entries << name;
        QVERIFY(writeFile(data(name), description({{"PRODUCTINFO_NAME", QString::number(i)},
                                                   {"Title", QString("Tool %1").arg(i)}})));
    }
    QVERIFY(writeFile(data("toolkits_static_list.xml"), list(entries)));
    // With the closed port only the shipped static list contributes, so exactly seven cards are
    // expected.
    setWebServer("http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()));

    ToolKitListWidget widget;
    widget.resize(1000, 400);
    widget.layoutWidgets();
    widget.loadToolkits();
    QVERIFY(waitForLoad(&widget));
    QCOMPARE(widget.cards().size(), 7);
    // Column step: (1000 - 60 - 930) / 2 + 310 = 315.
    QCOMPARE(widget.cards().at(0)->geometry(), QRect(30, 10, 310, 165));
    // Card 2 ends the first row: x = 30 + 2 × 315 = 660.
    QCOMPARE(widget.cards().at(2)->geometry(), QRect(660, 10, 310, 165));
    // Card 4 is row 1, column 1: x = 30 + 315 = 345, y = 10 + 185 = 195, where the row step 185 is
    // the card height 165 plus 20.
    QCOMPARE(widget.cards().at(4)->geometry(), QRect(345, 195, 310, 165));
    // Card 6 starts the third row: y = 10 + 2 × 185 = 380.
    QCOMPARE(widget.cards().at(6)->geometry(), QRect(30, 380, 310, 165));
    // The content height is the last row's bottom, 380 + 165 = 545, plus 10 at the foot.
    QCOMPARE(widget.contentWidget()->height(), 555);
    // With cards on the page, the empty-list hint stays hidden.
    QVERIFY(widget.emptyHint()->isHidden());
}

void ToolkitListTest::emptyListShowsTheHintWhoseLinkReloads()
{
    const QString listPath = "/apps/toolkits_configs/HC-mac/toolkits.xml";
    // A 503 for the list, with no shipped list and no cache, leaves the page empty.
    m_server->setRoute(listPath, LocalHttpServer::Response::withStatus(503));
    ToolKitManagerWidget page;
    page.resize(1000, 600);
    page.layoutWidgets();
    // The style sheet and the translation are applied first, so the hint carries its final text
    // with the link.
    page.updateStyleSheet();
    page.retranslateUi();
    ToolKitListWidget *widget = page.listWidget();
    page.reloadList();
    QVERIFY(waitForLoad(widget));
    QVERIFY(!widget->emptyHint()->isHidden());
    // "reflush" is the link target whose activation reloads the list.
    QVERIFY(widget->emptyHint()->text().contains("href=\"reflush\""));
    const int before = m_server->requestCount(listPath);
    QVERIFY(before >= 1);

    QSignalSpy finished(widget, &ToolKitListWidget::loadFinished);
    // Emitting the signal directly stands in for a click on the link.
    emit widget->emptyHint()->linkActivated("reflush");
    // The hint hides at once, before the delayed reload starts.
    QVERIFY(widget->emptyHint()->isHidden());
    QCOMPARE(m_server->requestCount(listPath), before); // not yet: the reload waits 800 ms
    QVERIFY(finished.wait(TestSupport::kHangLimitMs));
    // After the delay, the reload asked the server again.
    QVERIFY(m_server->requestCount(listPath) > before);
}

void ToolkitListTest::reloadDuringTheServerWaitRunsAfterIt()
{
    const QString listPath = "/apps/toolkits_configs/HC-mac/toolkits.xml";
    // A stepped reply is held in pieces by the server until release is called, which keeps the
    // first load waiting.
    LocalHttpServer::Response held = LocalHttpServer::Response::ok(list({"toolkits_static_w.xml"}));
    held.stepped = true;
    m_server->setRoute(listPath, held);
    QVERIFY(writeFile(data("toolkits_static_w.xml"),
                      description({{"PRODUCTINFO_NAME", "W"}, {"Title", "W"}})));
    QVERIFY(writeFile(data("toolkits_static_list.xml"), list({"toolkits_static_s.xml"})));
    QVERIFY(writeFile(data("toolkits_static_s.xml"),
                      description({{"PRODUCTINFO_NAME", "S"}, {"Title", "S"}})));

    ToolKitListWidget widget;
    QList<QStringList> finishedWith;
    connect(&widget, &ToolKitListWidget::loadFinished, this,
            [&] { finishedWith << titles(widget); });
    QStringList seenDuringWait;
    bool stillLoading = false;
    // Once the server holds the answer: a second load inside the wait must
    // not clear the first one's records. Then the answer may go.
    QTimer serverHasIt;
    // Polls every 5 ms until the server holds the reply, which means the list request has arrived.
    serverHasIt.setInterval(5);
    connect(&serverHasIt, &QTimer::timeout, &widget, [&] {
        if (m_server->heldPieces() == 0)
            return;
        serverHasIt.stop();
        // Records whether the first load still counted as loading at the moment the second one is
        // started.
        stillLoading = widget.isLoading();
        widget.loadToolkits();
        // Right after the second load starts, only the shipped "S" shows: the static list is shown
        // again, and nothing else is cleared or lost.
        seenDuringWait = titles(widget);
        m_server->release();
    });
    serverHasIt.start();
    widget.loadToolkits();
    // Two loadFinished signals are expected, one for each load.
    QTRY_COMPARE_WITH_TIMEOUT(finishedWith.size(), 2, TestSupport::kHangLimitMs);
    QVERIFY(stillLoading);
    QCOMPARE(seenDuringWait, QStringList{"S"});
    QCOMPARE(finishedWith.at(0), (QStringList{"S", "W"}));
    // The second load ran after the first and also ended with both records.
    QCOMPARE(finishedWith.at(1), (QStringList{"S", "W"}));
    // It did so without a second list request.
    QCOMPARE(m_server->requestCount(listPath), 1);
}

void ToolkitListTest::specialToolkitOffersItsArchive()
{
    // The title marks the special toolkit; its Exec_Name in the file must be replaced by the
    // program's own.
    QVERIFY(writeFile(data("toolkits_static_list.xml"), list({"toolkits_static_b.xml"})));
    QVERIFY(writeFile(data("toolkits_static_b.xml"),
                      description({{"Title", "BRANTLOW"}, {"Exec_Name", "other"}})));
    ToolKitListWidget widget;
    widget.loadToolkits();
    // The static description is read within loadToolkits, so its record is checked before any
    // wait.
    QCOMPARE(widget.records().size(), 1);
    QCOMPARE(widget.records().first()->Exec_Name, QString("Brantlow"));
    // For the special toolkit, Drag_File points at a zip of that name in the data folder.
    QCOMPARE(widget.records().first()->Drag_File, m_appDir->path() + "/data/Brantlow.zip");
    // Waits for the background load to end before the widget is destroyed.
    QVERIFY(waitForLoad(&widget));
}

void ToolkitListTest::languageChangeReloadsOnlyAVisiblePage()
{
    // The language is read from the GlobalUserData singleton, which the page consults on
    // retranslateUi.
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.0");
    GlobalUserData::getInstance()->setLanguage("EN");
    setWebServer("http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()));
    ToolKitManagerWidget page;
    page.retranslateUi();
    GlobalUserData::getInstance()->setLanguage("ZH");
    // A hidden page does not start a load when the language changes.
    page.retranslateUi();
    QVERIFY(!page.listWidget()->isLoading());

    page.show();
    page.retranslateUi(); // the language stored while hidden is already "ZH"
    QVERIFY(!page.listWidget()->isLoading());
    GlobalUserData::getInstance()->setLanguage("EN");
    page.retranslateUi();
    // Once shown, a change of language starts a reload.
    QVERIFY(page.listWidget()->isLoading());
    // The flush action is retranslated to English along with the reload.
    QCOMPARE(page.flushAction()->text(), QString("Flush"));
    // Waits for that reload to finish before the page is destroyed.
    QVERIFY(waitForLoad(page.listWidget()));
}

QTEST_MAIN(ToolkitListTest)
#include "tst_toolkitlist.moc"
