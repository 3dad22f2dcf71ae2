/*
 * Checks the program's path helpers: the cache folder taken from the "CacheTempFolder" setting,
 * the search for helper programs in the program's folder before PATH, and the Chinese interface
 * check. Before each test, g_AppDirPath points at a temporary folder that is emptied and given a
 * fresh "data" subfolder, and g_UseX86EdgeTTS is switched off. placeProgram puts small executable
 * scripts there so that a lookup can find them. Settings under the names given to InitName are
 * shared by every test.
 */
#include "common/GlobalUserData.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"

using MyQtCustom::QCommonUtils;

class ShellServicesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cacheFolderRepairsBadValues_data();
    void cacheFolderRepairsBadValues();
    void cacheFolderKeepsExistingFolder_data();
    void cacheFolderKeepsExistingFolder();
    void cacheFolderWithoutTheWorkFolder_data();
    void cacheFolderWithoutTheWorkFolder();
    void shippedProgramWinsOverPath();
    void helperVariantFollowsSwitch();
    void missingProgramGivesEmptyPath();
    void chineseInterfaceCheck();

private:
    void placeProgram(const QString &relative);

    QTemporaryDir m_appDir;
};

void ShellServicesTest::initTestCase()
{
    QCommonUtils::InitName("Velmorin", "Halcrest");
    QVERIFY(m_appDir.isValid());
}

void ShellServicesTest::init()
{
    // The path functions read these two globals, so each test starts with the same values.
    g_AppDirPath = m_appDir.path();
    g_UseX86EdgeTTS = false;
    // removeRecursively also deletes the folder itself, so mkpath makes it again together with
    // "data".
    QDir(m_appDir.path()).removeRecursively();
    QDir().mkpath(m_appDir.path() + "/data");
}

void ShellServicesTest::placeProgram(const QString &relative)
{
    QFile file(g_AppDirPath + "/" + relative);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A script that exits 0 is enough to count as a runnable program.
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    // The lookup needs the owner's execute bit; missingProgramGivesEmptyPath shows that a file
    // without it is skipped.
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

void ShellServicesTest::cacheFolderRepairsBadValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("too short") << "C:";
    QTest::newRow("empty") << "";
    QTest::newRow("gone") << "/no/such/folder/anywhere";
}

void ShellServicesTest::cacheFolderRepairsBadValues()
{
    QFETCH(QString, stored);
    QSettings("Velmorin", "Halcrest").setValue("CacheTempFolder", stored);

    // A bad value is replaced by the main temp folder's "temp", which is then written back and
    // created.
    const QString expected = QCommonUtils::GetMainTempFolder("temp");
    QCOMPARE(GetCacheTempFolder(), expected);
    QCOMPARE(QSettings("Velmorin", "Halcrest").value("CacheTempFolder").toString(), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

void ShellServicesTest::cacheFolderKeepsExistingFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "cache";
    // A backslash is part of a folder's name here, as any other character.
    QTest::newRow("backslash in its name") << "c\\ache";
}

void ShellServicesTest::cacheFolderKeepsExistingFolder()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString chosen = root.filePath(name);
    QVERIFY(QDir().mkpath(chosen));
    // The value is stored with a trailing slash. The answer comes without it, and the stored text
    // is left as it was.
    QSettings("Velmorin", "Halcrest").setValue("CacheTempFolder", chosen + "/");

    QCOMPARE(GetCacheTempFolder(), chosen);
    QCOMPARE(QSettings("Velmorin", "Halcrest").value("CacheTempFolder").toString(), chosen + "/");
    // No other entry is made beside the chosen folder, so a backslash doesn't split the name.
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{name});
}

void ShellServicesTest::cacheFolderWithoutTheWorkFolder_data()
{
    QTest::addColumn<QString>("stored"); // null: nothing stored
    QTest::addColumn<QString>("answer");
    // A null string marks the row in which the key is removed; the empty string is stored as a
    // value.
    QTest::newRow("nothing stored") << QString() << QString();
    QTest::newRow("stored empty") << "" << QString();
    QTest::newRow("too short") << "C:" << QString();
    QTest::newRow("gone") << "/no/such/folder/anywhere" << QString();
    // An existing stored folder is still returned while the work folder's "temp" is blocked.
    QTest::newRow("an existing folder") << m_appDir.path() << m_appDir.path();
}

// A file stands where the work folder's "temp" goes: without a folder to
// take its place, the answer is no folder, never one at the root, and what
// was stored stays for a later try.
void ShellServicesTest::cacheFolderWithoutTheWorkFolder()
{
    QFETCH(QString, stored);
    QFETCH(QString, answer);
    {
        QSettings settings("Velmorin", "Halcrest");
        if (stored.isNull())
            settings.remove("CacheTempFolder");
        else
            settings.setValue("CacheTempFolder", stored);
    }
    // A file stands where the "temp" folder would be made under the main temp folder, so it can't
    // be created.
    const TestSupport::FolderBlocked blocked(
        QCommonUtils::PathInFolder(QCommonUtils::GetMainTempFolder(QString()), "temp"));
    QVERIFY(blocked.isActive());

    QCOMPARE(GetCacheTempFolder(), answer);
    const QSettings settings("Velmorin", "Halcrest");
    // The key is present only if the row stored one, and its value is left exactly as stored.
    QCOMPARE(settings.contains("CacheTempFolder"), !stored.isNull());
    QCOMPARE(settings.value("CacheTempFolder").toString(), stored);
}

void ShellServicesTest::shippedProgramWinsOverPath()
{
    // Debian's ffmpeg is on PATH; a shipped copy takes its place.
    QVERIFY(GetFFmpegExePath().endsWith("/ffmpeg"));
    QVERIFY(!GetFFmpegExePath().startsWith(g_AppDirPath));
    // Once a copy stands in the program's folder, it is found instead of the one on PATH.
    placeProgram("ffmpeg");
    QCOMPARE(GetFFmpegExePath(), g_AppDirPath + "/ffmpeg");

    placeProgram("aria2c");
    QCOMPARE(GetAria2cExePath(), g_AppDirPath + "/aria2c");
    // With copies in both the program's folder and "data", the one in "data" is returned.
    placeProgram("data/aria2c");
    QCOMPARE(GetAria2cExePath(), g_AppDirPath + "/data/aria2c");
}

void ShellServicesTest::helperVariantFollowsSwitch()
{
    placeProgram("edgetts");
    QCOMPARE(GetEdgeTTSExePath(), g_AppDirPath + "/edgetts");
    placeProgram("data/edgetts");
    QCOMPARE(GetEdgeTTSExePath(), g_AppDirPath + "/data/edgetts");

    placeProgram("data/edgetts_x86");
    g_UseX86EdgeTTS = true;
    // With the switch on, the "_x86" file in "data" is chosen.
    QCOMPARE(GetEdgeTTSExePath(), g_AppDirPath + "/data/edgetts_x86");
}

void ShellServicesTest::missingProgramGivesEmptyPath()
{
    // Only warnings containing "program not found" are collected; there are three lookups, one per
    // check.
    TestSupport::WarningCollector warnings({"program not found"});
    QCOMPARE(GetEdgeTTSExePath(), QString());
    g_UseX86EdgeTTS = true;
    QCOMPARE(GetEdgeTTSExePath(), QString());

    // A file without the execute bit is not a program.
    QFile file(g_AppDirPath + "/data/edgetts");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    g_UseX86EdgeTTS = false;
    QCOMPARE(GetEdgeTTSExePath(), QString());
    QCOMPARE(warnings.warnings().size(), 3);
}

void ShellServicesTest::chineseInterfaceCheck()
{
    // This test runs last, when no GlobalUserData has been created in this process yet.
    QVERIFY(!IsUILanguageZH()); // no application-wide object yet
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.41");
    // "zh" in lower case also counts as Chinese.
    GlobalUserData::getInstance()->setLanguage("zh");
    QVERIFY(IsUILanguageZH());
    GlobalUserData::getInstance()->setLanguage("EN");
    QVERIFY(!IsUILanguageZH());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(ShellServicesTest)
#include "tst_programpaths.moc"
