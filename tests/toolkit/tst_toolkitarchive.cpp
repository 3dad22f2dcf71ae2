// Package listings: entries that would land outside the unpack folder are
// refused before anything is unpacked. Archives are made with 7z at test time.
#include "ToolkitFixtures.h"

#include "common/ProgramPaths.h"
#include "tests/support/TestSupport.h"
#include "toolkit/ToolKitArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using ToolkitFixtures::ZipEntry;

namespace {

// A file that cannot be opened reads as "(unreadable)", so the comparison fails with a readable
// value rather than matching an expected empty content.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// Tests the checks run around unpacking: 7z listings of real and byte-built archives, the listing
// parser on plain text, the search for links and special files, the merge into the install folder,
// and the inside-folder test. Every archive is listed with the real 7z, so the tests need it
// installed.
class ToolkitArchiveTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listingsOfRealArchives_data();
    void listingsOfRealArchives();
    void listingsOfZipsWrittenByteByByte_data();
    void listingsOfZipsWrittenByteByByte();
    void listingTexts_data();
    void listingTexts();
    void unpackedLinksAndSpecialFilesAreFound();
    void movingIntoPlaceMergesAndReplacesLinks();
    void pathsResolveInsideTheirFolder();

private:
    // Runs "7z a" from src/ so that entries are stored with paths relative to it; -bd turns off
    // the progress indicator and -t picks the archive type; returns "" when 7z fails or takes more
    // than 60 s.
    QString makeZip(const QString &name, const QStringList &extraArguments = {},
                    const QString &type = "zip");
    // Renames an entry inside a zip by replacing its name bytes (same length).
    QString patchZip(const QString &zip, const QByteArray &from, const QByteArray &to);
    QString listing(const QString &archive);

    QTemporaryDir m_dir;
    // The 7z program found once in initTestCase and used by makeZip and listing.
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
    // The link's target is an absolute path outside the tree; it is stored as a link only when 7z
    // gets -snl.
    QVERIFY(QFile::link("/etc/passwd", source + "/link"));
}

QString ToolkitArchiveTest::makeZip(const QString &name, const QStringList &extraArguments,
                                    const QString &type)
{
    const QString zip = m_dir.path() + "/" + name;
    // "7z a" adds to an archive that already exists, so the old one is removed first.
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

// A path of "" (a failed makeZip) cannot be opened, so the "" is passed on and the caller's
// QVERIFY catches it.
QString ToolkitArchiveTest::patchZip(const QString &zip, const QByteArray &from,
                                     const QByteArray &to)
{
    QFile file(zip);
    if (!file.open(QIODevice::ReadWrite))
        return QString();
    QByteArray bytes = file.readAll();
    // Every copy of the name is replaced, the local header's and the central directory's, so both
    // agree; as the lengths are equal no offset moves, and the entry's CRC covers only its data,
    // so the archive stays readable.
    bytes.replace(from, to);
    file.seek(0);
    file.write(bytes);
    file.close();
    return zip;
}

// Lists with the same arguments the production code builds, so the parser is tested against the
// text it gets at run time; a non-zero exit gives "".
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

// Each kind builds its archive with real 7z; the default branch is the zip with a stored link.
void ToolkitArchiveTest::listingsOfRealArchives()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QString zip;
    if (kind == "plain") {
        zip = makeZip("plain.zip", {"bin/tool.sh"});
    } else if (kind == "parent") {
        // The entry is stored as aa/evil.txt and then renamed to ../evil.txt.
        zip = patchZip(makeZip("parent.zip", {"bin/tool.sh", "aa/evil.txt"}), "aa/evil.txt",
                       "../evil.txt");
    } else if (kind == "absolute") {
        zip = patchZip(makeZip("absolute.zip", {"bin/tool.sh", "aevil.txt"}), "aevil.txt",
                       "/evil.txt");
    } else if (kind == "sevenzip") {
        zip = makeZip("plain.7z", {"bin/tool.sh"}, "7z");
    } else if (kind == "tarlink") {
        // -snl stores bin/tool.sh next to "link" kept as a symbolic link, here in a tar rather
        // than a zip.
        zip = makeZip("link.tar", {"-snl", "bin/tool.sh", "link"}, "tar");
    } else {
        zip = makeZip("link.zip", {"-snl", "bin/tool.sh", "link"});
    }
    QVERIFY(!zip.isEmpty());
    const QString text = listing(zip);
    QVERIFY2(!text.isEmpty(), "7z could not list the archive");
    QStringList entries;
    QString error;
    // An accepted listing must yield exactly the program's entry and no folder, while a refused
    // one must come with a reason.
    QCOMPARE(ToolKitArchive::checkListing(text, &entries, &error), accepted);
    if (accepted)
        QCOMPARE(entries, QStringList{"bin/tool.sh"});
    else
        QVERIFY(!error.isEmpty());
}

void ToolkitArchiveTest::listingsOfZipsWrittenByteByByte_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<bool>("accepted");

    const ZipEntry program{"bin/tool.sh", "#!/bin/sh\n"};
    // A zip's external attributes hold the Unix mode in the upper 16 bits and the DOS attributes
    // in the lower ones (0x20 is the archive bit); host is the made-by system: 0 for FAT, 3 for
    // Unix, 11 for NTFS, as the row names show. For 0100755 this gives 0x81ED0020.
    const auto withMode = [](quint32 mode, quint8 host) {
        return ZipEntry{"entry", "x", (mode << 16) | 0x20, host};
    };
    using ToolkitFixtures::zipArchive;
    // Regular files and folders are accepted whatever the host; links, pipes and devices are
    // refused under every host, since 7z reads the mode bits even when the host is FAT.
    QTest::newRow("plain Unix file") << zipArchive({program}) << true;
    QTest::newRow("file with a Unix mode under a FAT host")
        << zipArchive({program, withMode(0100755, 0)}) << true;
    QTest::newRow("folder with a Unix mode under a FAT host")
        << zipArchive({program, withMode(040755, 0)}) << true;
    QTest::newRow("FAT host without a Unix mode")
        << zipArchive({program, ZipEntry{"readme.txt", "x", 0x20, 0}}) << true;
    // 7z makes a real link of these although the host is FAT or Windows.
    QTest::newRow("link under a FAT host")
        << zipArchive({program, ToolkitFixtures::fatHostLink("evil", "/etc")}) << false;
    QTest::newRow("link under an NTFS host")
        << zipArchive({program, withMode(0120777, 11)}) << false;
    QTest::newRow("link under a Unix host") << zipArchive({program, withMode(0120777, 3)}) << false;
    QTest::newRow("pipe under a FAT host") << zipArchive({program, withMode(010644, 0)}) << false;
    QTest::newRow("device under a FAT host") << zipArchive({program, withMode(020644, 0)}) << false;
}

void ToolkitArchiveTest::listingsOfZipsWrittenByteByByte()
{
    QFETCH(QByteArray, zip);
    QFETCH(bool, accepted);
    const QString path = m_dir.path() + "/bytes.zip";
    QVERIFY(TestSupport::writeFile(path, zip));
    const QString text = listing(path);
    QVERIFY2(!text.isEmpty(), "7z could not list the archive");
    QString error;
    // On failure the message shows the parser's reason, or the whole listing when no reason was
    // given.
    QVERIFY2(ToolKitArchive::checkListing(text, nullptr, &error) == accepted,
             qPrintable(error.isEmpty() ? text : error));
}

void ToolkitArchiveTest::listingTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // A listing laid out as 7z prints it with -slt: the archive's own block ("Path = /tmp/p",
    // "Type = tar") and then the "----------" line; only what follows that line counts as entries.
    const QString head = "Listing archive: p\n\n--\nPath = /tmp/p\nType = tar\n\n----------\n";
    QTest::newRow("folder and file") << head + "Path = a\nFolder = +\n\nPath = a/b\nFolder = -\n"
                                     << true;
    // Accepted although the head holds the absolute "/tmp/p": that path belongs to the archive,
    // not to an entry.
    QTest::newRow("archive path before separator is not an entry")
        << head + "Path = ok\nAttributes =  -rw-r--r--\n"
        << true;
    QTest::newRow("hard link") << head + "Path = a\nHard Link = ../../x\n" << false;
    QTest::newRow("symbolic link field") << head + "Path = a\nSymbolic Link = /etc\n" << false;
    QTest::newRow("link attributes") << head + "Path = a\nAttributes = A lrwxrwxrwx\n" << false;
    QTest::newRow("link mode") << head + "Path = a\nMode = lrwxrwxrwx\n" << false;
    // How 7z prints attributes: Windows letters, the bits without a letter as
    // a hexadecimal word, and a Unix mode when the archive names one.
    QTest::newRow("FAT-host file mode in letters and hexadecimal")
        << head + "Path = a\nAttributes = A 81A40000\n"
        << true;
    QTest::newRow("FAT-host link mode in letters and hexadecimal")
        << head + "Path = a\nAttributes = AvXPUMB 81A40000\n"
        << false;
    QTest::newRow("link mode in hexadecimal alone") << head + "Path = a\nAttributes = 0xA1FF0020\n"
                                                    << false;
    QTest::newRow("Windows letters") << head + "Path = a\nAttributes = RHSA\n" << true;
    QTest::newRow("Windows folder with a Unix mode")
        << head + "Path = a\nAttributes = D_ drwxr-xr-x\n"
        << true;
    QTest::newRow("Windows reparse point") << head + "Path = a\nAttributes = AL\n" << false;
    QTest::newRow("Unix pipe") << head + "Path = a\nAttributes =  prw-r--r--\n" << false;
    QTest::newRow("attributes that cannot be read") << head + "Path = a\nAttributes = A ?weird?\n"
                                                    << false;
    // A name holding a line break shows up as a line that is not "key = value", and the listing is
    // refused instead of being read as two paths.
    QTest::newRow("name with line break") << head + "Path = a\n/../../x\nSize = 1\n" << false;
    QTest::newRow("backslash") << head + "Path = ..\\x\n" << false;
    QTest::newRow("drive letter") << head + "Path = C:x\n" << false;
    // A listing with no entry at all is refused, as is one that lacks the separator.
    QTest::newRow("no entry") << head << false;
    QTest::newRow("no separator") << QString("Path = a\n") << false;
}

void ToolkitArchiveTest::listingTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Null pointers for the entries and the reason must be allowed.
    QCOMPARE(ToolKitArchive::checkListing(text, nullptr, nullptr), accepted);
}

void ToolkitArchiveTest::unpackedLinksAndSpecialFilesAreFound()
{
    const QString folder = m_dir.path() + "/unpacked";
    QVERIFY(QDir().mkpath(folder + "/bin/.hidden"));
    QVERIFY(TestSupport::writeFile(folder + "/bin/tool", "x"));
    QVERIFY(TestSupport::writeFile(folder + "/bin/.hidden/file", "x"));
    QCOMPARE(ToolKitArchive::findSpecialEntries(folder), QStringList());

    // The link inside the hidden folder is found, so hidden folders are searched; a link with no
    // target and a link to a folder are reported too.
    QVERIFY(QFile::link("/etc", folder + "/bin/.hidden/etc"));
    QVERIFY(QFile::link(folder + "/missing", folder + "/broken"));
    QVERIFY(QFile::link(folder + "/bin", folder + "/bin-again"));
    // mkfifo makes a named pipe, a special file that is neither regular file, folder nor link.
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
    QStringList found = ToolKitArchive::findSpecialEntries(folder);
    found.sort();
    // Links are reported, not followed: "bin-again/tool" is not listed.
    QCOMPARE(found, (QStringList{"bin-again", "bin/.hidden/etc", "broken", "pipe"}));
}

void ToolkitArchiveTest::movingIntoPlaceMergesAndReplacesLinks()
{
    const QString from = m_dir.path() + "/move/staging";
    const QString to = m_dir.path() + "/move/install";
    const QString outside = m_dir.path() + "/move/outside";
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(TestSupport::writeFile(from + "/bin/new", "new"));
    QVERIFY(TestSupport::writeFile(from + "/file", "new file"));
    QVERIFY(TestSupport::writeFile(from + "/folder/inside", "x"));
    QVERIFY(TestSupport::writeFile(from + "/lib/x", "through?"));
    QVERIFY(TestSupport::writeFile(to + "/bin/old", "old"));
    QVERIFY(TestSupport::writeFile(to + "/file", "old file"));
    QVERIFY(TestSupport::writeFile(to + "/folder", "a file where a folder comes"));
    QVERIFY(QFile::link(outside, to + "/lib"));

    QString error;
    // The reason is printed when the move fails.
    QVERIFY2(ToolKitArchive::moveContents(from, to, &error), qPrintable(error));
    QCOMPARE(contentOf(to + "/bin/new"), QByteArray("new"));
    QCOMPARE(contentOf(to + "/bin/old"), QByteArray("old"));
    QCOMPARE(contentOf(to + "/file"), QByteArray("new file"));
    QCOMPARE(contentOf(to + "/folder/inside"), QByteArray("x"));
    // The link in the way is replaced, not written through.
    QVERIFY(!QFileInfo(to + "/lib").isSymLink());
    QCOMPARE(contentOf(to + "/lib/x"), QByteArray("through?"));
    // The package's lib/x went into a real folder made in place of the link; the folder the link
    // pointed at stays empty.
    QVERIFY(QDir(outside).isEmpty());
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

// No QApplication is needed here: the archive checks run without widgets.
QTEST_GUILESS_MAIN(ToolkitArchiveTest)
#include "tst_toolkitarchive.moc"
