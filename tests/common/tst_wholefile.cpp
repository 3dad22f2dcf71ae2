#include "common/WholeFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything in the folder but the given file: what a failed write left.
QStringList othersIn(const QString &folder, const QString &file)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(file);
    return names;
}

QByteArray patterned(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

class TestWholeFile : public QObject
{
    Q_OBJECT

private slots:
    void replacesTheFileKeepingItsPermissions();
    void aDiskThatRunsFullKeepsTheOldFile_data();
    void aDiskThatRunsFullKeepsTheOldFile();
    void piecesOfAnySizeArriveInOrder();
    void aLinkIsWrittenThrough();
    void settingsKeepTheirOtherKeys();
    void settingsCutShortKeepTheOldFile();
    void readiedFilesTakeTheirNamesTogether();
    void settingsCutAtTheirLastLineBreakKeepTheOldFile();
    void aNameTooLongIsTheFilesFailure();
};

void TestWholeFile::replacesTheFileKeepingItsPermissions()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("notes.txt");
    QVERIFY(TestSupport::writeFile(path, "old"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QString error;
    QVERIFY2(WholeFile::write(path, "new text", &error), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("new text"));
    QCOMPARE(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser);
    QVERIFY(othersIn(folder.path(), "notes.txt").isEmpty());

    // A place that cannot take the file says so, naming it, before anything
    // is written.
    const QString missing = folder.filePath("gone/notes.txt");
    QVERIFY(!WholeFile::write(missing, "x", &error));
    QVERIFY2(error.contains(missing), qPrintable(error));
    QVERIFY(QDir(folder.path()).mkdir("taken.txt"));
    WholeFile onFolder(folder.filePath("taken.txt"));
    QVERIFY(!onFolder.open());
    QCOMPARE(onFolder.errorString(), QString::fromLocal8Bit(std::strerror(EISDIR)));
}

void TestWholeFile::aDiskThatRunsFullKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    // Below, around and above the 16 KiB a buffered writer keeps back, and
    // past our own buffer.
    QTest::newRow("100 bytes") << 100;
    QTest::newRow("6000 bytes") << 6000;
    QTest::newRow("20000 bytes") << 20000;
    QTest::newRow("200000 bytes") << 200000;
}

void TestWholeFile::aDiskThatRunsFullKeepsTheOldFile()
{
    QFETCH(int, size);
    QTemporaryDir folder;
    const QString path = folder.filePath("project.tlconf");
    const QByteArray old = "the earlier, whole file";
    const QByteArray bytes = patterned(size);
    // Every room from nothing to one byte short, in steps that pass each
    // 4 KiB page edge on both sides.
    QList<int> rooms = {0, 1, size - 1};
    for (int edge = 4096; edge < size; edge += 4096)
        rooms << edge - 1 << edge << edge + 1;
    for (int room : qAsConst(rooms)) {
        if (room < 0 || room >= size)
            continue;
        QVERIFY(TestSupport::writeFile(path, old));
        QString error;
        bool written = false;
        {
            const TestSupport::FileSizeLimit limit(room);
            written = WholeFile::write(path, bytes, &error);
        }
        QVERIFY2(!written, qPrintable(QString("room %1").arg(room)));
        QVERIFY2(error.contains("File too large"), qPrintable(error));
        QCOMPARE(readFile(path), old);
        QVERIFY(othersIn(folder.path(), "project.tlconf").isEmpty());
    }
    {
        const TestSupport::FileSizeLimit limit(size);
        QVERIFY(WholeFile::write(path, bytes));
    }
    QCOMPARE(readFile(path), bytes);
}

void TestWholeFile::piecesOfAnySizeArriveInOrder()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("pieces");
    const QByteArray whole = patterned(300000);
    WholeFile file(path);
    QVERIFY(file.open());
    int at = 0;
    for (int size : {1, 10, 70000, 5, 65536, 3, 100000}) {
        QVERIFY(file.write(whole.mid(at, size)));
        at += size;
    }
    QVERIFY(file.write(whole.mid(at)));
    // Nothing is at the target before the commit.
    QVERIFY(!QFile::exists(path));
    QVERIFY(file.commit());
    QCOMPARE(readFile(path), whole);

    // An abandoned file leaves nothing behind.
    {
        WholeFile dropped(folder.filePath("dropped"));
        QVERIFY(dropped.open());
        QVERIFY(dropped.write(whole));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pieces"});
}

void TestWholeFile::aLinkIsWrittenThrough()
{
    QTemporaryDir folder;
    const QString real = folder.filePath("real.srt");
    const QString link = folder.filePath("link.srt");
    QVERIFY(TestSupport::writeFile(real, "old"));
    QVERIFY(QFile::link(real, link));
    QVERIFY(WholeFile::write(link, "new"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(real), QByteArray("new"));
}

void TestWholeFile::settingsKeepTheirOtherKeys()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("My project.stproj");
    {
        QSettings earlier(path, QSettings::IniFormat);
        earlier.setValue("IconData", "data:image/png;base64,AAAA");
        earlier.setValue("Name", "old name");
    }
    QString error;
    QVERIFY2(WholeFile::writeSettings(
                 path,
                 [](QSettings &settings) {
                     settings.setValue("Name", QString::fromUtf8("新项目, \"quoted\"; x=y"));
                     settings.setValue("Count", 3);
                     settings.beginGroup("Style");
                     settings.setValue("Fontname", "Arial");
                     settings.endGroup();
                 },
                 &error),
             qPrintable(error));
    const QSettings written(path, QSettings::IniFormat);
    QCOMPARE(written.value("IconData").toString(), QString("data:image/png;base64,AAAA"));
    QCOMPARE(written.value("Name").toString(), QString::fromUtf8("新项目, \"quoted\"; x=y"));
    QCOMPARE(written.value("Count").toInt(), 3);
    QCOMPARE(written.value("Style/Fontname").toString(), QString("Arial"));
    QCOMPARE(othersIn(folder.path(), "My project.stproj"), QStringList());
}

void TestWholeFile::settingsCutShortKeepTheOldFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("profile.ini");
    QVERIFY(TestSupport::writeFile(path, "[Main]\nName=kept\n"));
    const QByteArray old = readFile(path);
    const QString longValue(30000, QChar('x'));
    for (int room : {0, 1, 16, 4096, 16383, 16384, 16385, 29999}) {
        QString error;
        bool written = false;
        {
            const TestSupport::FileSizeLimit limit(room);
            written = WholeFile::writeSettings(
                path, [&](QSettings &settings) { settings.setValue("Main/Picture", longValue); },
                &error);
        }
        QVERIFY2(!written, qPrintable(QString("room %1").arg(room)));
        QVERIFY2(error.contains(path), qPrintable(error));
        QCOMPARE(readFile(path), old);
        QCOMPARE(othersIn(folder.path(), "profile.ini"), QStringList());
    }
}

void TestWholeFile::readiedFilesTakeTheirNamesTogether()
{
    QTemporaryDir folder;
    const QString first = folder.filePath("first");
    const QString second = folder.filePath("second");
    QVERIFY(TestSupport::writeFile(first, "old first"));
    QVERIFY(TestSupport::writeFile(second, "old second"));
    const QByteArray large = patterned(100 * 1024);
    {
        // The first is readied whole; the second does not fit, so neither
        // takes its name.
        WholeFile one(first);
        WholeFile two(second);
        QVERIFY(one.open() && one.write("new first") && one.prepare());
        const TestSupport::FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        QVERIFY(two.open());
        QVERIFY(!(two.write(large) && two.prepare()));
        QVERIFY2(two.errorString() == QString::fromLocal8Bit(std::strerror(EFBIG)),
                 qPrintable(two.errorString()));
    }
    QCOMPARE(readFile(first), QByteArray("old first"));
    QCOMPARE(readFile(second), QByteArray("old second"));
    QCOMPARE(othersIn(folder.path(), "first"), QStringList({"second"}));

    // Readied, then more bytes: the commit readies the file again.
    WholeFile one(first);
    WholeFile two(second);
    QVERIFY(one.open() && one.write("new ") && one.prepare() && one.write("first"));
    QVERIFY(two.open() && two.write(large) && two.prepare());
    QCOMPARE(readFile(first), QByteArray("old first"));
    QVERIFY(one.commit() && two.commit());
    QCOMPARE(readFile(first), QByteArray("new first"));
    QCOMPARE(readFile(second), large);
    QCOMPARE(othersIn(folder.path(), "first"), QStringList({"second"}));
}

void TestWholeFile::settingsCutAtTheirLastLineBreakKeepTheOldFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("project.stproj");
    // Larger than the lock file the settings take while they write.
    const auto fill = [](QSettings &settings) {
        settings.setValue("Name", "Demo");
        settings.setValue("IconData", QString(1000, QChar('A')));
    };
    QVERIFY(WholeFile::writeSettings(path, fill));
    const qint64 size = QFileInfo(path).size();
    QVERIFY(QFile::remove(path));
    QVERIFY(TestSupport::writeFile(path, "[General]\nName=Earlier\n"));
    // Short by its last line break alone, the file would read the same.
    for (qint64 room : {size - 2, size - 1, size}) {
        QString error;
        bool written = false;
        {
            const TestSupport::FileSizeLimit limit(static_cast<unsigned long long>(room));
            QVERIFY(limit.isActive());
            written = WholeFile::writeSettings(path, fill, &error);
        }
        const QString at = QString("room %1 of %2: %3").arg(room).arg(size).arg(error);
        QVERIFY2(written == (room == size), qPrintable(at));
        QCOMPARE(readFile(path).size(), written ? size : qint64(23));
        QCOMPARE(othersIn(folder.path(), "project.stproj"), QStringList());
    }
}

void TestWholeFile::aNameTooLongIsTheFilesFailure()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QString(260, 'n') + ".stproj");
    const QString tooLong = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
    QString error;
    QVERIFY(!WholeFile::writeSettings(
        path, [](QSettings &settings) { settings.setValue("Name", "Demo"); }, &error));
    QVERIFY2(error.contains(path) && error.contains(tooLong), qPrintable(error));
    WholeFile file(path);
    QVERIFY(!file.open());
    QCOMPARE(file.errorString(), tooLong);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A name the system takes is written, however little room it leaves for
    // a temporary name beside it.
    for (const QString &name : {QString(255, 'l'), QString(84, QChar(0x5b57)) + "ab"}) {
        const QString longest = folder.filePath(name);
        QVERIFY2(WholeFile::write(longest, "whole", &error), qPrintable(error));
        QCOMPARE(readFile(longest), QByteArray("whole"));
        QVERIFY(QFile::remove(longest));
        QVERIFY2(WholeFile::writeSettings(
                     longest, [](QSettings &settings) { settings.setValue("Name", "Demo"); },
                     &error),
                 qPrintable(error));
        QCOMPARE(QSettings(longest, QSettings::IniFormat).value("Name").toString(),
                 QString("Demo"));
        QCOMPARE(othersIn(folder.path(), name), QStringList());
        QVERIFY(QFile::remove(longest));
    }
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
