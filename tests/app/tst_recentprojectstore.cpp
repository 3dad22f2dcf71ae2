/*
 * Tests RecentProjectStore against a real database file: record() stores a project path with a
 * time, load() returns the listed projects newest first, with their names, icon data and date
 * text, and remove() drops one. Each test writes its project description files into one shared
 * temporary folder through makeDescription, then records them in time order built from m_base.
 * init() points the store back at its default database and deletes that file, so no test sees rows
 * from another. The last test points the database at a damaged file or a folder and expects every
 * call to fail without changing what is there.
 */
#include "app/project/RecentProjectStore.h"
#include "common/QCommonUtils.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using MyQtCustom::QCommonUtils;

namespace {

// stampFor stores seconds counted from this value: storedTime expects kEpoch + 100 to be stored as
// 100.
const qint64 kEpoch = 1538282716;

// Creates any missing parent folders, then writes the content. Returns the path, or an empty
// string when the file cannot be opened, so callers can QVERIFY the result.
QString makeDescription(const QString &path, const QByteArray &content = "[General]\n")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// Keeps load's order, so comparing these lists also checks how the store sorts.
QStringList paths(const QList<RecentProjectItem> &items)
{
    QStringList result;
    for (const RecentProjectItem &item : items)
        result << item.path;
    return result;
}

} // namespace

class RecentProjectStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pathsRoundTrip_data();
    void pathsRoundTrip();
    void aSecondSaveUpdatesTheRow();
    void storedTime();
    void newestThirtyFirst();
    void missingProjectsLeave();
    void unusableDatabase_data();
    void unusableDatabase();

private:
    QTemporaryDir m_scratch;
    // A fixed base time: each test adds seconds to it to give its records a known order.
    QDateTime m_base = QDateTime::fromSecsSinceEpoch(1700000000);
};

void RecentProjectStoreTest::initTestCase()
{
    QCommonUtils::InitName("Velmorin", "Halcrest");
    QVERIFY(m_scratch.isValid());
}

void RecentProjectStoreTest::init()
{
    // A fresh database for every test.
    QCommonUtils::SetUserUsedPath("databasefolder", QString());
    // databasePath depends on the databasefolder setting, so the setting is cleared first;
    // unusableDatabase leaves it pointing into the scratch folder.
    QFile::remove(RecentProjectStore::databasePath());
}

void RecentProjectStoreTest::pathsRoundTrip_data()
{
    // Each name becomes both a folder and a file name, and must come back unchanged: a quote, a
    // percent placeholder, text shaped like a statement, and non-ASCII letters.
    QTest::addColumn<QString>("name");
    QTest::newRow("a quote") << "it's mine";
    QTest::newRow("a placeholder") << "100%2 done";
    QTest::newRow("statement text") << "x'); DROP TABLE recent; --";
    QTest::newRow("not ascii") << "字幕 projet";
}

void RecentProjectStoreTest::pathsRoundTrip()
{
    QFETCH(QString, name);
    const QString path = makeDescription(m_scratch.filePath(name + "/" + name + ".stproj"),
                                         "[General]\nIconData=\"data:image/png;base64,AAAA\"\n");
    QVERIFY(!path.isEmpty());
    const QString other = makeDescription(m_scratch.filePath("other/Other.stproj"));
    QVERIFY(RecentProjectStore::record(other, m_base));
    // Recorded 10 seconds after other, so load must list it first.
    QVERIFY(RecentProjectStore::record(path, m_base.addSecs(10)));

    const QList<RecentProjectItem> items = RecentProjectStore::load();
    QCOMPARE(paths(items), QStringList({path, other}));
    // The listed name is expected to be the file's base name, without ".stproj".
    QCOMPARE(items.first().name, name);
    QCOMPARE(items.first().iconData, QString("data:image/png;base64,AAAA"));
    QVERIFY(items.last().iconData.isEmpty());
    QVERIFY(RecentProjectStore::remove(path));
    QCOMPARE(paths(RecentProjectStore::load()), QStringList{other});
}

// Recording first again at +60 s must move it ahead of second (+5 s) and update its date, with no
// second row for it.
void RecentProjectStoreTest::aSecondSaveUpdatesTheRow()
{
    const QString first = makeDescription(m_scratch.filePath("update/A.stproj"));
    const QString second = makeDescription(m_scratch.filePath("update/B.stproj"));
    QVERIFY(RecentProjectStore::record(first, m_base));
    QVERIFY(RecentProjectStore::record(second, m_base.addSecs(5)));
    QVERIFY(RecentProjectStore::record(first, m_base.addSecs(60)));

    const QList<RecentProjectItem> items = RecentProjectStore::load();
    QCOMPARE(paths(items), QStringList({first, second}));
    QCOMPARE(items.first().date, m_base.addSecs(60).toString("yyyy-MM-dd HH:mm:ss"));
}

void RecentProjectStoreTest::storedTime()
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(kEpoch + 100);
    QCOMPARE(RecentProjectStore::stampFor(when), qint64(100));
    const QDateTime utc(QDate(2018, 9, 30), QTime(4, 46, 56), Qt::UTC);
    // The expected text is built from a UTC moment converted to local time, so the check holds in
    // any time zone.
    QCOMPARE(RecentProjectStore::dateText(100), utc.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));
}

void RecentProjectStoreTest::newestThirtyFirst()
{
    QStringList saved;
    for (int i = 0; i < 31; ++i) {
        // Prepending keeps saved newest first. After 31 records load keeps 30, dropping P0, the
        // oldest.
        saved.prepend(makeDescription(m_scratch.filePath(QString("many/P%1.stproj").arg(i))));
        QVERIFY(RecentProjectStore::record(saved.first(), m_base.addSecs(i)));
    }
    const QList<RecentProjectItem> items = RecentProjectStore::load();
    QCOMPARE(items.size(), RecentProjectStore::kListedProjects);
    QCOMPARE(paths(items), saved.mid(0, 30));
    QCOMPARE(items.first().name, QString("P30"));
}

void RecentProjectStoreTest::missingProjectsLeave()
{
    const QString kept = makeDescription(m_scratch.filePath("missing/Kept.stproj"));
    const QString gone = makeDescription(m_scratch.filePath("missing/Gone.stproj"));
    QVERIFY(RecentProjectStore::record(kept, m_base));
    QVERIFY(RecentProjectStore::record(gone, m_base.addSecs(1)));
    QVERIFY(QFile::remove(gone));
    QCOMPARE(paths(RecentProjectStore::load()), QStringList{kept});
    // Its row went with that load: the file coming back does not list it.
    makeDescription(gone);
    QCOMPARE(paths(RecentProjectStore::load()), QStringList{kept});
}

void RecentProjectStoreTest::unusableDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("damaged file") << "damaged";
    QTest::newRow("folder in the way") << "folder";
}

// Both cases must make record fail and load return nothing. The damaged file must also keep its
// 4096 bytes, so the store does not overwrite it.
void RecentProjectStoreTest::unusableDatabase()
{
    QFETCH(QString, kind);
    const QString folder = m_scratch.filePath("db-" + kind);
    QDir().mkpath(folder);
    QCommonUtils::SetUserUsedPath("databasefolder", folder);
    QCOMPARE(RecentProjectStore::databasePath(), folder + "/recent.db");
    if (kind == "damaged")
        makeDescription(folder + "/recent.db", QByteArray(4096, '\x5a'));
    else
        QDir().mkpath(folder + "/recent.db");
    const QString project = makeDescription(m_scratch.filePath("db/P.stproj"));
    QVERIFY(!RecentProjectStore::record(project, m_base));
    QVERIFY(RecentProjectStore::load().isEmpty());
    if (kind == "damaged")
        QCOMPARE(QFileInfo(folder + "/recent.db").size(), qint64(4096));
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(RecentProjectStoreTest)
#include "tst_recentprojectstore.moc"
