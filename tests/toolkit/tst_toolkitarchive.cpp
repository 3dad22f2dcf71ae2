// Package listings: entries that would land outside the unpack folder are
// refused before anything is unpacked. Archives are made with 7z at test time.
#include "common/ProgramPaths.h"
#include "tests/support/TestSupport.h"
#include "toolkit/ToolKitArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class ToolkitArchiveTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listingsOfRealArchives_data();
    void listingsOfRealArchives();
    void listingTexts_data();
    void listingTexts();
    void pathsResolveInsideTheirFolder();

private:
    QString makeZip(const QString &name, const QStringList &extraArguments = {},
                    const QString &type = "zip");
    // Renames an entry inside a zip by replacing its name bytes (same length).
    QString patchZip(const QString &zip, const QByteArray &from, const QByteArray &to);
    QString listing(const QString &archive);

    QTemporaryDir m_dir;
    QString m_sevenZip;
};

void ToolkitArchiveTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sevenZip = Get7zExePath();
    QVERIFY2(!m_sevenZip.isEmpty(), "7z is not installed");
    const QString source = m_dir.path() + "/src";
    QVERIFY(QDir().mkpath(source + "/bin"));
    QFile tool(source + "/bin/tool.sh");
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    QFile evil(source + "/aa/evil.txt");
    QVERIFY(QDir().mkpath(source + "/aa"));
    QVERIFY(evil.open(QIODevice::WriteOnly));
    evil.write("x");
    evil.close();
    QVERIFY(QFile::copy(source + "/aa/evil.txt", source + "/aevil.txt"));
    QVERIFY(QFile::link("/etc/passwd", source + "/link"));
}

QString ToolkitArchiveTest::makeZip(const QString &name, const QStringList &extraArguments,
                                    const QString &type)
{
    const QString zip = m_dir.path() + "/" + name;
    QFile::remove(zip);
    QStringList arguments{"a", "-bd", "-t" + type, zip};
    arguments << extraArguments;
    QProcess process;
    process.setWorkingDirectory(m_dir.path() + "/src");
    process.start(m_sevenZip, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return zip;
}

QString ToolkitArchiveTest::patchZip(const QString &zip, const QByteArray &from,
                                     const QByteArray &to)
{
    QFile file(zip);
    if (!file.open(QIODevice::ReadWrite))
        return QString();
    QByteArray bytes = file.readAll();
    bytes.replace(from, to);
    file.seek(0);
    file.write(bytes);
    file.close();
    return zip;
}

QString ToolkitArchiveTest::listing(const QString &archive)
{
    QString output;
    const int code =
        TestSupport::runProgram(m_sevenZip, ToolKitArchive::listArguments(archive), &output, 60000);
    return code == 0 ? output : QString();
}

void ToolkitArchiveTest::listingsOfRealArchives_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain program") << "plain" << true;
    QTest::newRow("entry with ../") << "parent" << false;
    QTest::newRow("absolute entry") << "absolute" << false;
    QTest::newRow("symbolic link") << "link" << false;
    QTest::newRow("7z archive") << "sevenzip" << true;
    QTest::newRow("tar with symbolic link") << "tarlink" << false;
}

void ToolkitArchiveTest::listingsOfRealArchives()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QString zip;
    if (kind == "plain") {
        zip = makeZip("plain.zip", {"bin/tool.sh"});
    } else if (kind == "parent") {
        zip = patchZip(makeZip("parent.zip", {"bin/tool.sh", "aa/evil.txt"}), "aa/evil.txt",
                       "../evil.txt");
    } else if (kind == "absolute") {
        zip = patchZip(makeZip("absolute.zip", {"bin/tool.sh", "aevil.txt"}), "aevil.txt",
                       "/evil.txt");
    } else if (kind == "sevenzip") {
        zip = makeZip("plain.7z", {"bin/tool.sh"}, "7z");
    } else if (kind == "tarlink") {
        zip = makeZip("link.tar", {"-snl", "bin/tool.sh", "link"}, "tar");
    } else {
        zip = makeZip("link.zip", {"-snl", "bin/tool.sh", "link"});
    }
    QVERIFY(!zip.isEmpty());
    const QString text = listing(zip);
    QVERIFY2(!text.isEmpty(), "7z could not list the archive");
    QStringList entries;
    QString error;
    QCOMPARE(ToolKitArchive::checkListing(text, &entries, &error), accepted);
    if (accepted)
        QCOMPARE(entries, QStringList{"bin/tool.sh"});
    else
        QVERIFY(!error.isEmpty());
}

void ToolkitArchiveTest::listingTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const QString head = "Listing archive: p\n\n--\nPath = /tmp/p\nType = tar\n\n----------\n";
    QTest::newRow("folder and file") << head + "Path = a\nFolder = +\n\nPath = a/b\nFolder = -\n"
                                     << true;
    QTest::newRow("archive path before separator is not an entry")
        << head + "Path = ok\nAttributes =  -rw-r--r--\n"
        << true;
    QTest::newRow("hard link") << head + "Path = a\nHard Link = ../../x\n" << false;
    QTest::newRow("symbolic link field") << head + "Path = a\nSymbolic Link = /etc\n" << false;
    QTest::newRow("link attributes") << head + "Path = a\nAttributes = A lrwxrwxrwx\n" << false;
    QTest::newRow("link mode") << head + "Path = a\nMode = lrwxrwxrwx\n" << false;
    QTest::newRow("name with line break") << head + "Path = a\n/../../x\nSize = 1\n" << false;
    QTest::newRow("backslash") << head + "Path = ..\\x\n" << false;
    QTest::newRow("drive letter") << head + "Path = C:x\n" << false;
    QTest::newRow("no entry") << head << false;
    QTest::newRow("no separator") << QString("Path = a\n") << false;
}

void ToolkitArchiveTest::listingTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(ToolKitArchive::checkListing(text, nullptr, nullptr), accepted);
}

void ToolkitArchiveTest::pathsResolveInsideTheirFolder()
{
    const QString folder = m_dir.path() + "/install";
    QVERIFY(QDir().mkpath(folder + "/bin"));
    QFile file(folder + "/bin/tool");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(m_dir.path() + "/src/bin/tool.sh", folder + "/outside"));
    QVERIFY(ToolKitArchive::isInsideFolder(folder + "/bin/tool", folder));
    QVERIFY(ToolKitArchive::isInsideFolder(folder + "/bin/../bin/tool", folder));
    QVERIFY(!ToolKitArchive::isInsideFolder(folder + "/outside", folder));
    QVERIFY(!ToolKitArchive::isInsideFolder(folder, folder));
    QVERIFY(!ToolKitArchive::isInsideFolder(folder + "/missing", folder));
}

QTEST_GUILESS_MAIN(ToolkitArchiveTest)
#include "tst_toolkitarchive.moc"
