/*
 * Exercises the folder and settings helpers of QCommonUtils: the private work folder under the
 * cache home, its refusal of a linked organisation folder and its fallback, the documents folder,
 * remembered paths, and settings writes that skip unchanged values or wait until released. init
 * sets the organisation and application names before every test and saves HOME, which cleanup puts
 * back, so tests that rename the organisation or move HOME leave the next test as it began. QtTest
 * runs the slots in the order they are declared, and the fallback test without a temporary folder
 * needs that order, because the fallback made later lasts for the rest of the process.
 */
#include "common/QCommonUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "TestSupport.h"

#include <sys/stat.h>

using MyQtCustom::QCommonUtils;

namespace {

// Reads the mode with lstat, which does not follow links, so a link reports its own bits and not
// its target's. Returns -1 when the path cannot be read, a value no 0700 check can match.
int modeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Masking with 0777 keeps only the read, write and execute bits, so the file-type and special
    // bits cannot spoil a comparison with 0700.
    return int(info.st_mode & 0777);
}

QString cacheHome()
{
    return qEnvironmentVariable("XDG_CACHE_HOME");
}

} // namespace

// Names, the private work folder, the documents folder and remembered paths.
class tst_CommonUtilsFolders : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test. Some tests switch the name to another organisation, so it is set
    // again here; HOME is saved because documentsFolderChoice replaces it.
    void init()
    {
        QCommonUtils::InitName("Velmorin", "Halcrest");
        m_home = qEnvironmentVariable("HOME");
    }

    void cleanup() { qputenv("HOME", m_home.toLocal8Bit()); }

    void workFolderIsPrivate()
    {
        const QString root = cacheHome() + "/Velmorin/Halcrest";
        QCOMPARE(QCommonUtils::GetMainTempFolder(QString()), root);
        QVERIFY(QFileInfo(root).isDir());
        // Both levels must be owner-only, the organisation folder as well as the application
        // folder inside it.
        QCOMPARE(modeOf(cacheHome() + "/Velmorin"), 0700);
        QCOMPARE(modeOf(root), 0700);
        QCOMPARE(QCommonUtils::GetMainTempFolder("temp"), root + "/temp");
        QVERIFY(QFileInfo(root + "/temp").isDir());
        // The update folder is just the work folder's "upgrade" subfolder, made on request like
        // any other.
        QCOMPARE(QCommonUtils::GetUpdateTempFolder(), QCommonUtils::GetMainTempFolder("upgrade"));
        QVERIFY(QFileInfo(root + "/upgrade").isDir());
    }

    void workFolderTightensLooseModes()
    {
        const QString root = QCommonUtils::GetMainTempFolder(QString());
        // Widens the folder's permissions beyond owner-only, so the next call must narrow an
        // existing folder rather than only make a new one.
        QFile::setPermissions(root, QFileDevice::Permissions(0x7755));
        QCOMPARE(QCommonUtils::GetMainTempFolder(QString()), root);
        QCOMPARE(modeOf(root), 0700);
    }

    void workFolderSubfolderOfTwoLevels()
    {
        // A two-level subfolder is made in full here, unlike GetDocumentPath, which makes only one
        // level.
        const QString path = QCommonUtils::GetMainTempFolder("job/one");
        QVERIFY(path.endsWith("/Velmorin/Halcrest/job/one"));
        QVERIFY(QFileInfo(path).isDir());
    }

    void workFolderThatCannotBeMadeSaysWhy_data()
    {
        QTest::addColumn<QString>("sub");
        // One row blocks the subfolder itself. The other blocks only the first level of a
        // two-level path, so the failure must come from an intermediate folder.
        QTest::newRow("a file where it goes") << "Blocked";
        QTest::newRow("a file where a level goes") << "Blocked/one";
    }

    // The answer is "" (no work folder), and the caller hears which folder
    // could not be made and the system's reason.
    void workFolderThatCannotBeMadeSaysWhy()
    {
        QFETCH(QString, sub);
        // While it lives, the helper keeps a folder from being made at that path. isActive
        // confirms it took hold, and reason() is the exact text the reported failure must equal.
        const TestSupport::FolderBlocked blocked(
            QCommonUtils::PathInFolder(QCommonUtils::GetMainTempFolder(QString()), "Blocked"));
        QVERIFY(blocked.isActive());
        QString failure;
        QCOMPARE(QCommonUtils::GetMainTempFolder(sub, &failure), QString());
        QCOMPARE(failure, blocked.reason());
        // Without a place for the reason, the log gets it.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(failure));
        QCOMPARE(QCommonUtils::GetMainTempFolder(sub), QString());
    }

    // Asked again and again for a folder it cannot make, the log hears the
    // reason once; once the folder has been made, a new failure is told again.
    void workFolderThatCannotBeMadeIsLoggedOnce()
    {
        const QString blocked =
            QCommonUtils::PathInFolder(QCommonUtils::GetMainTempFolder(QString()), "Unmade");
        // Each run asks three times for the blocked folder and returns every warning raised in
        // that time.
        const auto logged = [] {
            const TestSupport::WarningCollector collector;
            for (int call = 0; call < 3; ++call)
                QCommonUtils::GetMainTempFolder("Unmade");
            return collector.warnings();
        };
        {
            const TestSupport::FolderBlocked block(blocked);
            QVERIFY(block.isActive());
            // Three failing calls give a single warning. A second batch for the same failure gives
            // none.
            QCOMPARE(logged(), QStringList{block.reason()});
            QCOMPARE(logged(), QStringList());
        }
        // Once the block is gone the folder is made, which clears the memory of the earlier
        // failure, so the next block is logged again.
        QCOMPARE(QCommonUtils::GetMainTempFolder("Unmade"), blocked);
        const TestSupport::FolderBlocked again(blocked);
        QVERIFY(again.isActive());
        QCOMPARE(logged(), QStringList{again.reason()});
    }

    // Runs before any fallback folder exists in this process.
    void refusedWorkFolderWithoutTempFolderFails()
    {
        QCommonUtils::InitName("ForeignOrg", "Halcrest");
        const QString elsewhere = QDir::tempPath() + "/someone-else";
        QDir().mkpath(elsewhere);
        // A link in place of the organisation folder makes the cache location unusable.
        QVERIFY(QFile::link(elsewhere, cacheHome() + "/ForeignOrg"));
        const QByteArray tmpdir = qgetenv("TMPDIR");
        const QString missing = QDir::tempPath() + "/gone/away";
        // QDir::tempPath follows TMPDIR on Unix, so pointing it at a path that does not exist
        // leaves the fallback nowhere to go. The missing path was taken from the real temporary
        // folder before the change.
        qputenv("TMPDIR", missing.toLocal8Bit());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ForeignOrg refused: .*link"));
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("fallback refused: no writable temporary folder"));
        const QString path = QCommonUtils::GetMainTempFolder("temp");
        const QString root = QCommonUtils::GetMainTempFolder(QString());
        const QString log = QCommonUtils::LogFilePath();
        // TMPDIR is put back before the checks, because a failing QCOMPARE returns at once and
        // would leave it changed for the later tests.
        qputenv("TMPDIR", tmpdir);
        QCOMPARE(path, QString());
        QCOMPARE(root, QString());
        QCOMPARE(log, QString());
        // Nothing was made through the link, no fallback created the missing temporary folder, and
        // no fallback folder with this name pattern appeared at the root.
        QVERIFY(!QFileInfo::exists(elsewhere + "/Halcrest"));
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(QDir("/").entryList({"ForeignOrg-Halcrest-*"}, QDir::AllEntries).isEmpty());
    }

    void workFolderRefusesALink()
    {
        QCommonUtils::InitName("LinkedOrg", "Halcrest");
        const QString elsewhere = QDir::tempPath() + "/attacker";
        QDir().mkpath(elsewhere);
        QVERIFY(QFile::link(elsewhere, cacheHome() + "/LinkedOrg"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("LinkedOrg refused: .*link"));
        // With the organisation folder refused, the request is served from a fallback folder
        // outside the cache home.
        const QString path = QCommonUtils::GetMainTempFolder("temp");
        QVERIFY2(!path.startsWith(cacheHome() + "/LinkedOrg"), qPrintable(path));
        QVERIFY(!QFileInfo::exists(elsewhere + "/Halcrest"));
        QVERIFY(QFileInfo(path).isDir());
        // The parent of "temp" is the fallback root, and it must be owner-only like the normal
        // work folder.
        QCOMPARE(modeOf(QFileInfo(path).path()), 0700);
        // The fallback stays the same for the rest of the process.
        QCOMPARE(QCommonUtils::GetMainTempFolder("temp"), path);
    }

    void documentsFolder()
    {
        const QString home = QDir::homePath();
        // QDir::homePath follows HOME, which cleanup restores after the test that changes it.
        QCOMPARE(QCommonUtils::GetDocumentPath(QString()), home + "/Documents/Velmorin/Halcrest");
        QVERIFY(QFileInfo(home + "/Documents/Velmorin/Halcrest").isDir());
        QCOMPARE(QCommonUtils::GetDocumentPath("run"), home + "/Documents/Velmorin/Halcrest/run");
        QVERIFY(QFileInfo(home + "/Documents/Velmorin/Halcrest/run").isDir());

        // Two levels: returned, but not created (one level at a time).
        const QString twoLevels = QCommonUtils::GetDocumentPath("a/b");
        QCOMPARE(twoLevels, home + "/Documents/Velmorin/Halcrest/a/b");
        QVERIFY(!QFileInfo::exists(home + "/Documents/Velmorin/Halcrest/a"));
    }

    // With "My Documents" already in the home folder, it is used and no Documents folder is made.
    // A bare home gets a Documents folder created.
    void documentsFolderChoice()
    {
        const QString myDocumentsHome = qEnvironmentVariable("TMPDIR") + "/home-my-documents";
        QDir().mkpath(myDocumentsHome + "/My Documents");
        qputenv("HOME", myDocumentsHome.toLocal8Bit());
        QCOMPARE(QCommonUtils::GetDocumentPath(QString()),
                 myDocumentsHome + "/My Documents/Velmorin/Halcrest");
        QVERIFY(!QFileInfo::exists(myDocumentsHome + "/Documents"));

        const QString bareHome = qEnvironmentVariable("TMPDIR") + "/home-bare";
        QDir().mkpath(bareHome);
        qputenv("HOME", bareHome.toLocal8Bit());
        QCOMPARE(QCommonUtils::GetDocumentPath(QString()),
                 bareHome + "/Documents/Velmorin/Halcrest");
        QVERIFY(QFileInfo(bareHome + "/Documents").isDir());
    }

    void rememberedPaths()
    {
        const QString documents = QCommonUtils::GetDocumentPath(QString());
        // With nothing remembered, the default path falls back to the documents folder, while the
        // user-used path stays empty.
        QCOMPARE(QCommonUtils::GetDefaultPath("lastexportfolder"), documents);
        QCOMPARE(QCommonUtils::GetUserUsedPath("lastexportfolder"), QString());

        const QString chosen = QDir::tempPath() + "/chosen folder";
        QDir().mkpath(chosen);
        QCommonUtils::SetUserUsedPath("lastexportfolder", chosen);
        QCOMPARE(QCommonUtils::GetDefaultPath("lastexportfolder"), chosen);
        QCOMPARE(QCommonUtils::GetUserUsedPath("lastexportfolder"), chosen);
        QDir(chosen).removeRecursively();
        // The remembered path is still returned after its folder is deleted, so existence is not
        // checked on reading.
        QCOMPARE(QCommonUtils::GetDefaultPath("lastexportfolder"), chosen);

        // Stored as a plain string in the user's native store.
        const QString store = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Velmorin/Halcrest.conf";
        QVERIFY(QFileInfo::exists(store));
        QSettings settings(store, QSettings::IniFormat);
        QCOMPARE(settings.value("lastexportfolder").toString(), chosen);
    }

    // A value the store holds already is not written again: the file stays
    // the same file (a write replaces it with a new one).
    void storedSettingsWriteOnlyChanges()
    {
        const QString store = QDir::tempPath() + "/store-only-changes.conf";
        QFile::remove(store);
        // Returns the store file's inode, or -1 when the file is missing. A new inode shows the
        // file was replaced by a write.
        const auto inode = [&] {
            struct stat info;
            return ::stat(QFile::encodeName(store).constData(), &info) == 0 ? qint64(info.st_ino)
                                                                          : qint64(-1);
        };
        {
            // Each QSettings lives in its own scope so that its destructor flushes the store
            // before the inode is read.
            QSettings settings(store, QSettings::IniFormat);
            // The first store creates the file. The second, with the same value, must leave the
            // inode alone.
            QCommonUtils::storeSetting(settings, "Language", "EN");
        }
        const qint64 written = inode();
        QVERIFY(written >= 0);
        {
            QSettings settings(store, QSettings::IniFormat);
            QCommonUtils::storeSetting(settings, "Language", "EN");
        }
        QCOMPARE(inode(), written);
        {
            QSettings settings(store, QSettings::IniFormat);
            QCommonUtils::storeSetting(settings, "Language", "ZH");
            // An empty value is a value too, not the key's absence.
            QCommonUtils::storeSetting(settings, "Empty", QString());
        }
        // Changing Language forces a write, and with it a new inode.
        QVERIFY(inode() != written);
        const QSettings settings(store, QSettings::IniFormat);
        QCOMPARE(settings.value("Language").toString(), QString("ZH"));
        QVERIFY(settings.contains("Empty"));
        QFile::remove(store);
    }

    // Held writes reach the file only at the release, the last value of a
    // key winning, each file written once; nothing is written twice after.
    void heldSettingsAreWrittenAtTheRelease()
    {
        const QString store = QDir::tempPath() + "/store-held.conf";
        QFile::remove(store);
        {
            QSettings settings(store, QSettings::IniFormat);
            settings.setValue("Kept", "as it was");
        }
        // From here until releaseSettingWrites, storeSetting keeps values back instead of writing
        // them to the file.
        QCommonUtils::holdSettingWrites();
        {
            QSettings settings(store, QSettings::IniFormat);
            QCommonUtils::storeSetting(settings, "Language", "EN");
            QCommonUtils::storeSetting(settings, "Kept", "as it was");
            // storeSetting honours the current group, so this key ends up as Paths/Last; of its
            // two values, "/two" is the one written at the release.
            settings.beginGroup("Paths");
            QCommonUtils::storeSetting(settings, "Last", "/one");
            QCommonUtils::storeSetting(settings, "Last", "/two");
        }
        {
            const QSettings settings(store, QSettings::IniFormat);
            QVERIFY(!settings.contains("Language"));
            QVERIFY(!settings.contains("Paths/Last"));
        }
        QCommonUtils::releaseSettingWrites();
        {
            const QSettings settings(store, QSettings::IniFormat);
            QCOMPARE(settings.value("Language").toString(), QString("EN"));
            QCOMPARE(settings.value("Paths/Last").toString(), QString("/two"));
            // Kept was set directly before the hold and stored again with the same value, so it
            // comes out unchanged.
            QCOMPARE(settings.value("Kept").toString(), QString("as it was"));
        }
        // Released, writes go straight to the file again.
        {
            QSettings settings(store, QSettings::IniFormat);
            QCommonUtils::storeSetting(settings, "Language", "ZH");
        }
        QCOMPARE(QSettings(store, QSettings::IniFormat).value("Language").toString(),
                 QString("ZH"));
        QCommonUtils::releaseSettingWrites(); // nothing held: no change
        QCOMPARE(QSettings(store, QSettings::IniFormat).value("Language").toString(),
                 QString("ZH"));
        QFile::remove(store);
    }

private:
    QString m_home;
};

QTEST_GUILESS_MAIN(tst_CommonUtilsFolders)
#include "tst_commonutils_folders.moc"
