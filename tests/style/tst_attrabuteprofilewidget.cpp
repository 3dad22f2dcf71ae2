/*
 * Exercises the profile panel against profile INI files that the tests write into a scratch
 * application folder and a scratch home folder. Each test writes its files with the StyleTestFiles
 * helpers, builds a fresh panel through makePanel and loads the list. It then checks the listed
 * records, the rows, the files on disk, the stored CurrentProfile setting and the profileClicked
 * signal. init gives every test a new application folder and clears the user's Documents folder
 * and the CurrentProfile setting, so no test sees another's files or choice. Failure cases make
 * the user folder read-only or cap file size, and answer the message boxes through ModalResponder.
 */
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CLibAssConvert.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "style/AttrabuteProfileWidget.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/MyQLineEdit.h"
#include "style/ProfileItemWidget.h"
#include "style/StyleHolderAccess.h"
#include "widgets/BgIconButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyTableListWidget.h"
#include "StyleTestFiles.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>

using MyQtCustom::ModalResponder;
using StyleTestFiles::readIni;
using StyleTestFiles::writeIni;
using StyleTestFiles::writeProfile;

// QtTest runs initTestCase once, then init, one test slot and cleanup for each slot in declaration
// order.
class TestAttrabuteProfileWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartCopiesBuiltinsAndSelectsTheFirst();
    void missingCopiesComeBackChangedOnesStay();
    void shippedProfiles();
    // Each *_data slot runs first and adds rows with newRow; the paired slot then runs once per
    // row, reading the columns with QFETCH.
    void sortingByDate_data();
    void sortingByDate();
    void currentProfileSetting_data();
    void currentProfileSetting();
    void currentProfileOutOfViewIsAppliedAndShown_data();
    void currentProfileOutOfViewIsAppliedAndShown();
    void clickingTheCurrentProfileAgainDoesNothing();
    void importNaming_data();
    void importNaming();
    void importTakesTheNextIdAndBecomesCurrent();
    void importReusesAnEqualProfileOnlyWhenAsked();
    void importBeforeTheListLoadedAddsNoDuplicate();
    void importOfAMissingFileFails();
    void copyMakesANewCurrentUserProfile();
    void copyThatFailsSaysWhy_data();
    void copyThatFailsSaysWhy();
    void deletingAProfileThatIsNotCurrentAsksNothing();
    void deletingTheCurrentProfileAsksFirst();
    void deletingTheLastProfileLeavesNoneCurrent();
    void profileThatCannotBeDeletedStaysListed_data();
    void profileThatCannotBeDeletedStaysListed();
    void idsAreNeverReusedAfterADelete();
    void resetRestoresTheBuiltinFile();
    void resetWithoutBuiltinDoesNothing();
    void layoutGeometry();

private:
    // Lies under m_app, which init replaces before every test, so each test starts with an empty
    // built-in folder holding only what that test writes.
    QString builtinFolder() const { return m_app->path() + "/profile"; }
    QString userFolder() const
    {
        // Resolves inside the scratch home because initTestCase points HOME there; the last two
        // segments match the names prepareApplication passes to InitName.
        return QDir::homePath() + "/Documents/Velmorin/Halcrest/profiles";
    }
    void makePanel();
    QStringList listedNames() const;
    void writeUserProfile(const QString &file, int id, const QString &name, const QString &date);
    // Clicks `button` while the user profile folder takes no change.
    void clickWhileTheUserFolderIsReadOnly(QWidget *button);

    // Lives for the whole run, since HOME keeps pointing at it from initTestCase to the end.
    QTemporaryDir m_home;
    // Held by pointer so init can reset it: reset deletes the previous temporary folder with all
    // of its files.
    std::unique_ptr<QTemporaryDir> m_app;
    // Owned by the fixture; cleanup deletes it and sets it back to null, so each test builds its
    // own panel.
    AttrabuteProfileWidget *m_panel = nullptr;
};

void TestAttrabuteProfileWidget::initTestCase()
{
    // Each test empties the user's profile folder: never the real one.
    QVERIFY(m_home.isValid());
    // Set before prepareApplication and before any settings or path lookup, so the user profile
    // folder and the stored settings land in the scratch home rather than the real one.
    qputenv("HOME", m_home.path().toLocal8Bit());
    StyleTestFiles::prepareApplication();
}

void TestAttrabuteProfileWidget::init()
{
    // Resetting removes the previous test's folder first, then makes a new empty one.
    m_app.reset(new QTemporaryDir);
    QVERIFY(m_app->isValid());
    // Made even for tests that write no built-ins, so the panel always finds an existing built-in
    // folder under g_AppDirPath.
    QVERIFY(QDir().mkpath(builtinFolder()));
    // builtinFolder() is this path plus "/profile", so the panel reads its built-ins from the
    // folder the test just filled.
    g_AppDirPath = m_app->path();
    // Removes the copies made by earlier tests; firstStartCopiesBuiltinsAndSelectsTheFirst relies
    // on Documents not existing.
    QDir(QDir::homePath() + "/Documents").removeRecursively();
    // Without a stored choice the panel falls back to ID 1, which the currentProfileSetting rows
    // depend on.
    QSettings("Velmorin", "Halcrest").remove("CurrentProfile");
}

void TestAttrabuteProfileWidget::cleanup()
{
    // Deleting null is a no-op, so this is fine after a test that failed before makePanel.
    delete m_panel;
    m_panel = nullptr;
    // Clears the held profile, so the next test never starts with the deleted panel's record in
    // the holder.
    StyleHolderAccess::handOver(nullptr);
}

void TestAttrabuteProfileWidget::makePanel()
{
    // The panel is built, laid out, skinned and shown, but not loaded, so tests can import before
    // loading or check isLoaded first.
    m_panel = new AttrabuteProfileWidget;
    // layoutGeometry depends on this size: the table list becomes 258 x 388, one pixel in from
    // each side and six from top and bottom.
    m_panel->resize(260, 400);
    m_panel->Layout();
    m_panel->loadSkin();
    m_panel->FlushText();
    // Showing matters: in the hidden case of currentProfileOutOfViewIsAppliedAndShown, the rows
    // only appear once the panel shows.
    m_panel->show();
}

QStringList TestAttrabuteProfileWidget::listedNames() const
{
    QStringList names;
    // profiles() is in listed order, so the returned names also give the sort order.
    for (const ProfileItemData *record : m_panel->profiles())
        names << record->Name;
    return names;
}

void TestAttrabuteProfileWidget::writeUserProfile(const QString &file, int id,
                                                  const QString &name, const QString &date)
{
    // mkpath creates the whole Documents chain that init removed; these files are written as user
    // profiles.
    QDir().mkpath(userFolder());
    writeProfile(userFolder() + "/" + file, id, name, date, true);
}

void TestAttrabuteProfileWidget::clickWhileTheUserFolderIsReadOnly(QWidget *button)
{
    // chmod needs the path in the file system's local 8-bit encoding.
    const QByteArray folder = QFile::encodeName(userFolder());
    // 0555 drops write permission for everyone, so creating or removing files in the folder fails
    // while the other bits stay.
    QVERIFY(::chmod(folder.constData(), 0555) == 0);
    {
        TestSupport::PermissionsEnforced enforced;
        // The click only counts if the permission check is active, so the test fails here instead
        // of passing on a run where the folder stays writable.
        QVERIFY(enforced.isActive());
        // The click happens inside the block, so the enforced scope ends before the folder's mode
        // is restored below.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ::chmod(folder.constData(), 0755);
}

void TestAttrabuteProfileWidget::firstStartCopiesBuiltinsAndSelectsTheFirst()
{
    // one.ini is a second newer than two.ini, so One is listed first.
    writeProfile(builtinFolder() + "/one.ini", 1, "One", "2024-01-01 00:00:02", false);
    writeProfile(builtinFolder() + "/two.ini", 2, "Two", "2024-01-01 00:00:01", false);
    // Files from here down check which names are copied: the hidden file is, while the upper-case
    // suffix, the .bak suffix, the link and the folder are not.
    writeProfile(builtinFolder() + "/.hidden.ini", 3, "Hidden", "2024-01-01 00:00:00", false);
    writeProfile(builtinFolder() + "/upper.INI", 4, "Upper", "2024-01-01 00:00:00", false);
    writeProfile(builtinFolder() + "/other.ini.bak", 5, "Other", "2024-01-01 00:00:00", false);
    QVERIFY(QFile::link(builtinFolder() + "/one.ini", builtinFolder() + "/link.ini"));
    QVERIFY(QDir().mkpath(builtinFolder() + "/folder.ini"));
    // Confirms the user folder is created by the first load and not left over.
    QVERIFY(!QFileInfo::exists(QDir::homePath() + "/Documents"));

    makePanel();
    // The spy is made before loading, so the one emission made while loading is counted.
    QSignalSpy clicked(m_panel, &AttrabuteProfileWidget::profileClicked);
    QVERIFY(!m_panel->isLoaded());
    m_panel->loadProfiles();

    // QDir::Hidden is needed, else .hidden.ini would be left out of the listing.
    QStringList copied = QDir(userFolder()).entryList(QDir::Files | QDir::Hidden);
    copied.sort();
    QCOMPARE(copied, QStringList({".hidden.ini", "one.ini", "two.ini"}));
    // Newest first: One at 00:00:02, Two at 00:00:01, Hidden at 00:00:00.
    QCOMPARE(listedNames(), QStringList({"One", "Two", "Hidden"}));
    ProfileItemData *current = m_panel->currentProfile();
    QVERIFY(current);
    QCOMPARE(current->ID, 1);
    QVERIFY(current->inUse);
    QVERIFY(StyleHolderAccess::isHeldProfile(current));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().value<ProfileItemData *>(), current);
    // The current profile is stored as its ID in text form.
    QCOMPARE(MyQtCustom::QCommonUtils::GetUserUsedPath("CurrentProfile"), QString("1"));

    ProfileItemWidget *row = m_panel->findItemByData(current);
    QVERIFY(row);
    QVERIFY(!row->inUseMarker()->isHidden());
    QVERIFY(!row->deleteButton()->isButtonEnabled()); // built-in profiles stay
    QVERIFY(row->editButton()->isButtonEnabled());
    QVERIFY(row->copyButton()->isButtonEnabled());

    // The timer's load later finds the list loaded and adds nothing.
    m_panel->relayloadprofile_slots();
    QCOMPARE(m_panel->profiles().size(), 3);
}

void TestAttrabuteProfileWidget::missingCopiesComeBackChangedOnesStay()
{
    writeProfile(builtinFolder() + "/one.ini", 1, "One", "2024-01-01 00:00:02", false);
    writeProfile(builtinFolder() + "/two.ini", 2, "Two", "2024-01-01 00:00:01", false);
    QDir().mkpath(userFolder());
    // A user copy with the same ID but a changed name already exists; loading keeps it and copies
    // back only the missing two.ini.
    writeProfile(userFolder() + "/one.ini", 1, "One changed", "2024-01-01 00:00:02", false);

    makePanel();
    m_panel->loadProfiles();
    QCOMPARE(listedNames(), QStringList({"One changed", "Two"}));
    QCOMPARE(readIni(userFolder() + "/one.ini", "Main/Name"), QString("One changed"));
    // The copy made from a built-in must be writable, so later edits can be saved to it.
    QVERIFY(QFileInfo(userFolder() + "/two.ini").isWritable());
}

void TestAttrabuteProfileWidget::shippedProfiles()
{
    // Points at the real application folder instead of the scratch one, so the shipped profile
    // files load.
    g_AppDirPath = TestSupport::appDir();
    makePanel();
    m_panel->loadProfiles();
    const QList<ProfileItemData *> records = m_panel->profiles();
    // Exactly four shipped profiles, with IDs 1 to 4 in the order of the names below.
    QCOMPARE(records.size(), 4);
    const QStringList names{"Default Black", "Default White", "White on Black",
                            "Black edged white characters"};
    // Every style's font must be installed; QVERIFY2 prints the missing font's name.
    const QStringList families = QFontDatabase().families();
    for (int i = 0; i < 4; ++i) {
        const ProfileItemData *record = records.at(i);
        QCOMPARE(record->ID, i + 1);
        QCOMPARE(record->Name, names.at(i));
        QCOMPARE(ProfileItemWidget::builtinProfileName(record->ID), names.at(i));
        QVERIFY(!record->Name_ZH.isEmpty());
        QVERIFY(!record->Isuser);
        // Each shipped picture decodes to 160 x 80.
        QCOMPARE(decodeProfileImage(record->IconData).size(), QSize(160, 80));
        QCOMPARE(int(record->styles.size()), 1);
        QVERIFY2(families.contains(QString::fromStdString(record->styles.front()->Fontname)),
                 record->styles.front()->Fontname.c_str());
        QVERIFY(QFileInfo(record->FilePath).isWritable());
    }
    // Only "White on Black" draws its text on a band.
    QVERIFY(!records.at(2)->scriptInfo.BackgroundImage.isNull());
    QVERIFY(records.at(0)->scriptInfo.BackgroundImage.isNull());
    QCOMPARE(m_panel->currentProfile(), records.first());
    // No built-in name exists past ID 4, so ID 5 gives an empty string.
    QCOMPARE(ProfileItemWidget::builtinProfileName(5), QString());
}

void TestAttrabuteProfileWidget::sortingByDate_data()
{
    // File number i gets date i and ID i + 1, with names a, b, c in that order.
    QTest::addColumn<QStringList>("dates"); // of the files a.ini, b.ini, c.ini ...
    QTest::addColumn<QStringList>("order");
    // b and c share the newest date and stay in name order, b before c; a is oldest and comes
    // last.
    QTest::newRow("newest first, equal dates keep their order")
        << QStringList{"2024-01-01 10:00:00", "2024-01-02 10:00:00", "2024-01-02 10:00:00"}
        << QStringList{"b", "c", "a"};
    QTest::newRow("two equal dates keep name order")
        << QStringList{"2024-01-01 10:00:00", "2024-01-01 10:00:00"} << QStringList{"a", "b"};
    // b is one second newer than a; c is from the year before, so it is last.
    QTest::newRow("seconds count")
        << QStringList{"2024-01-01 10:00:00", "2024-01-01 10:00:01", "2023-12-31 23:59:59"}
        << QStringList{"b", "a", "c"};
}

void TestAttrabuteProfileWidget::sortingByDate()
{
    QFETCH(QStringList, dates);
    QFETCH(QStringList, order);
    for (int i = 0; i < dates.size(); ++i) {
        // 'a' + i gives the file stem and the profile name alike.
        const QString name(QChar('a' + i));
        writeUserProfile(name + ".ini", i + 1, name, dates.at(i));
    }
    makePanel();
    m_panel->loadProfiles();
    QCOMPARE(listedNames(), order);
    // The rows follow the order.
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(m_panel->rows().at(i)->nameEdit()->text(), order.at(i));
}

void TestAttrabuteProfileWidget::currentProfileSetting_data()
{
    // Column setting holds the stored CurrentProfile text, with empty meaning none is stored; ids
    // are the profile IDs written.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("current"); // -1: none
    QTest::newRow("stored id") << "3" << QList<int>{1, 2, 3} << 3;
    QTest::newRow("unknown id falls back to 1") << "9" << QList<int>{1, 2, 3} << 1;
    QTest::newRow("negative id falls back to 1") << "-1" << QList<int>{1, 2} << 1;
    // ID 1 wins here even though it was written second, so the fallback looks up ID 1 rather than
    // taking the first file.
    QTest::newRow("no setting means 1") << "" << QList<int>{2, 1} << 1;
    // Neither the stored ID 9 nor the fallback ID 1 exists, so nothing becomes current.
    QTest::newRow("neither exists") << "9" << QList<int>{2, 3} << -1;
}

void TestAttrabuteProfileWidget::currentProfileSetting()
{
    QFETCH(QString, setting);
    QFETCH(QList<int>, ids);
    QFETCH(int, current);
    for (int id : ids)
        writeUserProfile(QString("p%1.ini").arg(id), id, QString::number(id), "2024-01-01 00:00:00");
    // An empty setting writes nothing, leaving the value that init removed.
    if (!setting.isEmpty())
        MyQtCustom::QCommonUtils::SetUserUsedPath("CurrentProfile", setting);
    makePanel();
    QSignalSpy clicked(m_panel, &AttrabuteProfileWidget::profileClicked);
    m_panel->loadProfiles();
    // Loading emits profileClicked exactly once, even when it carries no profile.
    QCOMPARE(clicked.count(), 1);
    ProfileItemData *reported = clicked.first().first().value<ProfileItemData *>();
    if (current < 0) {
        QVERIFY(!reported);
        QVERIFY(!m_panel->currentProfile());
    } else {
        QVERIFY(reported);
        QCOMPARE(reported->ID, current);
        QCOMPARE(m_panel->currentProfile(), reported);
    }
}

// More profiles than rows: the stored profile is the oldest, below the rows.
void TestAttrabuteProfileWidget::currentProfileOutOfViewIsAppliedAndShown_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::newRow("panel shown") << false;
    // A project opened from the start page loads the list before the editor
    // shows: the rows come once the panel shows.
    QTest::newRow("panel hidden while the list loads") << true;
}

void TestAttrabuteProfileWidget::currentProfileOutOfViewIsAppliedAndShown()
{
    QFETCH(bool, hidden);
    // addSecs(100 - id) dates ID 1 at 00:01:39 and ID 15 at 00:01:25, so ID 15 is oldest and
    // listed last, past the ten rows.
    for (int id = 1; id <= 15; ++id) {
        // Zero padding gives p01 to p15, so file-name order matches ID order.
        writeUserProfile(QString("p%1.ini").arg(id, 2, 10, QChar('0')), id, QString::number(id),
                         QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(100 - id).toString(
                             "yyyy-MM-dd HH:mm:ss"));
    }
    MyQtCustom::QCommonUtils::SetUserUsedPath("CurrentProfile", "15");
    makePanel();
    if (hidden)
        m_panel->hide();
    m_panel->loadProfiles();
    ProfileItemData *current = m_panel->currentProfile();
    QVERIFY(current);
    QCOMPARE(current->ID, 15);
    // Even out of view, the stored profile is loaded into the holder.
    QVERIFY(StyleHolderAccess::isHeldProfile(current));
    if (hidden) {
        // A hidden panel makes no rows; QTRY_VERIFY then spins the event loop until the row for
        // the current profile appears after show.
        QVERIFY(m_panel->rows().isEmpty());
        m_panel->show();
        QTRY_VERIFY(m_panel->findItemByData(current));
    }
    ProfileItemWidget *row = m_panel->findItemByData(current);
    QVERIFY(row);
    QVERIFY(row->isVisible());
    QVERIFY(!row->inUseMarker()->isHidden());

    // Scrolled back to the top and down again, the mark stays on that profile.
    m_panel->tableList()->updateGotoLayout(0);
    // At the top, no row is bound to the current profile, and the reused row widgets all have
    // their mark hidden.
    QVERIFY(!m_panel->findItemByData(current));
    for (ProfileItemWidget *shown : m_panel->rows())
        QVERIFY(shown->inUseMarker()->isHidden());
    // 14 is the index of the last of the fifteen profiles, the stored one.
    m_panel->tableList()->updateGotoLayout(14);
    row = m_panel->findItemByData(current);
    QVERIFY(row);
    QVERIFY(!row->inUseMarker()->isHidden());
    // Counting marks checks that exactly one reused row carries the in-use mark.
    int marked = 0;
    for (ProfileItemWidget *shown : m_panel->rows())
        marked += shown->inUseMarker()->isHidden() ? 0 : 1;
    QCOMPARE(marked, 1);
}

void TestAttrabuteProfileWidget::clickingTheCurrentProfileAgainDoesNothing()
{
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    writeUserProfile("b.ini", 2, "B", "2024-01-01 00:00:01");
    makePanel();
    m_panel->loadProfiles();
    QSignalSpy clicked(m_panel, &AttrabuteProfileWidget::profileClicked);
    ProfileItemWidget *first = m_panel->rows().at(0);
    ProfileItemWidget *second = m_panel->rows().at(1);

    // A bogus stored value: if clicking the current row did anything, it would emit and overwrite
    // this with "1".
    MyQtCustom::QCommonUtils::SetUserUsedPath("CurrentProfile", "77");
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(MyQtCustom::QCommonUtils::GetUserUsedPath("CurrentProfile"), QString("77"));

    // Clicking another row switches: one signal, the stored ID becomes 2, and the mark and inUse
    // move from A to B.
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(m_panel->currentProfile()->ID, 2);
    QVERIFY(first->inUseMarker()->isHidden());
    QVERIFY(!second->inUseMarker()->isHidden());
    QVERIFY(!m_panel->profiles().at(0)->inUse);
    QCOMPARE(MyQtCustom::QCommonUtils::GetUserUsedPath("CurrentProfile"), QString("2"));
}

void TestAttrabuteProfileWidget::importNaming_data()
{
    // existing names are the user files already present, source is the file imported, and target
    // is the name its copy must get.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("free name") << QStringList{} << "a.ini" << "a.ini";
    // The suffix is dropped and the lowest free number from 1 is appended: a and a1 are taken, so
    // a2.
    QTest::newRow("next free number") << QStringList{"a.ini", "a1.ini"} << "a.ini" << "a2.ini";
    // With a2 taken but a1 free, the gap a1 is used.
    QTest::newRow("gap is taken") << QStringList{"a.ini", "a2.ini"} << "a.ini" << "a1.ini";
    QTest::newRow("project style file") << QStringList{} << "project.sttype" << "project.ini";
    QTest::newRow("project style file again")
        << QStringList{"project.ini"} << "project.sttype" << "project1.ini";
    // Both ".ini" endings are removed before ".ini" is added back, giving x.ini.
    QTest::newRow("every copy of the suffix goes") << QStringList{} << "x.ini.ini" << "x.ini";
}

void TestAttrabuteProfileWidget::importNaming()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, source);
    QFETCH(QString, target);
    // Existing files take IDs from 1; the source also says ID 1, so the import must give it a new
    // ID.
    int id = 1;
    for (const QString &name : existing)
        writeUserProfile(name, id++, name, "2024-01-01 00:00:00");
    QTemporaryDir outside;
    const QString sourcePath = outside.filePath(source);
    writeProfile(sourcePath, 1, "Imported", "2020-01-01 00:00:00", false,
                 {{"S/Fontsize", "33"}});
    makePanel();
    m_panel->loadProfiles();
    // False asks for no reuse of an equal profile; a positive return is the new ID, and a missing
    // source gives -1.
    const int importedId = m_panel->importProfile(sourcePath, false);
    QVERIFY(importedId > 0);
    ProfileItemData *record = m_panel->findProfileById(importedId);
    QVERIFY(record);
    QCOMPARE(record->FilePath, userFolder() + "/" + target);
    QCOMPARE(readIni(record->FilePath, "Main/Name"), QString("Imported"));
}

void TestAttrabuteProfileWidget::importTakesTheNextIdAndBecomesCurrent()
{
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    // IDs 1 and 5: the next ID is one above the highest, 6, not the free 2.
    writeUserProfile("b.ini", 5, "B", "2024-01-01 00:00:01");
    QTemporaryDir outside;
    const QString source = outside.filePath("style.ini");
    writeProfile(source, 1, "Outside", "2020-01-01 00:00:00", false, {{"S/Fontsize", "33"}});
    makePanel();
    m_panel->loadProfiles();
    QSignalSpy clicked(m_panel, &AttrabuteProfileWidget::profileClicked);
    // One second back, since CreateDate is stored only to the second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    // Reuse is allowed, but no listed profile has font size 33, so a new profile is made.
    QCOMPARE(m_panel->importProfile(source, true), 6);
    // It is listed first because its new CreateDate is the newest.
    ProfileItemData *record = m_panel->profiles().first();
    QCOMPARE(record->ID, 6);
    QVERIFY(record->Isuser);
    QCOMPARE(m_panel->currentProfile(), record);
    QVERIFY(StyleHolderAccess::isHeldProfile(record));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(QDateTime::fromString(record->CreateDate, "yyyy-MM-dd HH:mm:ss") >= before);
    // The imported file is rewritten with the new ID, Isuser 1 and the new date, while its styles
    // keep font size 33.
    QCOMPARE(readIni(record->FilePath, "Main/ID"), QString("6"));
    QCOMPARE(readIni(record->FilePath, "Main/Isuser"), QString("1"));
    QCOMPARE(readIni(record->FilePath, "Main/CreateDate"), record->CreateDate);
    QCOMPARE(record->styles.front()->Fontsize, 33);
    // An imported profile is a user profile, so it can be deleted.
    QVERIFY(m_panel->findItemByData(record)->deleteButton()->isButtonEnabled());
    // The source is left as it was.
    QCOMPARE(readIni(source, "Main/ID"), QString("1"));
}

void TestAttrabuteProfileWidget::importReusesAnEqualProfileOnlyWhenAsked()
{
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    writeProfile(userFolder() + "/b.ini", 2, "B", "2024-01-01 00:00:01", true,
                 {{"S/Fontsize", "44"}});
    QTemporaryDir outside;
    const QString project = outside.filePath("project.sttype");
    // Same styles as B, other name and date: the same fingerprint.
    writeProfile(project, 9, "Project copy", "2020-01-01 00:00:00", true, {{"S/Fontsize", "44"}});
    makePanel();
    m_panel->loadProfiles();
    QCOMPARE(m_panel->currentProfile()->ID, 1);

    // With reuse allowed, the equal B is made current and its ID 2 is returned; no project.ini is
    // written.
    QCOMPARE(m_panel->importProfile(project, true), 2);
    QCOMPARE(m_panel->profiles().size(), 2);
    QCOMPARE(m_panel->currentProfile()->ID, 2);
    QVERIFY(!QFileInfo::exists(userFolder() + "/project.ini"));

    // Without reuse, the same source becomes a new profile with the next ID, 3.
    QCOMPARE(m_panel->importProfile(project, false), 3);
    QCOMPARE(m_panel->profiles().size(), 3);
    QCOMPARE(m_panel->currentProfile()->ID, 3);
}

void TestAttrabuteProfileWidget::importBeforeTheListLoadedAddsNoDuplicate()
{
    writeProfile(builtinFolder() + "/one.ini", 1, "One", "2024-01-01 00:00:02", false,
                 {{"S/Fontsize", "44"}});
    QTemporaryDir outside;
    const QString project = outside.filePath("project.sttype");
    writeProfile(project, 1, "One", "2024-01-01 00:00:02", false, {{"S/Fontsize", "44"}});
    makePanel();
    // Importing before loadProfiles still finds the built-in copy with equal styles and returns
    // its ID 1; the later timer load adds no second record.
    QCOMPARE(m_panel->importProfile(project, true), 1);
    QCOMPARE(m_panel->profiles().size(), 1);
    m_panel->relayloadprofile_slots();
    QCOMPARE(m_panel->profiles().size(), 1);
    QCOMPARE(m_panel->currentProfile()->ID, 1);
}

void TestAttrabuteProfileWidget::importOfAMissingFileFails()
{
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    makePanel();
    m_panel->loadProfiles();
    // A missing source returns -1 and changes neither the list nor the current profile.
    QCOMPARE(m_panel->importProfile(QDir::homePath() + "/nothing.ini", false), -1);
    QCOMPARE(m_panel->profiles().size(), 1);
    QCOMPARE(m_panel->currentProfile()->ID, 1);
}

void TestAttrabuteProfileWidget::copyMakesANewCurrentUserProfile()
{
    writeProfile(builtinFolder() + "/one.ini", 1, "One", "2024-01-01 00:00:02", false,
                 {{"Main/Name_ZH", "\u4e00"}});
    makePanel();
    m_panel->loadProfiles();
    ProfileItemData *source = m_panel->currentProfile();
    ProfileItemWidget *row = m_panel->findItemByData(source);
    QTest::mouseClick(row->copyButton(), Qt::LeftButton);

    QCOMPARE(m_panel->profiles().size(), 2);
    ProfileItemData *copy = m_panel->profiles().first();
    QVERIFY(copy != source);
    // The copy takes the next ID, keeps the name and fingerprint, becomes a user profile in
    // one1.ini by the import naming rule, and takes over as current.
    QCOMPARE(copy->ID, 2);
    QCOMPARE(copy->Name, source->Name);
    QCOMPARE(copy->MD5, source->MD5);
    QVERIFY(copy->Isuser);
    QCOMPARE(copy->FilePath, userFolder() + "/one1.ini");
    QCOMPARE(m_panel->currentProfile(), copy);
    QVERIFY(!source->inUse);
    QVERIFY(copy->inUse);
}

void TestAttrabuteProfileWidget::copyThatFailsSaysWhy_data()
{
    // EACCES comes from the read-only folder; EFBIG is the error number expected when a file write
    // passes the size limit.
    QTest::addColumn<bool>("fullDisk"); // else the folder takes no change
    QTest::addColumn<int>("reason");    // the system's error number
    QTest::newRow("a read-only folder") << false << EACCES;
    QTest::newRow("a full disk") << true << EFBIG;
}

// The row's copy button where no copy can be written: the message names the
// profile and the system's reason, and no part of a copy is left in the
// folder or the list.
void TestAttrabuteProfileWidget::copyThatFailsSaysWhy()
{
    QFETCH(bool, fullDisk);
    QFETCH(int, reason);
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    makePanel();
    m_panel->loadProfiles();
    ProfileItemWidget *row = m_panel->findItemByData(m_panel->currentProfile());
    ModalResponder responder;
    // The answer is queued before the click so it can close the expected box; allAnswered then
    // proves the box was shown.
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    if (fullDisk) {
        // File writes stop at no bytes, as on a disk that is full.
        const TestSupport::FileSizeLimit full(0);
        QVERIFY(full.isActive());
        QTest::mouseClick(row->copyButton(), Qt::LeftButton);
    } else {
        clickWhileTheUserFolderIsReadOnly(row->copyButton());
    }
    QVERIFY(responder.allAnswered());
    const QString told = responder.seenTexts().join(' ');
    // The message must hold the fixed phrase, the full path of the source file and the system's
    // text for the error number.
    QVERIFY2(told.contains("could not be copied") && told.contains(userFolder() + "/a.ini") &&
                 told.contains(QString::fromLocal8Bit(std::strerror(reason))),
             qPrintable(told));
    // Only a.ini remains, so no partial copy was left behind.
    QCOMPARE(QDir(userFolder()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.ini"}));
    QCOMPARE(listedNames(), QStringList({"A"}));
    QCOMPARE(m_panel->currentProfile()->ID, 1);
}

void TestAttrabuteProfileWidget::deletingAProfileThatIsNotCurrentAsksNothing()
{
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    writeUserProfile("b.ini", 2, "B", "2024-01-01 00:00:01");
    makePanel();
    m_panel->loadProfiles();
    // No answer is queued, so any box that appeared would count as unexpected.
    ModalResponder responder;
    // Row 1 is B, the older profile, which is not current.
    ProfileItemWidget *row = m_panel->rows().at(1);
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    QCOMPARE(responder.unexpectedCount(), 0);
    QCOMPARE(listedNames(), QStringList({"A"}));
    QVERIFY(!QFileInfo::exists(userFolder() + "/b.ini"));
    QCOMPARE(m_panel->currentProfile()->ID, 1);
}

void TestAttrabuteProfileWidget::deletingTheCurrentProfileAsksFirst()
{
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    writeUserProfile("b.ini", 2, "B", "2024-01-01 00:00:01");
    makePanel();
    m_panel->loadProfiles();
    ProfileItemData *deleted = m_panel->currentProfile();
    QCOMPARE(deleted->ID, 1);
    ProfileItemWidget *row = m_panel->findItemByData(deleted);

    ModalResponder responder;
    // No keeps both the record and the file; the same row is then deleted again, this time with
    // Yes.
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().join(' ').contains("Are you sure you want to delete it?"));
    QCOMPARE(listedNames(), QStringList({"A", "B"}));
    QVERIFY(QFileInfo::exists(userFolder() + "/a.ini"));

    // The spy starts after the No, so it counts only the switch to B that follows the Yes.
    QSignalSpy clicked(m_panel, &AttrabuteProfileWidget::profileClicked);
    responder.answerNext(ModalResponder::clickButtonWithText("Yes"));
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    QVERIFY(responder.allAnswered());
    QCOMPARE(listedNames(), QStringList({"B"}));
    QVERIFY(!QFileInfo::exists(userFolder() + "/a.ini"));
    QCOMPARE(m_panel->currentProfile()->ID, 2);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(StyleHolderAccess::isHeldProfile(m_panel->currentProfile()));
}

void TestAttrabuteProfileWidget::deletingTheLastProfileLeavesNoneCurrent()
{
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    makePanel();
    m_panel->loadProfiles();
    QSignalSpy clicked(m_panel, &AttrabuteProfileWidget::profileClicked);
    ModalResponder responder;
    // The only profile is also current, so deleting it asks first.
    responder.answerNext(ModalResponder::clickButtonWithText("Yes"));
    QTest::mouseClick(m_panel->rows().at(0)->deleteButton(), Qt::LeftButton);
    QVERIFY(m_panel->profiles().isEmpty());
    QVERIFY(!m_panel->currentProfile());
    // The switch is still reported once, carrying a null profile.
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!clicked.first().first().value<ProfileItemData *>());
}

void TestAttrabuteProfileWidget::profileThatCannotBeDeletedStaysListed_data()
{
    // The current case must get past the Yes question before the OK message; the other case shows
    // only the message.
    QTest::addColumn<bool>("current");
    QTest::newRow("another profile") << false;
    QTest::newRow("the current profile, after Yes") << true;
}

// A profile whose file stays would come back at the next start: the user is
// told, and the row stays where it was.
void TestAttrabuteProfileWidget::profileThatCannotBeDeletedStaysListed()
{
    QFETCH(bool, current);
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    writeUserProfile("b.ini", 2, "B", "2024-01-01 00:00:01");
    makePanel();
    m_panel->loadProfiles();
    // ID 1 is A, the current profile; ID 2 is B.
    ProfileItemData *doomed = m_panel->findProfileById(current ? 1 : 2);
    ProfileItemWidget *row = m_panel->findItemByData(doomed);
    ModalResponder responder;
    if (current)
        responder.answerNext(ModalResponder::clickButtonWithText("Yes"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // The read-only folder makes removing the file fail.
    clickWhileTheUserFolderIsReadOnly(row->deleteButton());
    QVERIFY(responder.allAnswered());
    const QString told = responder.seenTexts().join(' ');
    QVERIFY2(told.contains("could not be deleted") && told.contains(doomed->FilePath),
             qPrintable(told));
    // List, file, current profile and the row's binding are all unchanged.
    QCOMPARE(listedNames(), QStringList({"A", "B"}));
    QVERIFY(QFileInfo::exists(doomed->FilePath));
    QCOMPARE(m_panel->currentProfile()->ID, 1);
    QCOMPARE(row->profile(), doomed);
}

// A new profile never takes the ID of a deleted one, so no row shows the
// deleted profile's cached picture for it.
void TestAttrabuteProfileWidget::idsAreNeverReusedAfterADelete()
{
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    // B carries a red picture; the outside file C, with its own ID 7, carries a blue one.
    writeProfile(userFolder() + "/b.ini", 2, "B", "2024-01-01 00:00:01", true,
                 {{"Main/IconData", StyleTestFiles::pngDataUrl(16, 8, Qt::red)}});
    QTemporaryDir outside;
    const QString source = outside.filePath("c.ini");
    writeProfile(source, 7, "C", "2024-01-01 00:00:00", true,
                 {{"Main/IconData", StyleTestFiles::pngDataUrl(16, 8, Qt::blue)}});
    makePanel();
    m_panel->loadProfiles();
    // Row 1 is B, the older profile.
    ProfileItemWidget *row = m_panel->rows().at(1);
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    // ID 2 is not given out again, although the highest ID left is now 1.
    QCOMPARE(m_panel->nextProfileId(), 3);

    // C takes the next ID, 3, not the 7 written in its file.
    QCOMPARE(m_panel->importProfile(source, false), 3);
    ProfileItemWidget *shown = m_panel->findItemByData(m_panel->findProfileById(3));
    QVERIFY(shown);
    // The row shows its picture as the texture of its icon widget's window brush.
    const QImage picture = shown->iconWidget()->palette().window().texture().toImage();
    QVERIFY(!picture.isNull());
    // A blue centre proves the picture comes from C, not from a red picture cached for a deleted
    // ID.
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    QVERIFY2(centre.blue() > 200 && centre.red() < 50, qPrintable(centre.name()));
}

void TestAttrabuteProfileWidget::resetRestoresTheBuiltinFile()
{
    // The built-in has font size 40; the copy in the user folder starts equal to it.
    writeProfile(builtinFolder() + "/one.ini", 1, "One", "2024-01-01 00:00:02", false,
                 {{"S/Fontsize", "40"}, {"Main/Name_ZH", "\u4e00"}});
    makePanel();
    m_panel->loadProfiles();
    ProfileItemData *record = m_panel->currentProfile();
    // Changing the record and writing it makes the user copy differ from the built-in.
    record->styles.front()->Fontsize = 99;
    record->modified = true;
    QVERIFY(writeProfileIni(record, false));
    QCOMPARE(readIni(record->FilePath, "S/Fontsize"), QString("99"));

    // Reset returns true and brings back font size 40 in the record, in the file byte for byte and
    // in the holder's drawing state.
    QVERIFY(m_panel->resetProfileToBuiltin(record));
    QCOMPARE(record->styles.front()->Fontsize, 40);
    QCOMPARE(readIni(record->FilePath, "S/Fontsize"), QString("40"));
    QFile builtin(builtinFolder() + "/one.ini");
    QFile copy(record->FilePath);
    QVERIFY(builtin.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), builtin.readAll());
    QVERIFY(StyleHolderAccess::isHeldProfile(record));
    QCOMPARE(StyleHolderAccess::holder()->drawingState().style.Fontsize, 40);
}

void TestAttrabuteProfileWidget::resetWithoutBuiltinDoesNothing()
{
    // A user profile has no built-in file to go back to.
    writeUserProfile("mine.ini", 1, "Mine", "2024-01-01 00:00:02");
    makePanel();
    m_panel->loadProfiles();
    ProfileItemData *record = m_panel->currentProfile();
    record->styles.front()->Fontsize = 99;
    // Reset returns false and keeps both the edited value and the file.
    QVERIFY(!m_panel->resetProfileToBuiltin(record));
    QCOMPARE(record->styles.front()->Fontsize, 99);
    QVERIFY(QFileInfo::exists(record->FilePath));
}

void TestAttrabuteProfileWidget::layoutGeometry()
{
    writeUserProfile("a.ini", 1, "A", "2024-01-01 00:00:02");
    writeUserProfile("b.ini", 2, "B", "2024-01-01 00:00:01");
    makePanel();
    m_panel->loadProfiles();
    // 260 x 400 less one pixel on each side and six at top and bottom gives 258 x 388.
    QCOMPARE(m_panel->tableList()->geometry(), QRect(1, 6, 258, 388));
    // 72-pixel rows plus a 6-pixel gap give the 78-pixel step seen between rows 0 and 1.
    QCOMPARE(m_panel->tableList()->m_itemHeight, 78);
    // Ten rows exist with only two profiles; the rows with no profile are hidden.
    QCOMPARE(m_panel->rows().size(), 10);
    const QList<ProfileItemWidget *> rows = m_panel->rows();
    // x 6 and width 246 leave six pixels on each side of the 258-pixel list.
    QCOMPARE(rows.at(0)->geometry(), QRect(6, 0, 246, 72));
    QCOMPARE(rows.at(1)->geometry(), QRect(6, 78, 246, 72));
    QVERIFY(rows.at(2)->isHidden());
}

// Creates the application object, runs the slots, and the .moc include supplies the meta-object
// code for a Q_OBJECT class defined in this .cpp.
QTEST_MAIN(TestAttrabuteProfileWidget)
#include "tst_attrabuteprofilewidget.moc"
