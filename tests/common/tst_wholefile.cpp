#include "common/WholeFile.h"

#include "OtherWriter.h"
#include "SystemCallFaults.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::readFile;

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

// The entries of `folder` that have the form of a write's temporary file.
QStringList temporariesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.erase(
        std::remove_if(names.begin(), names.end(),
                       [](const QString &name) { return !WholeFile::isTemporaryName(name); }),
        names.end());
    return names;
}

// Where settings are drafted: the user's runtime folder, else the system's
// temporary folder.
QString settingsWorkRoot()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

// Runs the second writer with `arguments`, killed right before its
// `killAt`th change of a file; true when it was killed, false when it ended.
bool runKilled(const QStringList &arguments, int killAt, bool unnamed, bool *finished)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("WHOLEFILE_KILL_AT", QString::number(killAt));
    if (!unnamed)
        environment.insert("WHOLEFILE_NO_UNNAMED", "1");
    process.setProcessEnvironment(environment);
    process.start(OtherWriter::program(), arguments);
    *finished = process.waitForFinished(TestSupport::kHangLimitMs);
    return process.exitStatus() == QProcess::CrashExit;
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
    void temporaryNamesAreKnown_data();
    void temporaryNamesAreKnown();
    void aFileIsNamedOnlyWhenWhole_data();
    void aFileIsNamedOnlyWhenWhole();
    void leftoversGoWithTheNextWriteThere();
    void settingsWritesReadTheirWorkFoldersOnlyWhenChanged();
    void settingsWithoutATemporaryFolderDraftBesideTheFile();
    void aSweepBetweenNamingAndLockingIsSurvived();
    void anotherWritersFilesStay_data();
    void anotherWritersFilesStay();
    void aKilledWriteLeavesNothing_data();
    void aKilledWriteLeavesNothing();
    void aTemporaryIsALeftoverOnlyOnceNobodyHoldsIt_data();
    void aTemporaryIsALeftoverOnlyOnceNobodyHoldsIt();
    void aFileSystemWithoutModesTakesWrites_data();
    void aFileSystemWithoutModesTakesWrites();
    void onlyWhatStaysIsForcedToDisk();
    void settingsThatCannotBeReadAreKept();
    void everyValueTheSettingsWritePasses_data();
    void everyValueTheSettingsWritePasses();
    void aFileThatCannotBeNamedIsWrittenUnderATemporaryName();
    void aHeldTemporaryStaysWhileItsHandleIsOpen();
    void refusalsSayTheSystemsReason_data();
    void refusalsSayTheSystemsReason();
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
    for (int room : {0, 1, 16, 100, 4096, 16383, 16384, 16385, 29999, 30020}) {
        QString error;
        bool written = false;
        {
            const TestSupport::FileSizeLimit limit(room);
            written = WholeFile::writeSettings(
                path, [&](QSettings &settings) { settings.setValue("Main/Picture", longValue); },
                &error);
        }
        QVERIFY2(!written, qPrintable(QString("room %1").arg(room)));
        // The system's reason, wherever the draft was cut.
        QVERIFY2(error.startsWith(WholeFile::failureText(path, QString())) &&
                     error.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(QString("room %1: %2").arg(room).arg(error)));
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
        QVERIFY2(
            WholeFile::writeSettings(
                longest, [](QSettings &settings) { settings.setValue("Name", "Demo"); }, &error),
            qPrintable(error));
        QCOMPARE(QSettings(longest, QSettings::IniFormat).value("Name").toString(),
                 QString("Demo"));
        QCOMPARE(othersIn(folder.path(), name), QStringList());
        QVERIFY(QFile::remove(longest));
    }
}

void TestWholeFile::temporaryNamesAreKnown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    QTest::newRow("a write's") << ".notes.txt.halcrest-a1b2c3d4.tmp" << true;
    QTest::newRow("a name shortened to nothing") << "..halcrest-00000000.tmp" << true;
    QTest::newRow("a user's backup") << "subs.srt.backup" << false;
    QTest::newRow("six random letters") << "project.tlconf.aB3xYz" << false;
    QTest::newRow("a hidden file") << ".hidden" << false;
    QTest::newRow("not hidden") << "notes.txt.halcrest-a1b2c3d4.tmp" << false;
    QTest::newRow("capitals") << ".notes.txt.halcrest-A1B2C3D4.tmp" << false;
    QTest::newRow("seven letters") << ".notes.txt.halcrest-a1b2c3d.tmp" << false;
    QTest::newRow("nine letters") << ".notes.txt.halcrest-a1b2c3d4e.tmp" << false;
    QTest::newRow("more after it") << ".notes.txt.halcrest-a1b2c3d4.tmp.srt" << false;
    QTest::newRow("another mark") << ".notes.txt.halcrast-a1b2c3d4.tmp" << false;
    QTest::newRow("nothing") << "" << false;
}

void TestWholeFile::temporaryNamesAreKnown()
{
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(WholeFile::isTemporaryName(name), temporary);
}

void TestWholeFile::aFileIsNamedOnlyWhenWhole_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<QString>("name");
    QTest::newRow("a file without a name") << true << "notes.txt";
    QTest::newRow("named at once") << false << "notes.txt";
    // The temporary name is shortened to fit, and still known.
    QTest::newRow("the longest name, without a name") << true << QString(255, 'l');
    QTest::newRow("the longest name, named at once") << false << QString(84, QChar(0x5b57)) + "ab";
}

void TestWholeFile::aFileIsNamedOnlyWhenWhole()
{
    QFETCH(bool, unnamed);
    QFETCH(QString, name);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    std::unique_ptr<SystemCallFaults::NoUnnamedFiles> named;
    if (!unnamed)
        named.reset(new SystemCallFaults::NoUnnamedFiles);
    WholeFile file(path);
    QVERIFY(file.open() && file.write(patterned(100000)));
    // While it is written the file has no name, or one of the temporary form.
    const QStringList whileWritten = othersIn(folder.path(), name);
    QCOMPARE(whileWritten, unnamed ? QStringList() : temporariesIn(folder.path()));
    QCOMPARE(whileWritten.size(), unnamed ? 0 : 1);
    QVERIFY(file.prepare());
    const QStringList readied = othersIn(folder.path(), name);
    QCOMPARE(readied, temporariesIn(folder.path()));
    QCOMPARE(readied.size(), 1);
    QVERIFY(QFile::encodeName(readied.first()).size() <= 255);
    QVERIFY2(readied.first().startsWith("." + name.left(20)), qPrintable(readied.first()));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(file.commit());
    QCOMPARE(readFile(path), patterned(100000));
    QCOMPARE(othersIn(folder.path(), name), QStringList());
}

void TestWholeFile::leftoversGoWithTheNextWriteThere()
{
    QTemporaryDir folder;
    const auto put = [&](const QString &name) {
        QVERIFY(TestSupport::writeFile(folder.filePath(name), "left"));
    };
    // What killed writes left: temporary files of this file and of another,
    // and a settings work folder with its drafts.
    put(".notes.txt.halcrest-0000dead.tmp");
    put(".other.srt.halcrest-zzzzzzzz.tmp");
    put(".project.stproj.halcrest-12345678.tmp/draft.ini");
    put(".project.stproj.halcrest-12345678.tmp/draft.ini.lock");
    // The user's own files, some of them much like them.
    const QStringList users = {"subs.srt.backup", "notes.txt.aB3xYz", ".hidden",
                               ".notes.txt.halcrest-0000dead.tmp.srt",
                               "keep.halcrest-12345678.tmp"};
    for (const QString &name : users)
        put(name);
    QVERIFY(QDir(folder.path()).mkdir(".folder.halcrest-abcdefgh.tmp.d"));
    // Folders of the user's that carry the mark of a work folder: one holds
    // a file of theirs, one a folder beside drafts.
    put(".photos.halcrest-abcdefgh.tmp/holiday.jpg");
    put(".drafts.halcrest-abcdefgh.tmp/draft.ini");
    QVERIFY(QDir(folder.path()).mkpath(".drafts.halcrest-abcdefgh.tmp/2019"));

    QVERIFY(WholeFile::write(folder.filePath("notes.txt"), "new"));
    QStringList expected = users;
    expected << ".folder.halcrest-abcdefgh.tmp.d"
             << ".photos.halcrest-abcdefgh.tmp"
             << ".drafts.halcrest-abcdefgh.tmp"
             << "notes.txt";
    expected.sort();
    QStringList found =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    found.sort();
    QCOMPARE(found, expected);
    QCOMPARE(readFile(folder.filePath(".photos.halcrest-abcdefgh.tmp/holiday.jpg")),
             QByteArray("left"));
    QCOMPARE(readFile(folder.filePath(".drafts.halcrest-abcdefgh.tmp/draft.ini")),
             QByteArray("left"));

    // The settings' work folders under the system's temporary folder go
    // with the next settings written anywhere.
    const QString work = QDir::tempPath() + "/.profile.ini.halcrest-0000dead.tmp";
    QVERIFY(TestSupport::writeFile(work + "/draft.ini", "[Main]\nName=left\n"));
    QVERIFY(WholeFile::writeSettings(folder.filePath("profile.ini"), [](QSettings &settings) {
        settings.setValue("Name", "new");
    }));
    QVERIFY(!QFileInfo::exists(work));
    QCOMPARE(temporariesIn(QDir::tempPath()), QStringList());
    QCOMPARE(temporariesIn(folder.path()),
             QStringList({".drafts.halcrest-abcdefgh.tmp", ".photos.halcrest-abcdefgh.tmp"}));
}

void TestWholeFile::settingsWritesReadTheirWorkFoldersOnlyWhenChanged()
{
    // Writes one after the other find the work folders as the last one left
    // them: only the first reads them through (a temporary folder may hold
    // a great many entries), as a write of a whole file does.
    QTemporaryDir folder;
    const QString path = folder.filePath("profile.ini");
    QStringList roots = {QDir::cleanPath(settingsWorkRoot()), QDir::cleanPath(QDir::tempPath()),
                         QDir::cleanPath(folder.path())};
    QVERIFY(roots.removeDuplicates() == 0);
    constexpr int kWrites = 5;
    QStringList reads;
    {
        const SystemCallFaults::FolderReadsSeen seen;
        for (int write = 0; write < kWrites; ++write) {
            QString error;
            QVERIFY2(WholeFile::writeSettings(
                         path, [write](QSettings &settings) { settings.setValue("Count", write); },
                         &error),
                     qPrintable(error));
        }
        reads = seen.folders();
    }
    for (const QString &root : roots)
        QVERIFY2(reads.count(root) < kWrites,
                 qPrintable(root + " read " + QString::number(reads.count(root)) + " times"));
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("Count").toInt(), kWrites - 1);

    // What a killed write leaves there since is still found by the next.
    const QString work = QDir::tempPath() + "/.profile.ini.halcrest-0000dead.tmp";
    QVERIFY(TestSupport::writeFile(work + "/draft.ini", "[General]\nCount=left\n"));
    QVERIFY(WholeFile::writeSettings(
        path, [](QSettings &settings) { settings.setValue("Count", "next"); }));
    QVERIFY(!QFileInfo::exists(work));
}

void TestWholeFile::settingsWithoutATemporaryFolderDraftBesideTheFile()
{
    // TMPDIR names a folder that is gone (the system's temporary folder is
    // then "") and there is no runtime folder: a project's description is
    // drafted beside it, and nothing is made or read at the system's root or
    // in the working folder.
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    QVERIFY(folder.isValid() && elsewhere.isValid());
    const QString path = folder.filePath("Take.stproj");
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    const QByteArray runtimeFolder = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] {
        qputenv("TMPDIR", temporaryFolder);
        qputenv("XDG_RUNTIME_DIR", runtimeFolder);
    });
    qputenv("TMPDIR", QFile::encodeName(elsewhere.filePath("gone")));
    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(QDir::tempPath(), QString());

    QStringList reads;
    QStringList refused;
    {
        const SystemCallFaults::FolderReadsSeen seen;
        const SystemCallFaults::FoldersMadeOnlyIn within(folder.path());
        QString error;
        QVERIFY2(WholeFile::writeSettings(
                     path, [](QSettings &settings) { settings.setValue("Name", "Take"); }, &error),
                 qPrintable(error));
        reads = seen.folders();
        refused = within.refused();
    }
    QCOMPARE(refused, QStringList());
    const QString own = QFileInfo(folder.path()).canonicalFilePath();
    QVERIFY(!reads.isEmpty());
    for (const QString &read : qAsConst(reads))
        QVERIFY2(read == own || read.startsWith(own + "/"), qPrintable(read));
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("Name").toString(), QString("Take"));
    QCOMPARE(temporariesIn(folder.path()), QStringList());
}

void TestWholeFile::aSweepBetweenNamingAndLockingIsSurvived()
{
    // Another writer clears the folder right after this one named its file,
    // before it locked it: the file is gone, and the write starts over.
    QTemporaryDir folder;
    const QString path = folder.filePath("notes.txt");
    const SystemCallFaults::NoUnnamedFiles named;
    bool swept = false;
    SystemCallFaults::beforeNextLock([&] {
        swept = temporariesIn(folder.path()).size() == 1;
        WholeFile::clearLeftovers(folder.path());
        swept = swept && temporariesIn(folder.path()).isEmpty();
    });
    QString error;
    QVERIFY2(WholeFile::write(path, "whole", &error), qPrintable(error));
    QVERIFY(swept);
    QCOMPARE(readFile(path), QByteArray("whole"));
    QCOMPARE(othersIn(folder.path(), "notes.txt"), QStringList());
}

void TestWholeFile::anotherWritersFilesStay_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("a write") << "hold" << true;
    QTest::newRow("a write named at once") << "hold" << false;
    QTest::newRow("settings") << "hold-settings" << true;
}

void TestWholeFile::anotherWritersFilesStay()
{
    QFETCH(QString, task);
    QFETCH(bool, unnamed);
    QTemporaryDir folder;
    const QString theirs = folder.filePath("theirs.ini");
    OtherWriter other(task, theirs, unnamed);
    QVERIFY(other.waitFor("held"));
    // Where the other process keeps its file while it writes.
    const QString itsFolder = task == "hold" ? folder.path() : settingsWorkRoot();
    const QStringList held = temporariesIn(itsFolder);
    QCOMPARE(held.size(), 1);

    // Writes beside it, in this process, sweep its folder and leave it.
    QVERIFY(WholeFile::write(folder.filePath("mine.txt"), "mine"));
    QVERIFY(WholeFile::writeSettings(folder.filePath("mine.ini"), [](QSettings &settings) {
        settings.setValue("Name", "mine");
    }));
    WholeFile::clearLeftovers(itsFolder);
    QCOMPARE(temporariesIn(itsFolder), held);

    QVERIFY(other.goOn());
    if (task == "hold")
        QCOMPARE(readFile(theirs), QByteArray("written by the other process"));
    else
        QCOMPARE(QSettings(theirs, QSettings::IniFormat).value("Name").toString(),
                 QString("written by the other process"));
    QCOMPARE(temporariesIn(itsFolder), QStringList());
    QCOMPARE(temporariesIn(folder.path()), QStringList());
}

void TestWholeFile::aKilledWriteLeavesNothing_data()
{
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("a write") << false << true;
    QTest::newRow("a write named at once") << false << false;
    QTest::newRow("settings") << true << true;
    QTest::newRow("settings named at once") << true << false;
}

void TestWholeFile::aKilledWriteLeavesNothing()
{
    QFETCH(bool, settings);
    QFETCH(bool, unnamed);
    QTemporaryDir folder;
    const QString name = settings ? "project.stproj" : "project.tlconf";
    const QString path = folder.filePath(name);
    const QByteArray old = "[General]\nName=the old name\n";
    const QStringList arguments =
        settings ? QStringList{"settings", path} : QStringList{"write", path, "300000"};
    const auto nextWrite = [&] {
        return settings
                   ? WholeFile::writeSettings(
                         path, [](QSettings &description) { description.setValue("Name", "next"); })
                   : WholeFile::write(path, "the next write");
    };

    // Killed right before each change of a file it makes in turn, until it
    // is no longer killed: what it left is its old or its new self, whole.
    QList<QByteArray> found;
    int leftSomething = 0;
    int killAt = 1;
    for (;; ++killAt) {
        QVERIFY2(killAt < 1000, "the writer is killed at every call");
        QVERIFY(TestSupport::writeFile(path, old));
        bool finished = false;
        const bool killed = runKilled(arguments, killAt, unnamed, &finished);
        QVERIFY(finished);
        found << readFile(path);
        if (!killed)
            break;
        if (!temporariesIn(folder.path()).isEmpty() || !temporariesIn(settingsWorkRoot()).isEmpty())
            ++leftSomething;
        // The next write there clears what the killed one left.
        QVERIFY2(nextWrite(), qPrintable(QString("after a kill at %1").arg(killAt)));
        QCOMPARE(othersIn(folder.path(), name), QStringList());
        QCOMPARE(temporariesIn(settingsWorkRoot()), QStringList());
    }
    const QByteArray written = found.takeLast();
    QVERIFY(written != old);
    for (int at = 0; at < found.size(); ++at)
        QVERIFY2(found.at(at) == old || found.at(at) == written,
                 qPrintable(QString("killed at %1 of %2").arg(at + 1).arg(killAt)));
    QVERIFY2(killAt > 5, qPrintable(QString::number(killAt)));
    // Some kills came while a file of the write had a name.
    QVERIFY(leftSomething > 0);
}

void TestWholeFile::aTemporaryIsALeftoverOnlyOnceNobodyHoldsIt_data()
{
    // Who writes: another process ("hold", "hold-settings"), or this one.
    QTest::addColumn<QString>("task");
    QTest::newRow("a write of another process") << "hold";
    QTest::newRow("settings of another process") << "hold-settings";
    QTest::newRow("a write of this process") << "";
}

void TestWholeFile::aTemporaryIsALeftoverOnlyOnceNobodyHoldsIt()
{
    QFETCH(QString, task);
    QTemporaryDir folder;
    const QString theirs = folder.filePath("theirs.ini");
    // Where the writer keeps its file, or its work folder, while it writes.
    const QString itsFolder = task == "hold-settings" ? settingsWorkRoot() : folder.path();
    const QStringList before = temporariesIn(itsFolder);
    QString temporary;
    {
        std::unique_ptr<OtherWriter> other;
        WholeFile own(theirs);
        if (task.isEmpty()) {
            QVERIFY(own.open() && own.write("written by this process") && own.prepare());
        } else {
            other = std::make_unique<OtherWriter>(task, theirs);
            QVERIFY(other->waitFor("held"));
        }
        QStringList held = temporariesIn(itsFolder);
        for (const QString &name : before)
            held.removeAll(name);
        QCOMPARE(held.size(), 1);
        temporary = itsFolder + "/" + held.first();
        QVERIFY(!WholeFile::isLeftover(temporary));
        // Asking takes nothing from the writer: its write is done.
        if (task.isEmpty())
            QVERIFY(own.commit());
        else
            QVERIFY(other->goOn());
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(!WholeFile::isLeftover(temporary));
    }

    if (task.isEmpty()) {
        // A user's file named alike is none, nor is a link of the form.
        const QString alike = folder.filePath(".notes.halcrest-ABCDEFGH.tmp");
        QVERIFY(TestSupport::writeFile(alike, "mine"));
        QVERIFY(!WholeFile::isLeftover(alike));
        const QString link = folder.filePath(".notes.halcrest-abcdefgh.tmp");
        QVERIFY(QFile::link(alike, link));
        QVERIFY(!WholeFile::isLeftover(link));
        return;
    }
    // Killed while it writes, the other process leaves its temporary,
    // which nobody holds from then on: a leftover, and the sweep agrees.
    {
        OtherWriter other(task, theirs);
        QVERIFY(other.waitFor("held"));
    }
    QStringList left = temporariesIn(itsFolder);
    for (const QString &name : before)
        left.removeAll(name);
    QCOMPARE(left.size(), 1);
    temporary = itsFolder + "/" + left.first();
    QVERIFY(WholeFile::isLeftover(temporary));
    WholeFile::clearLeftovers(itsFolder);
    QVERIFY(!QFileInfo::exists(temporary));
}

void TestWholeFile::aFileSystemWithoutModesTakesWrites_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("written");
    // What file systems that keep no modes answer (a FUSE FAT driver: ENOSYS).
    QTest::newRow("ENOSYS") << ENOSYS << true;
    QTest::newRow("EPERM") << EPERM << true;
    QTest::newRow("EOPNOTSUPP") << EOPNOTSUPP << true;
    // A disk that fails is still a failed write.
    QTest::newRow("EIO") << EIO << false;
}

void TestWholeFile::aFileSystemWithoutModesTakesWrites()
{
    QFETCH(int, error);
    QFETCH(bool, written);
    QTemporaryDir folder;
    const QString notes = folder.filePath("notes.txt");
    const QString description = folder.filePath("project.stproj");
    QVERIFY(TestSupport::writeFile(notes, "old"));
    QVERIFY(TestSupport::writeFile(description, "[General]\nName=Old\n"));
    // Modes the umask would narrow, so the files written take them by a
    // call of their own.
    const mode_t shared = 0666;
    for (const QString &path : {notes, description})
        QVERIFY(::chmod(QFile::encodeName(path).constData(), shared) == 0);
    const SystemCallFaults::ModesRefused refused(error);
    QString writeError;
    QString settingsError;
    QCOMPARE(WholeFile::write(notes, "new", &writeError), written);
    QCOMPARE(WholeFile::writeSettings(
                 description, [](QSettings &settings) { settings.setValue("Name", "Demo"); },
                 &settingsError),
             written);
    QVERIFY(refused.refusals() >= 2);
    QCOMPARE(readFile(notes), QByteArray(written ? "new" : "old"));
    QCOMPARE(QSettings(description, QSettings::IniFormat).value("Name").toString(),
             QString(written ? "Demo" : "Old"));
    if (!written) {
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        for (const QString &text : {writeError, settingsError})
            QVERIFY2(text.endsWith(": " + reason), qPrintable(text));
    }
    QCOMPARE(temporariesIn(folder.path()), QStringList());
}

void TestWholeFile::onlyWhatStaysIsForcedToDisk()
{
    QTemporaryDir folder;
    const QString description = folder.filePath("project.stproj");
    QVERIFY(TestSupport::writeFile(description, "[General]\nName=Old\n"));
    const QString workRoot = settingsWorkRoot() + "/";
    QStringList calls;
    {
        const SystemCallFaults::SyncsSeen seen;
        QVERIFY(WholeFile::writeSettings(description, [](QSettings &settings) {
            settings.setValue("Name", "Demo");
            settings.setValue("IconData", QString(30000, QChar('A')));
        }));
        calls = seen.calls();
    }
    // The settings force their own drafts, in the work folder alone.
    QStringList outside;
    for (const QString &call : qAsConst(calls)) {
        if (!call.section(' ', 1).startsWith(workRoot))
            outside << call;
    }
    QCOMPARE(outside.size(), 1);
    QVERIFY2(outside.first().startsWith("fsync " + folder.path() + "/"),
             qPrintable(outside.first()));
    // Results written unforced force nothing.
    const SystemCallFaults::SyncsSeen seen;
    WholeFile result(folder.filePath("result.json"));
    result.setSyncToDisk(false);
    QVERIFY(result.open() && result.write("{}") && result.commit());
    QCOMPARE(seen.calls(), QStringList());
}

void TestWholeFile::settingsThatCannotBeReadAreKept()
{
    // A line the settings cannot read would be lost in the rewrite.
    QTemporaryDir folder;
    const QString path = folder.filePath("profile.ini");
    const QByteArray old = "[Main]\nName=Mine\nthis line has no equals sign\n";
    QVERIFY(TestSupport::writeFile(path, old));
    QString error;
    QVERIFY(!WholeFile::writeSettings(
        path, [](QSettings &settings) { settings.setValue("Main/Name", "New"); }, &error));
    QCOMPARE(error, WholeFile::failureText(path, "the file is not in INI format"));
    QCOMPARE(readFile(path), old);
    QCOMPARE(othersIn(folder.path(), "profile.ini"), QStringList());
}

void TestWholeFile::everyValueTheSettingsWritePasses_data()
{
    QTest::addColumn<QVariant>("value");
    // The line another program wrote, when the value is not set here.
    QTest::addColumn<QByteArray>("line");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float floatNan = std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("NaN") << QVariant(nan) << QByteArray();
    QTest::newRow("float NaN") << QVariant(floatNan) << QByteArray();
    QTest::newRow("empty list") << QVariant(QVariantList()) << QByteArray();
    QTest::newRow("empty text list") << QVariant(QStringList()) << QByteArray();
    QTest::newRow("empty list in a value")
        << QVariant::fromValue(QVariant(QVariantList())) << QByteArray();
    QTest::newRow("list with a NaN") << QVariant(QVariantList{nan, 1}) << QByteArray();
    QTest::newRow("list with a float NaN") << QVariant(QVariantList{floatNan}) << QByteArray();
    QTest::newRow("map with a float NaN")
        << QVariant(QVariantMap{{"a", floatNan}, {"b", QVariantList()}}) << QByteArray();
    QTest::newRow("list of numbers") << QVariant(QVariantList{1, 2.5, true}) << QByteArray();
    QTest::newRow("another program's empty list")
        << QVariant() << QByteArray("Key=@Variant(\\0\\0\\0\\t\\0\\0\\0\\0)");
    QTest::newRow("another program's empty text list")
        << QVariant() << QByteArray("Key=@Variant(\\0\\0\\0\\v\\0\\0\\0\\0)");
    QTest::newRow("another program's float NaN")
        << QVariant() << QByteArray("Key=@Variant(\\0\\0\\0\\x87\\x7f\\xc0\\0\\0)");
    QTest::newRow("another program's list of a NaN")
        << QVariant()
        << QByteArray("Key=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\x6\\x7f"
                      "\\xf8\\0\\0\\0\\0\\0\\0)");
    QTest::newRow("another program's spacing") << QVariant() << QByteArray("Key = 1, 2 ; note");
}

void TestWholeFile::everyValueTheSettingsWritePasses()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, line);
    QTemporaryDir folder;
    const QString path = folder.filePath("project.stproj");
    // The value kept from a file that holds it (the file made by the
    // settings themselves or by another program), and the value set anew.
    if (line.isEmpty()) {
        QSettings earlier(path, QSettings::IniFormat);
        earlier.setValue("Key", value);
    } else {
        QVERIFY(TestSupport::writeFile(path, "[General]\n" + line + "\nName=Old\n"));
    }
    const QVariant held = QSettings(path, QSettings::IniFormat).value("Key");
    QString error;
    QVERIFY2(WholeFile::writeSettings(
                 path, [](QSettings &settings) { settings.setValue("Name", "New"); }, &error),
             qPrintable(error));
    const QByteArray kept = readFile(path);
    QVERIFY2(kept.contains("\nKey=") && kept.contains("\nName=New\n"), kept.constData());
    if (line.isEmpty()) {
        QVERIFY2(WholeFile::writeSettings(
                     path, [&](QSettings &settings) { settings.setValue("Key", value); }, &error),
                 qPrintable(error));
        QCOMPARE(readFile(path), kept);
    }
    // What the file holds reads as it did.
    const QVariant after = QSettings(path, QSettings::IniFormat).value("Key");
    QCOMPARE(after.toString(), held.toString());
    QCOMPARE(after.toList().size(), held.toList().size());
}

void TestWholeFile::aFileThatCannotBeNamedIsWrittenUnderATemporaryName()
{
    // Files without a name are made, but the system will not name them.
    QTemporaryDir folder;
    const QString notes = folder.filePath("notes.txt");
    QVERIFY(TestSupport::writeFile(notes, "old"));
    QVERIFY(::chmod(QFile::encodeName(notes).constData(), 0640) == 0);
    const QByteArray text(300 * 1024, 'n');
    const SystemCallFaults::NamingRefused refused(EPERM);
    QString error;
    QVERIFY2(WholeFile::write(notes, text, &error), qPrintable(error));
    // Files readied together, each named once it is whole.
    WholeFile first(folder.filePath("first.txt"));
    WholeFile second(folder.filePath("second.txt"));
    QVERIFY(first.open() && first.write("first") && second.open() && second.write("second"));
    QVERIFY(first.prepare() && second.prepare() && first.commit() && second.commit());
    QVERIFY(refused.refusals() >= 3);
    QCOMPARE(readFile(notes), text);
    QCOMPARE(readFile(folder.filePath("first.txt")), QByteArray("first"));
    QCOMPARE(readFile(folder.filePath("second.txt")), QByteArray("second"));
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(notes).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(temporariesIn(folder.path()), QStringList());
}

void TestWholeFile::aHeldTemporaryStaysWhileItsHandleIsOpen()
{
    QTemporaryDir folder;
    const QString target = folder.filePath("film.mp4");
    QString path;
    QString reason;
    const int handle = WholeFile::makeHeldTemporary(target, &path, &reason);
    QVERIFY2(handle >= 0, qPrintable(reason));
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(target).absolutePath());
    QVERIFY(WholeFile::isTemporaryName(QFileInfo(path).fileName()));
    QVERIFY(TestSupport::writeFile(path, "encoded"));
    // A write beside it while it is held leaves it; once let go, the next
    // write there clears it.
    QVERIFY(WholeFile::write(folder.filePath("other.txt"), "other"));
    QCOMPARE(readFile(path), QByteArray("encoded"));
    ::close(handle);
    QVERIFY(WholeFile::write(folder.filePath("other.txt"), "again"));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(temporariesIn(folder.path()), QStringList());
}

void TestWholeFile::refusalsSayTheSystemsReason_data()
{
    // A shell line run by the second writer's own shell, with the file's
    // folder as $0 and the writer as $1; it writes $0/notes.txt.
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("error");
    // The file-size limit's signal as the system sets it, not as this
    // process (which ignores it) would hand it on.
    QTest::newRow("a file-size limit")
        << "ulimit -f 8; exec env --default-signal=XFSZ \"$1\" write \"$0/notes.txt\" 20000"
        << EFBIG;
    QTest::newRow("a read-only file system")
        << "mount -t tmpfs tmpfs \"$0\" && echo old > \"$0/notes.txt\" && "
           "mount -o remount,ro \"$0\" && exec \"$1\" write \"$0/notes.txt\" 100"
        << EROFS;
}

void TestWholeFile::refusalsSayTheSystemsReason()
{
    QFETCH(QString, script);
    QFETCH(int, error);
    const bool mounts = script.contains("mount");
    if (mounts && QProcess::execute("unshare", {"-rm", "true"}) != 0)
        QSKIP("needs unshare and user namespaces to mount a file system");
    QTemporaryDir folder;
    const QStringList shell = {"sh", "-c", script, folder.path(), OtherWriter::program()};
    QString said;
    const int status = mounts
                           ? TestSupport::runProgram("unshare", QStringList{"-rm"} + shell, &said)
                           : TestSupport::runProgram(shell.first(), shell.mid(1), &said);
    // The write fails and says why; the writer is not ended by it.
    QCOMPARE(status, 1);
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    QVERIFY2(said.contains("failed\n") && said.contains(": " + reason), qPrintable(said));
    QCOMPARE(temporariesIn(folder.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
