/*
 * Qt Test suite that drives the subtitle attribute panel against a real timeline and real profile
 * files in temporary folders. initTestCase points HOME and the application folder at two temporary
 * directories and writes one builtin profile with font size 40. Each test then gets a fresh
 * window, timeline and panel from init, which cleanup deletes. Tests add subtitle or video items
 * through the timeline's engine track lists, select them with setCurrentItem, and check the edits,
 * the engine item and the saved ini values. Modal message boxes raised by failed saves are
 * answered by a ModalResponder, and their texts are checked.
 */
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibAssConvert.h"
#include "engine/CSubTitleItem.h"
#include "engine/VACoderINFO.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "style/AttrabuteProfileWidget.h"
#include "style/AttrabuteStyleWidget.h"
#include "style/AttrabuteWidget.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/ProfileItemWidget.h"
#include "style/StyleHolderAccess.h"
#include "timeline/CTrackItem.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackItem_Subtitle.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"
#include "StyleTestFiles.h"
#include "TestMainWindowServices.h"

#include "TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <cerrno>
#include <cstring>

using StyleTestFiles::readIni;
using StyleTestFiles::writeProfile;
using VESDKManager::CSubTitleItem;

// Test object whose private slots QtTest runs in declaration order, with init and cleanup around
// each one; the two temporary directories live for the whole run, the pointers only for one test.
class TestAttrabuteWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void subtitleSelectionFillsTheEdits();
    void otherSelectionsClearAndDisableTheEdits();
    void typingWritesThroughToTheItem();
    void typingForAnItemThatWentChangesNothing();
    void selectingAnotherItemSavesTheEdit();
    void unsavedEditSurvivesReopeningTheEditor();
    void editingSavesOnExitAndKeepsTheProfileCurrent();
    void failedSaveOnExitIsShown();
    void saveOnExitOnAFullDiskSaysWhy();
    void resetRestoresTheBuiltinLook();
    void loadStyleProfileReusesOrImports();
    void translationLabel();

private:
    CTrackItem *addSubtitle(const QString &text, qint64 start, qint64 end);
    CTrackItem *addMedia();
    CSubTitleItem *engineSubtitle(CTrackItem *item) const;
    // Loads the panel's profile list and checks that a current profile exists; a failing QVERIFY
    // here returns only from this helper, so the calling test goes on.
    void loadPanelProfiles();
    // Opens the editor on the current profile with its row's edit button and
    // sets its font size; null when the editor did not open.
    ProfileItemData *editCurrentProfile(int fontSize);

    // Stands in as HOME, so QDir::homePath() and the user's Documents folder resolve inside it for
    // the whole run.
    QTemporaryDir m_home;
    // Application folder whose profile subfolder holds builtin.ini; it is assigned to
    // g_AppDirPath.
    QTemporaryDir m_app;
    // Created in init and deleted in cleanup; its window is the parent of the timeline and the
    // panel.
    TestMainWindowServices *m_services = nullptr;
    TimeLineWidget *m_timeline = nullptr;
    AttrabuteWidget *m_panel = nullptr;
};

void TestAttrabuteWidget::initTestCase()
{
    // The profile list works in the user's profile folder: never the real one.
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    StyleTestFiles::prepareApplication();
    QVERIFY(m_app.isValid());
    QVERIFY(QDir().mkpath(m_app.path() + "/profile"));
    g_AppDirPath = m_app.path();
    // Builtin profile with ID 1 and font size 40; loadStyleProfileReusesOrImports expects ID 1,
    // and resetRestoresTheBuiltinLook expects a reset to give back 40.
    writeProfile(m_app.path() + "/profile/builtin.ini", 1, "Builtin", "2024-01-01 00:00:02",
                 false, {{"S/Fontsize", "40"}});
}

void TestAttrabuteWidget::init()
{
    // Removes whatever an earlier test wrote under the temporary home's Documents folder.
    QDir(QDir::homePath() + "/Documents").removeRecursively();
    // Drops the stored current-profile choice, so the previous test's selection does not carry
    // over.
    QSettings("Velmorin", "Halcrest").remove("CurrentProfile");
    m_services = new TestMainWindowServices;
    // The timeline is built and registered with the services before the panel is created.
    m_timeline = new TimeLineWidget(&m_services->window);
    m_services->timeLineWidget = m_timeline;
    m_timeline->setGeometry(0, 420, 1000, 204);
    m_timeline->loadSkin();
    m_timeline->retranslateUi();
    m_timeline->resetLayout();
    m_panel = new AttrabuteWidget(&m_services->window);
    m_services->attributePanel = m_panel;
    m_panel->setGeometry(0, 0, 284, 400);
    m_panel->Layout();
    m_panel->initUI();
    m_panel->retranslateUi();
    // Showing the window is what lets the isVisible() checks on the panel's children return true,
    // since a Qt widget counts as visible only when its ancestors are shown.
    m_services->window.show();
}

void TestAttrabuteWidget::cleanup()
{
    // The panel and timeline are deleted before the services, because the services' window is
    // their parent and would otherwise delete them, leaving these pointers dangling.
    delete m_panel;
    m_panel = nullptr;
    delete m_timeline;
    m_timeline = nullptr;
    delete m_services;
    m_services = nullptr;
    // Passes null to StyleHolderAccess after the panel is gone, so what this test handed it does
    // not reach the next test.
    StyleHolderAccess::handOver(nullptr);
}

CTrackItem *TestAttrabuteWidget::addSubtitle(const QString &text, qint64 start, qint64 end)
{
    // Relies on init having created the track line with ID 10001.
    TrackLine *line = m_timeline->GetTrackLine4ID(10001);
    VESDKManager::CItemBaseInterface *item =
        line->SDKTracklist->AddSubTitleItem(text.toStdString(), start, end);
    CTrackItem *widget = line->createTrackItem(item);
    line->addTrackItem(widget);
    return widget;
}

CTrackItem *TestAttrabuteWidget::addMedia()
{
    TrackLine *line = m_timeline->GetTrackLine4Type(1);
    // Reuses a line of type 1 when one exists, otherwise adds one.
    if (!line)
        line = m_timeline->addTrackLine(1);
    // The stream info is filled in by hand: a 320×240 video stream with duration 2000000.
    MyUtilsDecoder::VACoderINFO info;
    info.Duration = 2000000;
    info.bVideoStream = 1;
    info.Width = 320;
    info.Height = 240;
    VESDKManager::CItemBaseInterface *item =
        line->SDKTracklist->AddVideoItem("/nonexistent/clip.mp4", &info, 0);
    CTrackItem *widget = line->createTrackItem(item);
    line->addTrackItem(widget);
    return widget;
}

CSubTitleItem *TestAttrabuteWidget::engineSubtitle(CTrackItem *item) const
{
    // The static_cast holds only for items made by addSubtitle.
    return static_cast<CSubTitleItem *>(item->sdkItem);
}

void TestAttrabuteWidget::loadPanelProfiles()
{
    m_panel->profileWidget()->loadProfiles();
    QVERIFY(m_panel->currentStyleProfile());
}

ProfileItemData *TestAttrabuteWidget::editCurrentProfile(int fontSize)
{
    // Returns null when the current profile has no row in the list or when the edit button did not
    // bring up the style editor; callers QVERIFY the result.
    m_panel->profileWidget()->loadProfiles();
    ProfileItemData *profile = m_panel->currentStyleProfile();
    ProfileItemWidget *row = m_panel->profileWidget()->findItemByData(profile);
    if (!row)
        return nullptr;
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    if (!m_panel->styleWidget()->isVisible())
        return nullptr;
    // Changing the spin box is the edit itself; the tests then expect the profile to be marked
    // modified.
    m_panel->styleWidget()->fontSizeSpinBox->setValue(fontSize);
    return profile;
}

void TestAttrabuteWidget::layout_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("editHeight");
    // The edit height is 34 in a normal window and 46 when maximized.
    QTest::newRow("normal window") << false << 34;
    QTest::newRow("maximised window") << true << 46;
}

void TestAttrabuteWidget::layout()
{
    QFETCH(bool, maximized);
    QFETCH(int, editHeight);
    // Only the maximized flag changes between rows; the panel is laid out again at 284×400.
    m_services->maximized = maximized;
    m_panel->setGeometry(0, 0, 284, 400);
    m_panel->Layout();
    const int h = editHeight;
    // The layout stacks upward from the bottom with 12 px margins and a width of 284 − 24 = 260;
    // for h = 34, the translation edit starts at y = 400 − 12 − 34 = 354.
    QCOMPARE(m_panel->translateEdit()->geometry(), QRect(12, 400 - 12 - h, 260, h));
    QCOMPARE(m_panel->translateLabel()->geometry(), QRect(12, 400 - 12 - h - 20, 260, 20));
    // For h = 34, the text edit sits at y = 400 − 12 − 68 − 20 = 300, directly above the 20 px
    // label at 334.
    QCOMPARE(m_panel->textEdit()->geometry(), QRect(12, 400 - 12 - 2 * h - 20, 260, h));
    // Space left above the edits after a further 24 px gap: 276 for h = 34 and 252 for h = 46.
    const int contentHeight = 400 - 12 - 2 * h - 20 - 24;
    QCOMPARE(m_panel->contentWidget()->geometry(), QRect(12, 12, 260, contentHeight));
    QCOMPARE(m_panel->profileWidget()->geometry(), QRect(0, 0, 260, contentHeight));
    QCOMPARE(m_panel->styleWidget()->geometry(), QRect(0, 0, 260, contentHeight));
    // The editor inside was laid out for that size.
    QCOMPARE(m_panel->styleWidget()->scrollArea->geometry(),
             QRect(1, 38, 258, contentHeight - 38));
}

void TestAttrabuteWidget::subtitleSelectionFillsTheEdits()
{
    // With nothing selected, both edits start disabled.
    QVERIFY(!m_panel->textEdit()->isEnabled());
    QVERIFY(!m_panel->translateEdit()->isEnabled());
    CTrackItem *item = addSubtitle("A <i>word</i> here", 0, 1000000);
    engineSubtitle(item)->transtate_text = "Ein <i>Wort</i>";
    m_panel->setCurrentItem(item, m_timeline->GetTrackLine4ID(10001));
    QCOMPARE(m_panel->currentItem(), item);
    // Markup such as <i> is shown as literal text, not rendered.
    QCOMPARE(m_panel->textEdit()->toPlainText(), QString("A <i>word</i> here"));
    QCOMPARE(m_panel->translateEdit()->toPlainText(), QString("Ein <i>Wort</i>"));
    QVERIFY(m_panel->textEdit()->isEnabled());
    QVERIFY(m_panel->translateEdit()->isEnabled());
    QCOMPARE(engineSubtitle(item)->text, std::string("A <i>word</i> here"));
    // Merely selecting an item must push no records.
    QVERIFY(m_services->pushedRecords.isEmpty());
}

void TestAttrabuteWidget::otherSelectionsClearAndDisableTheEdits()
{
    CTrackItem *subtitle = addSubtitle("Words", 0, 1000000);
    engineSubtitle(subtitle)->transtate_text = "Worte";
    CTrackItem *media = addMedia();
    // Each pass selects the subtitle first, so clearing is checked from filled edits, once for a
    // video item and once for no item.
    for (CTrackItem *other : {media, static_cast<CTrackItem *>(nullptr)}) {
        m_panel->setCurrentItem(subtitle, nullptr);
        m_panel->setCurrentItem(other, nullptr);
        QVERIFY(m_panel->textEdit()->toPlainText().isEmpty());
        QVERIFY(m_panel->translateEdit()->toPlainText().isEmpty());
        QVERIFY(!m_panel->textEdit()->isEnabled());
        QVERIFY(!m_panel->translateEdit()->isEnabled());
        // Typing into the edit anyway changes no item.
        m_panel->textEdit()->setPlainText("Typed");
        QCOMPARE(engineSubtitle(subtitle)->text, std::string("Words"));
    }
}

void TestAttrabuteWidget::typingWritesThroughToTheItem()
{
    CTrackItem *item = addSubtitle("Hello", 0, 1000000);
    m_panel->setCurrentItem(item, m_timeline->GetTrackLine4ID(10001));
    // Typing changes the item directly without adding to the undo stack, so the count is compared
    // before and after.
    const int undoCount = m_services->stack.count();
    m_panel->textEdit()->setFocus();
    m_panel->textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(m_panel->textEdit(), "!");
    QCOMPARE(engineSubtitle(item)->text, std::string("Hello!"));
    // Both the engine item and the timeline widget's cached text must follow the typing.
    QCOMPARE(static_cast<TrackItem_Subtitle *>(item)->subtitleText, QString("Hello!"));
    QCOMPARE(m_services->stack.count(), undoCount);
    QVERIFY(m_services->pushedRecords.isEmpty());

    // Chinese comes through the input method, as committed text.
    QInputMethodEvent commit;
    // An input-method commit stands for text that arrives without key events.
    commit.setCommitString(" \u4f60\u597d");
    QApplication::sendEvent(m_panel->textEdit(), &commit);
    QCOMPARE(QString::fromStdString(engineSubtitle(item)->text), QString("Hello! \u4f60\u597d"));
    // Re-sending the selection keeps what was typed and where the cursor is.
    const int cursor = m_panel->textEdit()->textCursor().position();
    // Selecting the same item again must not reload the edit, or the cursor would move.
    m_panel->setCurrentItem(item, m_timeline->GetTrackLine4ID(10001));
    QCOMPARE(m_panel->textEdit()->textCursor().position(), cursor);

    // The translation is shown only.
    m_panel->translateEdit()->setPlainText("Other");
    // Text put into the translation edit is not written to the item's transtate_text.
    QVERIFY(engineSubtitle(item)->transtate_text.empty());
}

void TestAttrabuteWidget::typingForAnItemThatWentChangesNothing()
{
    CTrackItem *item = addSubtitle("Hello", 0, 1000000);
    m_panel->setCurrentItem(item, m_timeline->GetTrackLine4ID(10001));
    // Empties the line while the panel still points at one of its items.
    m_timeline->GetTrackLine4ID(10001)->removeAllTrackItems();
    // A cleared row deletes its widgets a slice at a time.
    QTRY_VERIFY(!m_panel->currentItem());
    m_panel->textEdit()->setPlainText("Typed after the item went");
    QVERIFY(!m_panel->currentItem());
}

// Edit, select another item, open the editor again and leave it: the file
// holds the edit, whichever way the editor was left.
void TestAttrabuteWidget::selectingAnotherItemSavesTheEdit()
{
    CTrackItem *first = addSubtitle("One", 0, 1000000);
    CTrackItem *second = addSubtitle("Two", 2000000, 3000000);
    m_panel->setCurrentItem(first, nullptr);
    ProfileItemData *profile = editCurrentProfile(33);
    QVERIFY(profile);
    ProfileItemWidget *row = m_panel->profileWidget()->findItemByData(profile);
    // While the style editor is open, the profile list is hidden.
    QVERIFY(!m_panel->profileWidget()->isVisible());
    QVERIFY(profile->modified);

    // Selecting the same item again leaves the editor open and writes nothing, so the file still
    // holds 40.
    m_panel->setCurrentItem(first, nullptr); // the same item again: the editor stays
    QVERIFY(m_panel->styleWidget()->isVisible());
    QCOMPARE(readIni(profile->FilePath, "S/Fontsize"), QString("40"));
    // Selecting a different item closes the editor and saves: the file then holds 33 and the
    // modified flag is cleared.
    m_panel->setCurrentItem(second, nullptr);
    QVERIFY(!m_panel->styleWidget()->isVisible());
    QVERIFY(m_panel->profileWidget()->isVisible());
    QCOMPARE(readIni(profile->FilePath, "S/Fontsize"), QString("33"));
    QVERIFY(!profile->modified);
    QCOMPARE(row->dateLabel()->text(), "Modify Date: " + profile->CreateDate);
    QCOMPARE(m_panel->currentStyleProfile(), profile);

    // Reopening shows the saved 33; leaving through the exit button writes it again, and a fresh
    // read through readProfileIni confirms it.
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    QCOMPARE(m_panel->styleWidget()->fontSizeSpinBox->value(), 33);
    QTest::mouseClick(m_panel->styleWidget()->exitEditButton, Qt::LeftButton);
    QCOMPARE(readIni(profile->FilePath, "S/Fontsize"), QString("33"));
    ProfileItemData reread;
    QVERIFY(readProfileIni(&reread, profile->FilePath));
    QCOMPARE(reread.styles.front()->Fontsize, 33);
}

// An edit whose save failed stays marked through the next opening of the
// editor, and is saved once the file can be written.
void TestAttrabuteWidget::unsavedEditSurvivesReopeningTheEditor()
{
    CTrackItem *first = addSubtitle("One", 0, 1000000);
    CTrackItem *second = addSubtitle("Two", 2000000, 3000000);
    m_panel->setCurrentItem(first, nullptr);
    ProfileItemData *profile = editCurrentProfile(35);
    QVERIFY(profile);
    ProfileItemWidget *row = m_panel->profileWidget()->findItemByData(profile);

    // Its folder turned into a file: the profile cannot be saved.
    const QString folder = QFileInfo(profile->FilePath).absolutePath();
    const QString moved = folder + ".away";
    // Moves the real folder aside and puts an empty file at its path, so writes under it fail
    // until the folder is moved back.
    QVERIFY(QDir().rename(folder, moved));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MyQtCustom::ModalResponder responder;
    // One dialog is expected, and its OK button is clicked.
    responder.answerNext(MyQtCustom::ModalResponder::clickButtonWithText("OK"));
    m_panel->setCurrentItem(second, nullptr);
    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().join(' ').contains("could not be saved"));
    // After the failed save the edit stays marked modified.
    QVERIFY(profile->modified);

    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    // Opening the editor again must not clear the mark.
    QVERIFY(profile->modified);
    QVERIFY(QFile::remove(folder));
    // The folder is restored before exiting, so this save succeeds and writes 35.
    QVERIFY(QDir().rename(moved, folder));
    QTest::mouseClick(m_panel->styleWidget()->exitEditButton, Qt::LeftButton);
    QCOMPARE(readIni(profile->FilePath, "S/Fontsize"), QString("35"));
    QVERIFY(!profile->modified);
}

void TestAttrabuteWidget::editingSavesOnExitAndKeepsTheProfileCurrent()
{
    loadPanelProfiles();
    ProfileItemData *profile = m_panel->currentStyleProfile();
    const QString dateBefore = profile->CreateDate;
    ProfileItemWidget *row = m_panel->profileWidget()->findItemByData(profile);
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    QCOMPARE(m_panel->styleWidget()->profileData(), profile);
    m_panel->styleWidget()->fontSizeSpinBox->setValue(33);
    // The style holder's drawing state follows the spin box at once, before anything is saved.
    QCOMPARE(StyleHolderAccess::holder()->drawingState().style.Fontsize, 33);

    QTest::mouseClick(m_panel->styleWidget()->exitEditButton, Qt::LeftButton);
    QVERIFY(m_panel->profileWidget()->isVisible());
    QVERIFY(!m_panel->styleWidget()->isVisible());
    QCOMPARE(readIni(profile->FilePath, "S/Fontsize"), QString("33"));
    // Saving changes CreateDate, rewrites the fingerprint under Main/MD5, and stores a 160×80
    // icon; the row's date label shows the new date.
    QVERIFY(profile->CreateDate != dateBefore);
    QCOMPARE(readIni(profile->FilePath, "Main/MD5"), profileFingerprint(*profile));
    QVERIFY(decodeProfileImage(profile->IconData).size() == QSize(160, 80));
    QCOMPARE(row->dateLabel()->text(), "Modify Date: " + profile->CreateDate);
    // The project saved now still gets this profile.
    QCOMPARE(m_panel->currentStyleProfile(), profile);
}

void TestAttrabuteWidget::failedSaveOnExitIsShown()
{
    loadPanelProfiles();
    ProfileItemData *profile = m_panel->currentStyleProfile();
    ProfileItemWidget *row = m_panel->profileWidget()->findItemByData(profile);
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    m_panel->styleWidget()->fontSizeSpinBox->setValue(31);
    // Its folder turned into a file: the profile cannot be saved.
    const QString folder = QFileInfo(profile->FilePath).absolutePath();
    // Here the folder is deleted outright instead of moved, and a plain file takes its path.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    MyQtCustom::ModalResponder responder;
    responder.answerNext(MyQtCustom::ModalResponder::clickButtonWithText("OK"));
    // Calls the close slot directly instead of clicking the exit button.
    m_panel->styleWidgetClose_slots();
    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().join(' ').contains("could not be saved"));
    QVERIFY(m_panel->profileWidget()->isVisible());
    // Removes the blocking file once the check is done.
    QFile::remove(folder);
}

// The editor's exit button on a full disk: the message names the file and
// the system's reason, and the profile keeps its file and its edit.
void TestAttrabuteWidget::saveOnExitOnAFullDiskSaysWhy()
{
    // Unlike the other tests, this one does not call loadPanelProfiles first; editCurrentProfile
    // loads the profiles itself.
    ProfileItemData *profile = editCurrentProfile(29);
    QVERIFY(profile);
    const QString file = profile->FilePath;
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file's bytes before the attempt, to show later that the failed save left them untouched.
    const QByteArray before = saved.readAll();
    saved.close();

    MyQtCustom::ModalResponder responder;
    responder.answerNext(MyQtCustom::ModalResponder::clickButtonWithText("OK"));
    {
        // The limit applies only inside this block, so the file can be read again afterwards.
        const TestSupport::FileSizeLimit full(0);
        QVERIFY(full.isActive());
        QTest::mouseClick(m_panel->styleWidget()->exitEditButton, Qt::LeftButton);
    }
    QVERIFY(responder.allAnswered());
    const QString told = responder.seenTexts().join(' ');
    // The message must name the file and contain the system text for EFBIG; QVERIFY2 prints the
    // whole message on failure.
    QVERIFY2(told.contains("could not be saved") && told.contains(file) &&
                 told.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(told));
    QVERIFY(m_panel->profileWidget()->isVisible());
    // The edit stays marked modified, and the file keeps its earlier content.
    QVERIFY(profile->modified);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), before);
}

void TestAttrabuteWidget::resetRestoresTheBuiltinLook()
{
    loadPanelProfiles();
    ProfileItemData *profile = m_panel->currentStyleProfile();
    ProfileItemWidget *row = m_panel->profileWidget()->findItemByData(profile);
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    AttrabuteStyleWidget *editor = m_panel->styleWidget();
    // The reset button is shown for this profile.
    QVERIFY(!editor->resetButton->isHidden());
    editor->fontSizeSpinBox->setValue(70);
    QTest::mouseClick(m_panel->styleWidget()->exitEditButton, Qt::LeftButton);
    // Saves 70 first, so the reset below has a changed value to undo.
    QCOMPARE(readIni(profile->FilePath, "S/Fontsize"), QString("70"));

    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    QTest::mouseClick(editor->resetButton, Qt::LeftButton);
    // Reset brings back the builtin 40 in the data, the spin box, the file and the drawing state.
    QCOMPARE(profile->styles.front()->Fontsize, 40);
    QCOMPARE(editor->fontSizeSpinBox->value(), 40);
    QCOMPARE(readIni(profile->FilePath, "S/Fontsize"), QString("40"));
    QVERIFY(profile->modified);
    QCOMPARE(StyleHolderAccess::holder()->drawingState().style.Fontsize, 40);
}

void TestAttrabuteWidget::loadStyleProfileReusesOrImports()
{
    loadPanelProfiles();
    QTemporaryDir project;
    const QString same = project.filePath("same.sttype");
    writeProfile(same, 8, "Project", "2020-01-01 00:00:00", true, {{"S/Fontsize", "40"}});
    // A project profile whose values match an existing one (font size 40) is reused: the list
    // keeps one entry and the current profile stays ID 1, whatever ID 8 the file carries.
    m_panel->loadStyleProfile(same, true);
    QCOMPARE(m_panel->profileWidget()->profiles().size(), 1);
    QCOMPARE(m_panel->currentStyleProfile()->ID, 1);

    const QString other = project.filePath("project.sttype");
    writeProfile(other, 8, "Project", "2020-01-01 00:00:00", true, {{"S/Fontsize", "41"}});
    // A profile with different values (41) is imported: it gets ID 2, is stored as project.ini
    // after the .sttype name, becomes current, and is held by the style holder.
    m_panel->loadStyleProfile(other, true);
    QCOMPARE(m_panel->profileWidget()->profiles().size(), 2);
    ProfileItemData *current = m_panel->currentStyleProfile();
    QCOMPARE(current->ID, 2);
    QCOMPARE(QFileInfo(current->FilePath).fileName(), QString("project.ini"));
    QVERIFY(StyleHolderAccess::isHeldProfile(current));
}

void TestAttrabuteWidget::translationLabel()
{
    QCOMPARE(m_panel->translateLabel()->text(), QString("Translate:"));
    // The translation label is also expected to carry a 10 px font size in its style sheet.
    QVERIFY(m_panel->translateLabel()->styleSheet().contains("font-size:10px"));
}

// Creates the application object and runs every private slot above; the generated moc file must be
// included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAttrabuteWidget)
#include "tst_attrabutewidget.moc"
