/*
 * Tests the QCommonUtils deployment helpers on real files in a scratch folder that each test
 * function gets fresh: copying and deleting the media programs, the safe copy of a program kept in
 * stored form, the executable check, the Qt environment copies, the refusal of ExecuteAsAdmin and
 * the hand-over of "-new" update files. init() makes the QTemporaryDir before each test function
 * and cleanup() deletes it, so path() works only between the two. A test builds its inputs with
 * writeFile, calls one helper and compares the whole resulting folder with tree(), so an entry
 * that is extra or missing fails as surely as wrong content does. The data-driven tests give one
 * row per case.
 */
#include "common/QCommonUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

using MyQtCustom::QCommonUtils;

namespace {

// Parent folders are made first, so a test can name a nested path such as
// "app/platforms/qwindows.dll" at once. A failed open fails the running test with the path as its
// message; QVERIFY returns only from this helper. Permissions are set only when some are given, so
// the default leaves the mode the umask gives.
void writeFile(const QString &path, const QByteArray &data,
               QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(data);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as "<missing>", so a comparison names the
    // absence rather than matching empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The stored form: two marker bytes, then every byte XOR 0xA5.
QByteArray storedForm(const QByteArray &program)
{
    // The length is passed so that both marker bytes are taken exactly as written.
    QByteArray stored("\xA5\x5A", 2);
    for (char byte : program)
        stored.append(char(byte ^ char(0xA5)));
    return stored;
}

// Every entry under `folder` as relative path -> content ("<dir>" for folders).
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> result;
    // Hidden entries are listed so that dot-files such as ".cfg-new" count, and sub-folders are
    // walked so that nested entries show as "sub/d-new.txt". QMap sorts its keys, so two trees
    // compare equal whatever order the iterator lists them in.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        result.insert(relative, QFileInfo(path).isDir() ? QByteArray("<dir>") : readFile(path));
    }
    return result;
}

const QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                             QFileDevice::WriteUser | QFileDevice::ExeUser;
const QFileDevice::Permissions kPlain = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadUser | QFileDevice::WriteUser;

} // namespace

// Copying and removing the external programs, and the update hand-over.
class tst_CommonUtilsDeploy : public QObject
{
    Q_OBJECT

private:
    // Owned by the test object; made in init() and deleted in cleanup() around each test function.
    QTemporaryDir *m_scratch = nullptr;
    QString path(const QString &relative) const { return m_scratch->filePath(relative); }

private slots:
    void init()
    {
        // A fresh folder for each function, so no test sees files another test left.
        m_scratch = new QTemporaryDir;
        QVERIFY(m_scratch->isValid());
    }
    void cleanup()
    {
        delete m_scratch;
        m_scratch = nullptr;
    }

    // The bare "ffmpeg" arrives as "ffmpeg.exe" with its source's permissions; "ffprobe" arrives
    // as "ffprobe.exe" and stays plain; with no ffplay source no ffplay.exe appears, and the bare
    // name itself is not copied.
    void copyFFmpegTakesBareProgramUnderExeName()
    {
        writeFile(path("app/ffmpeg"), "#!/bin/sh\necho media\n", kExecutable);
        writeFile(path("app/ffprobe"), "probe", kPlain);
        QDir().mkpath(path("work"));

        QCommonUtils::CopyFFmpeg(path("app"), path("work"));

        QCOMPARE(readFile(path("work/ffmpeg.exe")), QByteArray("#!/bin/sh\necho media\n"));
        QCOMPARE(QFileInfo(path("work/ffmpeg.exe")).permissions(),
                 QFileInfo(path("app/ffmpeg")).permissions());
        QVERIFY(QCommonUtils::CheckFileisExecutable(path("work/ffmpeg.exe")));
        QCOMPARE(QFileInfo(path("work/ffprobe.exe")).permissions(), kPlain);
        QVERIFY(!QFileInfo::exists(path("work/ffplay.exe")));
        QVERIFY(!QFileInfo::exists(path("work/ffmpeg")));
    }

    // Only the known names are copied, under their own names; "unrelated.dll" must not reach the
    // work folder, which the exact tree comparison checks.
    void copyFFmpegCopiesLibrariesAndRunTimeFiles()
    {
        const QStringList names{"avcodec-58.dll", "swscale-5.dll", "ffplay.exe", "msvcp100.dll",
                                "msvcr120.dll"};
        for (const QString &name : names)
            writeFile(path("app/" + name), name.toUtf8());
        writeFile(path("app/unrelated.dll"), "x");
        QDir().mkpath(path("work"));

        QCommonUtils::CopyFFmpeg(path("app"), path("work"));

        QMap<QString, QByteArray> expected;
        for (const QString &name : names)
            expected.insert(name, name.toUtf8());
        QCOMPARE(tree(path("work")), expected);
    }

    // When the source folder holds both "ffmpeg.exe" and "ffmpeg", the .exe is the one that lands;
    // a file already in the work folder ("old probe") is not overwritten.
    void copyFFmpegKeepsExistingFiles()
    {
        writeFile(path("app/ffmpeg.exe"), "from the shipped .exe", kExecutable);
        writeFile(path("app/ffmpeg"), "from the bare name", kExecutable);
        writeFile(path("app/ffprobe"), "new probe", kExecutable);
        writeFile(path("work/ffprobe.exe"), "old probe", kExecutable);

        QCommonUtils::CopyFFmpeg(path("app"), path("work"));

        QCOMPARE(readFile(path("work/ffmpeg.exe")), QByteArray("from the shipped .exe"));
        QCOMPARE(readFile(path("work/ffprobe.exe")), QByteArray("old probe"));
    }

    // A missing work folder is not made, even though there is a program to copy.
    void copyFFmpegCreatesNoFolder()
    {
        writeFile(path("app/ffmpeg"), "x", kExecutable);
        QCommonUtils::CopyFFmpeg(path("app"), path("missing"));
        QVERIFY(!QFileInfo::exists(path("missing")));
    }

    // Libraries and the .exe programs are removed; the run-time DLLs, the bare "ffmpeg" and
    // unrelated files stay. Both lists are sorted before the comparison because entryList order is
    // not part of the rule.
    void deleteFFmpegLeavesRunTimeFiles()
    {
        const QStringList removed{"avcodec-58.dll",   "avdevice-58.dll", "avfilter-7.dll",
                                  "avformat-58.dll",  "avutil-56.dll",   "postproc-55.dll",
                                  "swresample-3.dll", "swscale-5.dll",   "ffmpeg.exe",
                                  "ffplay.exe",       "ffprobe.exe"};
        const QStringList kept{"msvcp100.dll", "msvcr100.dll", "msvcr120.dll", "ffmpeg",
                               "other.txt"};
        for (const QString &name : removed + kept)
            writeFile(path("work/" + name), "x");

        QCommonUtils::DeleteFFmpeg(path("work"));

        QStringList left = QDir(path("work")).entryList(QDir::Files);
        QStringList expected = kept;
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
    }

    // Rows: a program in usable form is copied only where no destination exists; the stored form
    // is decoded and replaces any destination; an empty, one-byte or missing source fails and
    // leaves no destination.
    void safeCopy_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<QByteArray>("existingDestination"); // empty: none
        QTest::addColumn<bool>("expectedResult");
        QTest::addColumn<QByteArray>("expectedDestination"); // empty: none

        const QByteArray program("\x7f"
                                 "ELF\x02\x01\x01 a program",
                                 17);
        QTest::newRow("usable form, no destination")
            << program << true << QByteArray() << true << program;
        QTest::newRow("usable form, destination present")
            << program << true << QByteArray("old") << false << QByteArray("old");
        QTest::newRow("stored form")
            << storedForm(program) << true << QByteArray() << true << program;
        QTest::newRow("stored form replaces destination")
            << storedForm(program) << true << QByteArray("old") << true << program;
        QTest::newRow("empty source")
            << QByteArray() << true << QByteArray() << false << QByteArray();
        QTest::newRow("one byte") << QByteArray("#") << true << QByteArray() << false
                                  << QByteArray();
        QTest::newRow("missing source")
            << QByteArray() << false << QByteArray() << false << QByteArray();
    }

    void safeCopy()
    {
        QFETCH(QByteArray, source);
        QFETCH(bool, sourceExists);
        QFETCH(QByteArray, existingDestination);
        QFETCH(bool, expectedResult);
        QFETCH(QByteArray, expectedDestination);

        // The source has no .exe suffix and the destination has one, as the helper is used.
        const QString sourcePath = path("app/data/edgetts");
        const QString destinationPath = path("temp/edgetts.exe");
        QDir().mkpath(path("temp"));
        if (sourceExists)
            writeFile(sourcePath, source, kExecutable);
        if (!existingDestination.isEmpty())
            writeFile(destinationPath, existingDestination, kPlain);

        // In the row "usable form, destination present" the call returns false and "old" must stay
        // untouched.
        QCOMPARE(QCommonUtils::SafeCopySingleEntryptionFile(sourcePath, destinationPath),
                 expectedResult);

        if (expectedDestination.isEmpty()) {
            QVERIFY(!QFileInfo::exists(destinationPath));
        } else {
            QCOMPARE(readFile(destinationPath), expectedDestination);
            // The destination must be executable when the copy succeeded or nothing was there
            // before; for the row with "old" and a false result, it keeps the plain mode it was
            // written with, so the check expects false.
            QCOMPARE(QCommonUtils::CheckFileisExecutable(destinationPath),
                     expectedResult || existingDestination.isEmpty());
        }
        // Nothing but the destination is left behind (no temporary files).
        QVERIFY(QDir(path("temp")).entryList(QDir::Files).size() <= 1);
    }

    // A destination inside a regular file cannot be opened. The debug message must be emitted word
    // for word or the test fails, and the blocking file must keep its content.
    void safeCopyReportsUnwritableDestination()
    {
        // A destination under a regular file cannot be created, whoever runs the test.
        writeFile(path("app/edgetts"), storedForm("program"), kPlain);
        writeFile(path("blocker"), "a file, not a folder", kPlain);

        QTest::ignoreMessage(QtDebugMsg, qPrintable("safe copy : open des file failed (" +
                                                    path("blocker/edgetts.exe") + ")"));
        QVERIFY(!QCommonUtils::SafeCopySingleEntryptionFile(path("app/edgetts"),
                                                            path("blocker/edgetts.exe")));
        QCOMPARE(readFile(path("blocker")), QByteArray("a file, not a folder"));
    }

    // A missing file counts as not executable, like a plain one.
    void checkFileIsExecutable_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("expected");
        QTest::newRow("missing") << false << false << false;
        QTest::newRow("not executable") << true << false << false;
        QTest::newRow("executable") << true << true << true;
    }

    void checkFileIsExecutable()
    {
        QFETCH(bool, create);
        QFETCH(bool, executable);
        QFETCH(bool, expected);
        if (create)
            writeFile(path("program"), "x", executable ? kExecutable : kPlain);
        QCOMPARE(QCommonUtils::CheckFileisExecutable(path("program")), expected);
    }

    // From an empty source folder, Qt 5 makes six folders and Qt 4 makes four, and neither copies
    // a file.
    void copyQtEnvFromEmptyFolderMakesOnlyFolders_data()
    {
        QTest::addColumn<bool>("qt5");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("Qt 5") << true << QStringList{"bearer",       "data",      "iconengines",
                                                     "imageformats", "platforms", "sqldrivers"};
        QTest::newRow("Qt 4") << false
                              << QStringList{"codecs", "data", "imageformats", "sqldrivers"};
    }

    void copyQtEnvFromEmptyFolderMakesOnlyFolders()
    {
        QFETCH(bool, qt5);
        QFETCH(QStringList, folders);
        QDir().mkpath(path("app"));
        QDir().mkpath(path("dest"));
        if (qt5)
            QCommonUtils::CopyQt5Env(path("app"), path("dest"));
        else
            QCommonUtils::CopyQt4Env(path("app"), path("dest"));
        QMap<QString, QByteArray> expected;
        for (const QString &folder : folders)
            expected.insert(folder, "<dir>");
        QCOMPARE(tree(path("dest")), expected);
    }

    // Listed files are copied; "platforms/qxcb.dll" is not listed and must not appear;
    // "Qt5Core.dll", already in the destination, keeps "kept".
    void copyQt5EnvCopiesListedFilesOnly()
    {
        writeFile(path("app/Qt5Core.dll"), "core");
        writeFile(path("app/7z.exe"), "seven");
        writeFile(path("app/platforms/qwindows.dll"), "platform");
        writeFile(path("app/platforms/qxcb.dll"), "not listed");
        writeFile(path("app/sqldrivers/qsqlite.dll"), "sqlite");
        writeFile(path("dest/Qt5Core.dll"), "kept");

        QCommonUtils::CopyQt5Env(path("app"), path("dest"));

        const QMap<QString, QByteArray> expected{{"Qt5Core.dll", "kept"},
                                                 {"7z.exe", "seven"},
                                                 {"data", "<dir>"},
                                                 {"bearer", "<dir>"},
                                                 {"platforms", "<dir>"},
                                                 {"platforms/qwindows.dll", "platform"},
                                                 {"iconengines", "<dir>"},
                                                 {"sqldrivers", "<dir>"},
                                                 {"sqldrivers/qsqlite.dll", "sqlite"},
                                                 {"imageformats", "<dir>"}};
        QCOMPARE(tree(path("dest")), expected);
    }

    // Both a runnable script and an empty program name are refused with false; the missing "ran"
    // file shows the script never ran.
    void executeAsAdminStartsNothing()
    {
        writeFile(path("marker.sh"), "#!/bin/sh\ntouch \"$1\"\n", kExecutable);
        QVERIFY(!QCommonUtils::ExecuteAsAdmin(path("marker.sh"), {path("ran")}));
        QVERIFY(!QCommonUtils::ExecuteAsAdmin(QString(), {}));
        // Refused without starting anything: nothing is left running to write it.
        QVERIFY(!QFileInfo::exists(path("ran")));
    }

    // ---- Update hand-over -------------------------------------------------------

    void handOver_data()
    {
        using Tree = QMap<QString, QByteArray>;
        // Each row gives the folder before the hand-over and the folder expected after it, in the
        // "<dir>" notation of tree().
        QTest::addColumn<Tree>("before");
        QTest::addColumn<Tree>("after");

        QTest::newRow("replaces the old file")
            << Tree{{"a.txt", "old"}, {"a-new.txt", "new"}} << Tree{{"a.txt", "new"}};
        QTest::newRow("target missing") << Tree{{"b-new.txt", "b"}} << Tree{{"b.txt", "b"}};
        // By name, "a-new-new.txt" comes before "a-new.txt" ('-' sorts before '.').
        QTest::newRow("two markers, the later name wins")
            << Tree{{"a-new.txt", "one"}, {"a-new-new.txt", "two"}} << Tree{{"a.txt", "one"}};
        // The marker is matched only in lower case, so "c-NEW.txt" stays.
        QTest::newRow("marker is case-sensitive")
            << Tree{{"c-NEW.txt", "c"}} << Tree{{"c-NEW.txt", "c"}};
        // A name that is nothing but the marker and a suffix is left as it is.
        QTest::newRow("marker at the start") << Tree{{"-new.txt", "x"}, {"-new-new.txt", "y"}}
                                             << Tree{{"-new.txt", "x"}, {"-new-new.txt", "y"}};
        QTest::newRow("folders and sub-folders are left alone")
            << Tree{{"lib-new", "<dir>"}, {"sub", "<dir>"}, {"sub/d-new.txt", "d"}}
            << Tree{{"lib-new", "<dir>"}, {"sub", "<dir>"}, {"sub/d-new.txt", "d"}};
        QTest::newRow("hidden file left alone")
            << Tree{{".cfg-new", "h"}} << Tree{{".cfg-new", "h"}};
        // "-new" is removed wherever it appears in the name: "x-newer.dat" becomes "xer.dat".
        QTest::newRow("marker inside a word")
            << Tree{{"x-newer.dat", "x"}} << Tree{{"xer.dat", "x"}};
        // When the target name is taken by a folder, the update file stays and the folder and its
        // content are untouched.
        QTest::newRow("target is a folder: nothing is lost")
            << Tree{{"e.txt", "<dir>"}, {"e.txt/inner", "i"}, {"e-new.txt", "e"}}
            << Tree{{"e.txt", "<dir>"}, {"e.txt/inner", "i"}, {"e-new.txt", "e"}};
    }

    void handOver()
    {
        using Tree = QMap<QString, QByteArray>;
        QFETCH(Tree, before);
        QFETCH(Tree, after);
        const QString folder = path("app");
        QDir().mkpath(folder);
        // "<dir>" values become folders and other values become files; writeFile makes any parent
        // a file needs, so map order does not matter.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.value() == "<dir>")
                QDir().mkpath(folder + "/" + it.key());
            else
                writeFile(folder + "/" + it.key(), it.value());
        }

        // Only the row whose target is a folder expects the warning, and it must be emitted
        // exactly as written.
        if (QByteArray(QTest::currentDataTag()).contains("target is a folder"))
            QTest::ignoreMessage(QtWarningMsg, "update file e-new.txt not put in place as e.txt");
        QCommonUtils::ChangeRenameUpdateNewNameFile(folder);

        QCOMPARE(tree(folder), after);
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_CommonUtilsDeploy)
#include "tst_commonutils_deploy.moc"
