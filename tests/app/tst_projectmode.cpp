/*
 * Drives the application's main window through project mode, with QtTest, as a user would:
 * starting, opening, editing, saving and closing projects, and checking what reaches the panels,
 * the undo stack and the files on disk. Each test gets a fresh MainWidget from init, and cleanup
 * empties every timeline row before deleting it. The private helpers build subtitles through the
 * undo stack, save and reopen projects, edit the saved track-list JSON between runs and read it
 * back. Modal dialogs are answered by ModalResponder, queued before the call that raises them, and
 * each test then checks that every queued answer was used. Files live under a temporary folder
 * kept for the whole run, except the projects and the user's style profiles, which the program
 * places itself.
 */
#include "app/FirstShowWidget.h"
#include "app/MainWidget.h"
#include "app/ProjectItemWidget.h"
#include "app/TopWidget.h"
#include "app/project/ProjectConfig.h"
#include "app/project/RecentProjectItem.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CRenderInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/CVideoItemInterface.h"
#include "engine/SDKUtils.h"
#include "style/AttrabuteProfileWidget.h"
#include "style/AttrabuteStyleWidget.h"
#include "style/AttrabuteWidget.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/ProfileItemWidget.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/PlayWidget.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyTableListWidget.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

#include "TestSupport.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/timeline/TimelineTestSupport.h"

using MyQtCustom::ModalResponder;
using TimelineTest::sendMouse;
using VESDKManager::CItemlistInterface;
using VESDKManager::CMediaManagerInterface;

// Test object whose private slots QtTest runs in declaration order, with init before and cleanup
// after each test; each row of a _data slot is one more such run.
class ProjectModeTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test and before the first init, so the names and the application
    // folder it sets are in place for every window.
    void initTestCase();
    // Runs before each test and each data row; it only opens a fresh window.
    void init();
    // Runs after each test, including a failed one, so the next test starts from empty rows and no
    // window.
    void cleanup();
    void newProjectEntersTheProjectMode();
    void closingAnEmptyUntitledProjectRemovesIt();
    void closingSavesTheProject();
    void failedSaveOnCloseAsks_data();
    void failedSaveOnCloseAsks();
    void closingAnywayOnAFullDisk_data();
    void closingAnywayOnAFullDisk();
    void unreadableProjectKeepsTheStartPage();
    void openingFromTheStartPage();
    void reopenFromTheLibrary_data();
    void reopenFromTheLibrary();
    void openingReplacesTheOpenProject();
    void selectionReachesThePanels();
    void droppedSubtitleFileFillsTheRow_data();
    void droppedSubtitleFileFillsTheRow();
    void toolBarTranslateMenuRunsTheTranslation();
    void translationShowsInTheSidePanelAtOnce();
    void resizedWindowLaysOutItsPanels();
    void resizingKeepsTheNumberOfMenuEntries();
    void missingMediaIsNamedOnOpen_data();
    void missingMediaIsNamedOnOpen();
    void undoOfATrimKeepsTheWordsTypedSince();
    void undoAfterAnImportBringsNoOldItemBack();
    void styleEditReachesTheProjectAndTheProfile();
    void closingAnEmptyProjectKeepsTheStyleEdit();
    void savingWhileTheRowLoadsKeepsEveryItem_data();
    void savingWhileTheRowLoadsKeepsEveryItem();
    void openingKeepsWhatNoRowTakes();
    void oversizedPictureStaysOutOfThePreview_data();
    void oversizedPictureStaysOutOfThePreview();
    void trackIdBeyondAnIntIsKept_data();
    void trackIdBeyondAnIntIsKept();
    void closingWhileASaveIsWrittenKeepsEveryEdit();
    void tenSavedSubtitlesOpenAtOnceElevenThroughTheLoader_data();
    void tenSavedSubtitlesOpenAtOnceElevenThroughTheLoader();
    void undoOfADeleteKeepsTheOrderOfEqualStarts();
    void undoOfATrimKeepsTheOrderOfEqualStarts();
    void previewLengthFollowsAnImportPastTheMedia();
    void previewLengthOfAReopenedProject_data();
    void previewLengthOfAReopenedProject();

private:
    // Emits the start page's own request signal with `choice`; the tests pass "NULL" to start an
    // untitled project and a description file's path to open a saved one.
    void chooseOnStartPage(const QString &choice);
    // The timeline row whose list id is TimeLineWidget::kSubtitleListId.
    TrackLine *subtitleRow() const;
    // The widget of the row's subtitle at `index` in the engine's order,
    // made for it when it has none yet.
    CTrackItem *subtitleWidget(int index) const;
    // Adds subtitles "<prefix> i" two seconds apart, from `first` (µs) on,
    // through the undo stack.
    void addSubtitles(const QString &prefix, int count, qint64 first = 0);
    // One "text start..end" string per engine item on the subtitle row, in the engine's order, for
    // whole-list comparisons.
    QStringList shownSubtitles() const;
    // Makes a saved project of subtitles through the window and closes it.
    QString makeSavedProject(const QString &prefix, int count, qint64 first = 0);
    // Replaces the current window with a new one that is shown and exposed.
    void newWindow();
    // Opens the style editor on the current profile and sets its font size.
    ProfileItemData *editCurrentStyle(int fontSize);
    // The font size of the first style saved in a profile file, or -1 when the file cannot be read
    // or holds no style.
    static int savedFontSize(const QString &profileFile);
    // The "Item" texts project.tlconf holds for a list id.
    static QStringList savedItems(const QString &tracksFile, int listId);
    // Opens a saved project whose track-list file `edit` has changed, and
    // answers the one message it should bring; returns what that said.
    // Menu > Save, then the wait until the project's files are written.
    void saveProject();
    QString openEditedProject(const QString &description,
                              const std::function<void(QJsonArray &)> &edit);
    // A clip of four seconds, made in a folder of its own under `name`.
    QString makeClip(const QString &name);
    // Imports `clip` through the window; `offerAnswer` answers the offer of
    // subtitles that follows.
    void importClip(const QString &clip, const QString &offerAnswer);
    // The text of the player's duration label, as "hh:mm:ss".
    QString shownLength() const;

    // The window under test; owned here, deleted by newWindow and cleanup, and null between tests.
    MainWidget *m_window = nullptr;
    // Scratch folder for files the tests write themselves; QTemporaryDir removes it with its
    // contents when the test object goes.
    QTemporaryDir m_scratch;
};

void ProjectModeTest::initTestCase()
{
    // Sets the names that the profile folder path in editCurrentStyle is built from
    // ("Documents/Velmorin/Halcrest").
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    // Points the program's global application folder at the test binary's folder;
    // translationShowsInTheSidePanelAtOnce swaps it for a while and puts this value back.
    g_AppDirPath = QCoreApplication::applicationDirPath();
    // Every test that writes into m_scratch depends on the folder having been created.
    QVERIFY(m_scratch.isValid());
}

void ProjectModeTest::init()
{
    // A window from an earlier test, if cleanup did not run, is deleted by newWindow before the
    // new one is made.
    newWindow();
}

void ProjectModeTest::newWindow()
{
    // Deleting null is a no-op, so the first call and the calls after cleanup are the same.
    delete m_window;
    m_window = new MainWidget;
    m_window->show();
    // Tests click, resize and send events to the window at once, so it must be on screen first; a
    // timeout fails the test here.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void ProjectModeTest::cleanup()
{
    // The rows' engine lists outlive the window; they start the next test empty.
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    // Deleting the window after the rows are emptied; the pointer is cleared so a later newWindow
    // does not delete it twice.
    delete m_window;
    m_window = nullptr;
}

TrackLine *ProjectModeTest::subtitleRow() const
{
    // Looks the row up on each call, so the helpers always use the current window's row after
    // newWindow.
    return m_window->timeline()->GetTrackLine4ID(TimeLineWidget::kSubtitleListId);
}

CTrackItem *ProjectModeTest::subtitleWidget(int index) const
{
    // The engine's items for the row; the index below is into this list, not into the row's
    // widgets.
    const std::vector<VESDKManager::CItemBaseInterface *> &items = subtitleRow()->items();
    // Out-of-range indexes, negative ones included, give null, which the callers check with
    // QVERIFY before use.
    if (index < 0 || size_t(index) >= items.size())
        return nullptr;
    // Asks the row for the widget that shows the engine item at that position.
    return subtitleRow()->getTrackItem4SDKItem(items.at(size_t(index)));
}

void ProjectModeTest::addSubtitles(const QString &prefix, int count, qint64 first)
{
    // Each record becomes one undo command, so `count` subtitles add `count` entries to the undo
    // stack; with first = 10000000 and i = 2 the subtitle is "<prefix> 2" at 14000000..15500000.
    for (int i = 0; i < count; ++i) {
        // JsonRecord collects the fields that pushUndoCommand receives as printed JSON text.
        JsonRecord record;
        record.add("TYPE", "input_media_subtitle");
        record.add("DefaultText", prefix + " " + QString::number(i));
        // Every subtitle lasts 1.5 s, leaving a 0.5 s gap before the next start.
        record.add("Duration", qint64(1500000));
        record.add("TrackLine", TimeLineWidget::kSubtitleListId);
        record.add("TimeLineStartPos", first + qint64(i) * 2000000);
        // Going through the window's undo command, not the engine list, is what lets the tests
        // undo and redo these adds.
        m_window->pushUndoCommand(record.print());
    }
}

QStringList ProjectModeTest::shownSubtitles() const
{
    QStringList texts;
    // Walks the engine's item list, so the strings follow the engine's order, which the
    // equal-start tests rely on.
    for (VESDKManager::CItemBaseInterface *item : *subtitleRow()->SDKTracklist->getItemList()) {
        // An item that is not a subtitle still yields a line, with "?" for its text, so it shows
        // up in a failed comparison.
        const auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(item);
        texts << QString("%1 %2..%3")
                     .arg(subtitle ? QString::fromStdString(subtitle->text) : "?")
                     .arg(item->TimeLineStartPos)
                     .arg(item->TimeLineEndPos);
    }
    // When the row shows a different number of widgets than the engine holds, an extra line says
    // so, which makes the comparison fail with that count in the message.
    if (subtitleRow()->itemCount() != texts.size())
        texts << QString("%1 items on the row").arg(subtitleRow()->itemCount());
    return texts;
}

QString ProjectModeTest::makeSavedProject(const QString &prefix, int count, qint64 first)
{
    // A new untitled project, filled with the subtitles below.
    chooseOnStartPage("NULL");
    addSubtitles(prefix, count, first);
    // Taken before the close, which is where the project's files get written.
    const QString description = m_window->project()->descriptionFile();
    // A refused close gives an empty path; callers check the file exists or compare paths.
    if (!m_window->closeWindow())
        return QString();
    return description;
}

void ProjectModeTest::chooseOnStartPage(const QString &choice)
{
    // QVERIFY inside a helper only returns from the helper, so a test whose window has no start
    // page records the failure here and goes on.
    QVERIFY(m_window->startPage());
    emit m_window->startPage()->openproject(choice);
}

void ProjectModeTest::newProjectEntersTheProjectMode()
{
    // A real click on the page's New button, rather than the signal chooseOnStartPage emits.
    MyQtCustom::ModalResponder::click(m_window->startPage()->newButton());
    QVERIFY(m_window->isProjectMode());
    QVERIFY(!m_window->startPage());
    QVERIFY(!m_window->toolsWidget());
    QVERIFY(m_window->isMaximizedWindow());
    // Maximised means the whole available area of the window's screen, not the screen's full size.
    QCOMPARE(m_window->size(), m_window->screen()->availableGeometry().size());
    QVERIFY(m_window->timelineArea()->isVisible());
    QVERIFY(m_window->player()->isVisible());
    QVERIFY(m_window->timeline()->isVisible());
    QCOMPARE(m_window->undoStack()->count(), 0);
    // After the relayout the maximised window keeps 480 pixels for the side panel.
    const int w = m_window->width();
    // Three 12-pixel gaps: left of the player, between player and side panel, and right of the
    // panel; QTRY waits for the relayout.
    QTRY_COMPARE(m_window->player()->width(), w - 3 * 12 - 480);
    QCOMPARE(m_window->sidePanel()->geometry(),
             QRect(w - 12 - 480, 45, 480, m_window->player()->height()));
    QVERIFY(m_window->sidePanel()->isVisible());
    const QString folder = m_window->projectFolder();
    // A new project's folder is created straight under ProjectConfig::projectsRoot().
    QCOMPARE(QFileInfo(folder).absolutePath(), ProjectConfig::projectsRoot());
    // Each project folder holds a "project" subfolder, which also receives the track-list file.
    QVERIFY(QFileInfo(folder + "/project").isDir());
    QCOMPARE(m_window->project()->projectFolder(), folder);
}

void ProjectModeTest::closingAnEmptyUntitledProjectRemovesIt()
{
    chooseOnStartPage("NULL");
    const QString folder = m_window->projectFolder();
    // The untitled project's folder already exists on disk before anything is saved.
    QVERIFY(QFileInfo(folder).isDir());
    // closeWindow returns whether the window really closed; here nothing was added, so the folder
    // is removed instead of saved.
    QVERIFY(m_window->closeWindow());
    QVERIFY(!m_window->isVisible());
    QVERIFY(!QFileInfo::exists(folder));
}

void ProjectModeTest::closingSavesTheProject()
{
    chooseOnStartPage("NULL");
    // One subtitle makes the project non-empty, so closing must save it rather than remove it.
    addSubtitles("Kept", 1);
    const QString description = m_window->project()->descriptionFile();
    // The window frame's close button saves as well as the title bar's.
    QVERIFY(m_window->close());
    QVERIFY(QFileInfo::exists(description));
    // Both the description file and the track-list file must have been written by the close.
    QVERIFY(QFileInfo::exists(m_window->project()->timeLineConfigFile()));
}

void ProjectModeTest::failedSaveOnCloseAsks_data()
{
    // The button text the message on the failed save is answered with.
    QTest::addColumn<QString>("answer");
    // Whether closeWindow should then report the window closed.
    QTest::addColumn<bool>("closed");
    QTest::newRow("close anyway") << "Close" << true;
    QTest::newRow("keep the window") << "Cancel" << false;
}

void ProjectModeTest::failedSaveOnCloseAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    chooseOnStartPage("NULL");
    addSubtitles("Unsaved", 1);
    const QString folder = m_window->projectFolder();
    // 0555 takes away write permission from the project folder and its "project" subfolder, so the
    // save on close cannot write its files.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder + "/project").constData(), 0555) == 0);
    bool result = false;
    // The answer is queued before the close, as the message is modal and would block the call
    // otherwise.
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText(answer));
    {
        // The close runs while this object is in scope, and the test stops early if it is not
        // active.
        TestSupport::PermissionsEnforced enforced;
        QVERIFY(enforced.isActive());
        result = m_window->closeWindow();
    }
    ::chmod(QFile::encodeName(folder + "/project").constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QVERIFY(responder.allAnswered());
    // The message must name the folder that could not be written.
    QVERIFY(responder.seenTexts().join(" ").contains(folder));
    QCOMPARE(result, closed);
    // A cancelled close leaves the window visible; an accepted one hides it.
    QCOMPARE(m_window->isVisible(), !closed);
}

void ProjectModeTest::closingAnywayOnAFullDisk_data()
{
    // Whether the untitled project was saved once before the failing close.
    QTest::addColumn<bool>("savedBefore");
    QTest::newRow("a new untitled project goes") << false;
    QTest::newRow("an untitled project saved before stays") << true;
}

void ProjectModeTest::closingAnywayOnAFullDisk()
{
    QFETCH(bool, savedBefore);
    chooseOnStartPage("NULL");
    addSubtitles("Saved", 1);
    // The earlier save writes a track list with only the "Saved" subtitle, which must survive the
    // failed close.
    if (savedBefore)
        saveProject();
    // Two more subtitles from 10 s on, which the failing close cannot write.
    addSubtitles("Unsaved", 2, 10000000);
    const QString folder = m_window->projectFolder();
    const QString tracks = m_window->project()->timeLineConfigFile();
    // The subtitle items on disk before the close, compared again afterwards; without the earlier
    // save the file may not be readable and savedItems then returns its "unreadable" marker.
    const QStringList saved = savedItems(tracks, TimeLineWidget::kSubtitleListId);
    // An import the full disk cut off left its media's strip empty.
    QVERIFY(QDir().mkpath(folder + "/project/0123456789abcdef0123456789abcdef_thumb"));

    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("Close"));
    bool closed = false;
    {
        // Every write inside this scope runs under the limit object, and the test stops if it did
        // not take effect.
        TestSupport::FileSizeLimit full(16);
        QVERIFY(full.isActive());
        closed = m_window->closeWindow();
    }
    QVERIFY(responder.allAnswered());
    // The message must name the track-list file the close failed to write.
    QVERIFY(responder.seenTexts().join(" ").contains(tracks));
    QVERIFY(closed);
    // Only a project that was never saved goes; one saved before keeps that save.
    QCOMPARE(QFileInfo::exists(folder), savedBefore);
    if (savedBefore)
        QCOMPARE(savedItems(tracks, TimeLineWidget::kSubtitleListId), saved);
}

void ProjectModeTest::unreadableProjectKeepsTheStartPage()
{
    // A description file with the project extension whose content is four raw bytes, not a project
    // the program can read.
    const QString path = m_scratch.filePath("broken/Broken.stproj");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\0\1\2\3", 4));
    file.close();

    ModalResponder responder;
    // The OK answer closes the error message that the failed open shows.
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    chooseOnStartPage(path);
    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().join(" ").contains("cannot be read"));
    // After the error the window stays on the start page, with no project folder recorded.
    QVERIFY(m_window->startPage());
    QVERIFY(m_window->startPage()->isVisible());
    QVERIFY(!m_window->isProjectMode());
    QVERIFY(m_window->projectFolder().isEmpty());
}

void ProjectModeTest::openingFromTheStartPage()
{
    ProjectConfig saved;
    // The project is created and saved by a ProjectConfig of its own, outside the window, in the
    // scratch folder.
    QVERIFY(saved.NewProject(m_scratch.filePath("saved"), "Saved"));
    // The window then opens it through the start page, as a file chosen by the user.
    QVERIFY(saved.SaveProject(false));
    chooseOnStartPage(saved.descriptionFile());
    QVERIFY(m_window->isProjectMode());
    QVERIFY(m_window->isMaximizedWindow());
    QCOMPARE(m_window->projectFolder(), saved.projectFolder());
    // The same uuid shows the window read that project rather than making a new one.
    QCOMPARE(m_window->project()->uuid(), saved.uuid());
}

void ProjectModeTest::reopenFromTheLibrary_data()
{
    // How many subtitles the saved project holds.
    QTest::addColumn<int>("count");
    // Start of the first subtitle in µs.
    QTest::addColumn<qint64>("first");
    QTest::newRow("added at once") << 3 << qint64(0);
    // Twelve is past the ten that open at once (see
    // tenSavedSubtitlesOpenAtOnceElevenThroughTheLoader), so these come in through the row's
    // loader.
    QTest::newRow("added by the loader") << 12 << qint64(0);
    // Past the ruler's first length (30 minutes), with no media to set it.
    QTest::newRow("at once, past the ruler") << 3 << qint64(2400000000);
    QTest::newRow("by the loader, past the ruler") << 12 << qint64(2400000000);
}

void ProjectModeTest::reopenFromTheLibrary()
{
    QFETCH(int, count);
    QFETCH(qint64, first);
    const QString description = makeSavedProject("Line", count, first);
    QVERIFY(QFileInfo::exists(description));
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        const qint64 start = first + i * 2000000LL;
        expected << QString("Line %1 %2..%3").arg(i).arg(start).arg(start + 1500000);
    }

    // The next start lists the project; a click on its row opens it.
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    // The new window's start page reads the recent projects again, so the one just saved is
    // listed.
    newWindow();
    FirstShowWidget *page = m_window->startPage();
    MyTableListWidget *list = page->projectList();
    // The list is filled asynchronously; the wait ends once its data holds any entry.
    QTRY_VERIFY(!list->m_privateDatas.isEmpty());
    ProjectItemWidget *row = nullptr;
    // Every row widget of this list is a ProjectItemWidget; the one whose entry has the
    // description's path is the project just saved.
    for (MyTableItemWidget *candidate : list->m_itemWidgets) {
        auto *projectRow = static_cast<ProjectItemWidget *>(candidate);
        if (projectRow->entry() && projectRow->entry()->path == description)
            row = projectRow;
    }
    QVERIFY(row);
    // The row is named after the description file without its extension.
    QCOMPARE(row->nameLabel()->text(), QFileInfo(description).completeBaseName());
    QVERIFY(row->dateLabel()->text().startsWith("Modify Date: 20"));
    ModalResponder::click(row);
    QVERIFY(m_window->isProjectMode());
    QCOMPARE(m_window->project()->descriptionFile(), description);
    // The loader may still be adding items when the open returns, so the list is polled until it
    // matches.
    QTRY_COMPARE(shownSubtitles(), expected);
    QTRY_VERIFY(!subtitleRow()->isLoading());
    // Loading a project records no undo commands.
    QCOMPARE(m_window->undoStack()->count(), 0);
    // The timeline reaches the last subtitle: scrolled as far towards it as
    // it goes, the row shows it.
    const QString blocked = TimelineTest::scrollToLastItem(m_window->timeline(), subtitleRow());
    QVERIFY2(blocked.isEmpty(), qPrintable(blocked));
}

void ProjectModeTest::openingReplacesTheOpenProject()
{
    const QString first = makeSavedProject("First", 3);
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    newWindow();
    const QString second = makeSavedProject("Second", 2);
    // Two untitled projects get distinct description files.
    QVERIFY(first != second);
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    newWindow();

    chooseOnStartPage(first);
    QCOMPARE(shownSubtitles().size(), 3);
    // One undoable edit in the first project, which opening the second must discard.
    addSubtitles("Undoable", 1);
    // Opening straight through the window's slot, with a project already open.
    m_window->openproject_slots(second);
    // Only the second project's subtitles remain; none of the first's three, nor the added one,
    // stay.
    QCOMPARE(shownSubtitles(), QStringList({"Second 0 0..1500000", "Second 1 2000000..3500000"}));
    QCOMPARE(m_window->project()->descriptionFile(), second);
    // The undo stack is emptied on the switch, so no edit of the first project can be undone into
    // the second.
    QCOMPARE(m_window->undoStack()->count(), 0);
}

void ProjectModeTest::selectionReachesThePanels()
{
    chooseOnStartPage("NULL");
    addSubtitles("Chosen", 2);
    CTrackItem *item = subtitleWidget(1);
    QVERIFY(item);
    // A click on the item, as the timeline reports it.
    QMetaObject::invokeMethod(m_window->timeline(), "TrackItem_clicked_slots",
                              Q_ARG(void *, subtitleRow()), Q_ARG(void *, item));
    // The same click reaches the side panel, the player and the tool bar's delete button.
    QCOMPARE(m_window->sidePanel()->currentItem(), item);
    // The side panel's editor shows the words of the clicked item.
    QCOMPARE(m_window->sidePanel()->textEdit()->toPlainText(), QString("Chosen 1"));
    QCOMPARE(m_window->player()->currentItem, item->sdkItem);
    QVERIFY(m_window->timelineToolBar()->deleteButton->isButtonEnabled());

    // Undoing the add takes the selected item away, and the selection with it.
    m_window->undoStack()->undo();
    QVERIFY(!m_window->sidePanel()->currentItem());
    QVERIFY(!m_window->player()->currentItem);
    QVERIFY(!m_window->timelineToolBar()->deleteButton->isButtonEnabled());
}

void ProjectModeTest::droppedSubtitleFileFillsTheRow_data()
{
    // Keys held during the drag.
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // The action Qt proposes for those keys, checked below on both events.
    QTest::addColumn<Qt::DropAction>("proposed");
    QTest::newRow("a plain drag") << Qt::KeyboardModifiers(Qt::NoModifier) << Qt::CopyAction;
    QTest::newRow("a Shift-drag proposes a move")
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::MoveAction;
}

// The file is read, never taken: whatever the sender proposes, it is told
// the drop was a copy, so it leaves its file where it was.
void ProjectModeTest::droppedSubtitleFileFillsTheRow()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::DropAction, proposed);
    chooseOnStartPage("NULL");
    QVERIFY(m_window->mediaOperations());
    const QString srt = m_scratch.filePath("dropped.SRT");
    // Two cues in SRT form; the ".SRT" extension is upper case in the file name.
    QVERIFY(TestSupport::writeFile(srt, "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n"
                                        "2\n00:00:03,000 --> 00:00:04,000\nTwo\n"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(srt)});
    // The source allows copy, move and link; the window must pick copy.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // The enter makes the window the drop's target, as a real drag does.
    QDragEnterEvent enter(QPoint(200, 200), offered, &data, Qt::LeftButton, modifiers);
    // Qt derives the proposed action from the modifiers, so this checks the data row itself.
    QCOMPARE(enter.proposedAction(), proposed);
    QApplication::sendEvent(m_window, &enter);
    QVERIFY(enter.isAccepted());
    // The window overrides the proposal: even a Shift-drag is answered as a copy.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(200, 200), offered, &data, Qt::LeftButton, modifiers);
    QCOMPARE(drop.proposedAction(), proposed);
    QApplication::sendEvent(m_window, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    // The cues land on the subtitle row with their times in µs: 00:00:01,000 becomes 1000000.
    QTRY_COMPARE(shownSubtitles(), QStringList({"One 1000000..2500000", "Two 3000000..4000000"}));
    // The source file is still there after the drop.
    QVERIFY(QFileInfo::exists(srt));
}

void ProjectModeTest::toolBarTranslateMenuRunsTheTranslation()
{
    chooseOnStartPage("NULL");
    QMenu menu;
    // The tool bar asks for its menu to be filled through this signal, with an empty menu that the
    // test owns.
    emit m_window->timelineToolBar()->translateMenuRequested(&menu);
    QStringList codes;
    for (QAction *action : menu.actions()) {
        codes << action->data().toString();
        // Each action is parented to the menu it is in, so it goes with that menu and none collect
        // on the window.
        QCOMPARE(action->parent(), &menu);
    }
    // Twelve targets, in this order; the entry at index 2 is "en".
    QCOMPARE(codes, QStringList({"zh-Hans", "zh-TW", "en", "ja", "ko", "fr", "de", "es", "ru", "pt",
                                 "tr", "yue"}));
    // With no subtitles the media object says so: the entry reached it.
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // Triggering with no subtitles on the row makes the media object show a message, which the
    // responder answers.
    menu.actions().at(2)->trigger();
    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().join(" ").contains("not had subtitles"));
}

void ProjectModeTest::translationShowsInTheSidePanelAtOnce()
{
    chooseOnStartPage("NULL");
    addSubtitles("The house", 2);
    CTrackItem *item = subtitleWidget(1);
    QVERIFY(item);
    QMetaObject::invokeMethod(m_window->timeline(), "TrackItem_clicked_slots",
                              Q_ARG(void *, subtitleRow()), Q_ARG(void *, item));
    // Before any translation the item's translated text is empty.
    QCOMPARE(m_window->sidePanel()->translateEdit()->toPlainText(), QString());

    // The real helper, through the tool bar's menu as the user picks Spanish.
    const QString appDir = g_AppDirPath;
    // The translation helper is looked for under g_AppDirPath, so it is pointed at
    // TestSupport::appDir() while the menu is built and the entry runs.
    g_AppDirPath = TestSupport::appDir();
    QMenu menu;
    emit m_window->timelineToolBar()->translateMenuRequested(&menu);
    QAction *spanish = nullptr;
    // Picks the entry by its data code, not by its place in the menu.
    for (QAction *action : menu.actions())
        if (action->data().toString() == "es")
            spanish = action;
    QVERIFY(spanish);
    // What the side panel shows while the job's message is up.
    QString shown;
    ModalResponder responder;
    // The callback runs while the job's message is still open, so `shown` is what the panel
    // displays before the message is closed.
    responder.answerNext([&](QWidget *modal) {
        shown = m_window->sidePanel()->translateEdit()->toPlainText();
        ModalResponder::clickButtonWithText("OK")(modal);
    });
    spanish->trigger();
    // Restored before any check below, so a failed check does not leave it changed for later
    // tests.
    g_AppDirPath = appDir;
    QVERIFY(responder.allAnswered());
    // Both subtitles on the row are translated, not only the selected one.
    QVERIFY2(responder.seenTexts().join(" ").contains("2 subtitle(s) translated."),
             qPrintable(responder.seenTexts().join(" | ")));
    QCOMPARE(m_window->sidePanel()->currentItem(), item);
    // "The house" in Spanish must contain "casa"; the check ignores case.
    QVERIFY2(shown.contains("casa", Qt::CaseInsensitive), qPrintable(shown));
    // The panel shows exactly the translated text stored on the selected engine item.
    QCOMPARE(shown, QString::fromStdString(
                        static_cast<VESDKManager::CSubTitleItem *>(item->sdkItem)->transtate_text));
}

void ProjectModeTest::resizedWindowLaysOutItsPanels()
{
    chooseOnStartPage("NULL");
    // The relayout after maximising has run.
    QTRY_COMPARE(m_window->player()->width(), m_window->width() - 3 * 12 - 480);
    // As the window frame resizes it.
    m_window->resize(1300, 800);
    // At 1300 x 800 the player is 1300 - 36 - 480 = 784 wide and 800 - 329 = 471 high, starting at
    // (12, 45).
    QTRY_COMPARE(m_window->player()->geometry(), QRect(12, 45, 1300 - 36 - 480, 800 - 329));
    // The side panel starts at 1300 - 12 - 480 = 808, with the player's top and height.
    QCOMPARE(m_window->sidePanel()->geometry(), QRect(1300 - 12 - 480, 45, 480, 800 - 329));
    // The timeline area spans 1300 - 24 = 1276 pixels from x = 12 and is 260 high from y = 528,
    // leaving 12 pixels below it.
    QCOMPARE(m_window->timelineArea()->geometry(), QRect(12, 800 - 272, 1276, 260));
    // The timeline is inset 12 pixels on each side of the area and 44 from its top: 1252 wide, 204
    // high, at (24, 572).
    QCOMPARE(m_window->timeline()->geometry(), QRect(24, 800 - 272 + 44, 1252, 204));
    // The title bar's menu and export buttons stay inside it.
    for (QWidget *button : {static_cast<QWidget *>(m_window->topWidget()->menuButton()),
                            static_cast<QWidget *>(m_window->topWidget()->exportButton())})
        QVERIFY(QRect(0, 0, 1300, 45).contains(button->geometry()));
}

void ProjectModeTest::resizingKeepsTheNumberOfMenuEntries()
{
    chooseOnStartPage("NULL");
    QTRY_COMPARE(m_window->player()->width(), m_window->width() - 3 * 12 - 480);
    // The number of actions anywhere under the window once it is laid out, compared after the
    // resizes.
    const int actions = m_window->findChildren<QAction *>().size();
    for (int i = 0; i < 50; ++i) {
        // Alternates between 1200 and 1300 wide, so every pass is a real size change and a
        // relayout.
        const QSize size(1200 + (i % 2) * 100, 780);
        m_window->resize(size);
        // Each resize is awaited until the player has its new width, so each relayout has really
        // run.
        QTRY_COMPARE(m_window->player()->width(), size.width() - 3 * 12 - 480);
    }
    QCOMPARE(m_window->findChildren<QAction *>().size(), actions);
    // The translate submenu still offers each target once.
    QMenu *translate = nullptr;
    // The submenu is found by the text of the main menu's entry.
    for (QAction *entry : m_window->topWidget()->mainMenu()->actions())
        translate = entry->text() == "AI Translate" ? entry->menu() : translate;
    QVERIFY(translate);
    // Twelve entries, the same count the tool bar's translate menu offers.
    QCOMPARE(translate->actions().size(), 12);
}

void ProjectModeTest::missingMediaIsNamedOnOpen_data()
{
    // Whether the media file exists when the project is opened again.
    QTest::addColumn<bool>("present");
    QTest::newRow("media in place") << true;
    QTest::newRow("media gone") << false;
}

void ProjectModeTest::missingMediaIsNamedOnOpen()
{
    QFETCH(bool, present);
    // Different file names per row, so the first row's file cannot satisfy the second row's check.
    const QString media = m_scratch.filePath(present ? "here.mp4" : "gone.mp4");
    if (present)
        QVERIFY(TestSupport::writeFile(media, QByteArray(64, '\0')));
    chooseOnStartPage("NULL");
    // The video item is added to the engine's video list directly, with no undo command and no
    // check of the file.
    auto *video = VESDKManager::CVideoItemInterface::newInstance();
    video->setFileName(media.toStdString());
    // Four seconds on the timeline, which also makes the project non-empty so the close saves it.
    video->TimeLineEndPos = 4000000;
    m_window->timeline()
        ->GetTrackLine4ID(TimeLineWidget::kVideoListId)
        ->SDKTracklist->AddItem(video);
    const QString description = m_window->project()->descriptionFile();
    QVERIFY(m_window->closeWindow());
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    newWindow();

    ModalResponder responder;
    // Only a missing file should bring a message; with the file in place nothing is queued, and
    // any dialog would count as unexpected.
    if (!present)
        responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    chooseOnStartPage(description);
    QVERIFY(m_window->isProjectMode());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY(responder.allAnswered());
    // The project records the missing file's path exactly as it was saved.
    QCOMPARE(m_window->project()->missingMediaFiles(),
             present ? QStringList() : QStringList{media});
    if (!present)
        QVERIFY(responder.seenTexts().join(" ").contains(media));
    // The item stays, so the file can come back.
    QCOMPARE(m_window->timeline()->GetTrackLine4ID(TimeLineWidget::kVideoListId)->trackItems.size(),
             1);
}

void ProjectModeTest::undoOfATrimKeepsTheWordsTypedSince()
{
    chooseOnStartPage("NULL");
    addSubtitles("Said", 1);
    // The subtitle's line as added, 0..1500000, before the trim.
    const QStringList added = shownSubtitles();
    CTrackItem *item = subtitleWidget(0);
    QVERIFY(item);

    // The user drags the item's right edge a second further; the press also
    // selects it, so the side panel shows its words.
    const QPoint edge(item->width() - 3, item->height() / 2);
    // The move before the press puts the pointer over the edge, as it would be before a real
    // press.
    sendMouse(item, QEvent::MouseMove, edge);
    sendMouse(item, QEvent::MouseButtonPress, edge);
    // Moving 30 pixels right with the left button held lengthens the item.
    sendMouse(item, QEvent::MouseMove, edge + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(item, QEvent::MouseButtonRelease, edge + QPoint(30, 0));
    // One command for the add and one for the trim.
    QCOMPARE(m_window->undoStack()->count(), 2);
    const QStringList trimmed = shownSubtitles();
    QVERIFY(trimmed != added);
    QCOMPARE(m_window->sidePanel()->currentItem(), item);

    // Then new words are typed for it.
    QTextEdit *words = m_window->sidePanel()->textEdit();
    // The typed words replace all of the old text.
    words->selectAll();
    // Typing changes the item at once but adds no undo command, so the undo below takes the trim
    // back.
    QTest::keyClicks(words, "Typed since");
    QStringList typed = trimmed;
    // The same line as after the trim, with the new words in place of the old.
    typed.replaceInStrings("Said 0", "Typed since");
    QCOMPARE(shownSubtitles(), typed);

    // Undo takes the trim back, and only the trim; redo makes it again.
    TimeLineToolsBarWidget *bar = m_window->timelineToolBar();
    ModalResponder::click(bar->undoButton);
    QStringList untrimmed = added;
    // The untrimmed times, but with the words typed after the trim.
    untrimmed.replaceInStrings("Said 0", "Typed since");
    QCOMPARE(shownSubtitles(), untrimmed);
    // The editor keeps the typed words after the undo.
    QCOMPARE(words->toPlainText(), QString("Typed since"));
    ModalResponder::click(bar->redoButton);
    QCOMPARE(shownSubtitles(), typed);
}

void ProjectModeTest::undoAfterAnImportBringsNoOldItemBack()
{
    chooseOnStartPage("NULL");
    addSubtitles("Old", 2);
    // The user deletes the second subtitle.
    CTrackItem *doomed = subtitleWidget(1);
    QVERIFY(doomed);
    QMetaObject::invokeMethod(m_window->timeline(), "TrackItem_clicked_slots",
                              Q_ARG(void *, subtitleRow()), Q_ARG(void *, doomed));
    TimeLineToolsBarWidget *bar = m_window->timelineToolBar();
    // The delete goes through the tool bar button, so it is an undo command on the stack.
    ModalResponder::click(bar->deleteButton);
    QCOMPARE(shownSubtitles(), QStringList({"Old 0 0..1500000"}));

    // A subtitle file replaces the row.
    const QString srt = m_scratch.filePath("imported.srt");
    QVERIFY(TestSupport::writeFile(srt, "1\n00:00:05,000 --> 00:00:06,000\nNew one\n\n"
                                        "2\n00:00:07,000 --> 00:00:08,000\nNew two\n"));
    ModalResponder responder;
    // The import offers to replace the subtitles already on the row; this answer goes on with it.
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    m_window->mediaOperations()->importSubtitle(srt);
    QVERIFY(responder.allAnswered());
    const QStringList imported{"New one 5000000..6000000", "New two 7000000..8000000"};
    // The deleted subtitle and the one left are both gone; only the file's two cues remain.
    QCOMPARE(shownSubtitles(), imported);

    // The edits made on the old row cannot be undone any more.
    QVERIFY(!m_window->undoStack()->canUndo());
    // The tool bar's undo button follows the empty stack.
    QVERIFY(!bar->undoButton->isButtonEnabled());
    // An undo on the emptied stack changes nothing on the row.
    m_window->undoStack()->undo();
    QCOMPARE(shownSubtitles(), imported);
}

ProfileItemData *ProjectModeTest::editCurrentStyle(int fontSize)
{
    // The user's copy of a shipped profile, listed as the program lists it.
    const QString folder = QDir::homePath() + "/Documents/Velmorin/Halcrest/profiles";
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so a copy left by an earlier run stays as it was.
    QFile::copy(TestSupport::appDir() + "/profile/DefaultBlack.ini", folder + "/DefaultBlack.ini");
    AttrabuteWidget *panel = m_window->sidePanel();
    // Reloads the profile list so the copied file is listed.
    panel->profileWidget()->loadProfiles();
    ProfileItemData *profile = panel->currentStyleProfile();
    // Each missing step returns null, which the callers' QVERIFY turns into a failure.
    if (!profile)
        return nullptr;
    ProfileItemWidget *row = panel->profileWidget()->findItemByData(profile);
    if (!row)
        return nullptr;
    // The row's edit button opens the style editor on that profile.
    MyQtCustom::ModalResponder::click(row->editButton());
    panel->styleWidget()->fontSizeSpinBox->setValue(fontSize);
    // Null when the editor did not open, so the caller does not go on with an edit that never
    // happened.
    return panel->styleWidget()->isVisible() ? profile : nullptr;
}

int ProjectModeTest::savedFontSize(const QString &profileFile)
{
    ProfileItemData saved;
    // readProfileIni fills the record from the file; a failed read or a file with no styles gives
    // -1, which no real font size matches.
    if (!readProfileIni(&saved, profileFile) || saved.styles.empty())
        return -1;
    // Only the first style is looked at.
    return saved.styles.front()->Fontsize;
}

// Saving with the style editor open copies the profile as the preview shows
// it, and the profile's own file holds the edit too.
void ProjectModeTest::styleEditReachesTheProjectAndTheProfile()
{
    chooseOnStartPage("NULL");
    addSubtitles("Styled", 1);
    ProfileItemData *profile = editCurrentStyle(33);
    QVERIFY(profile);
    // Checked before the save, so 33 found afterwards can only come from this edit.
    QVERIFY(savedFontSize(profile->FilePath) != 33);
    saveProject();
    // The project's own style file holds the edited size.
    QCOMPARE(savedFontSize(m_window->project()->styleFile()), 33);
    QCOMPARE(savedFontSize(profile->FilePath), 33);
    // Saving does not close the editor.
    QVERIFY(m_window->sidePanel()->styleWidget()->isVisible());

    // Closing the window with the editor still open keeps a further edit.
    m_window->sidePanel()->styleWidget()->fontSizeSpinBox->setValue(34);
    QVERIFY(m_window->closeWindow());
    // The close writes both files with 34, the size set after the save.
    QCOMPARE(savedFontSize(m_window->project()->styleFile()), 34);
    QCOMPARE(savedFontSize(profile->FilePath), 34);
}

// An empty untitled project is not saved on close; the style edit made in it
// is the user's and is kept.
void ProjectModeTest::closingAnEmptyProjectKeepsTheStyleEdit()
{
    chooseOnStartPage("NULL");
    const QString folder = m_window->projectFolder();
    ProfileItemData *profile = editCurrentStyle(29);
    QVERIFY(profile);
    QVERIFY(m_window->closeWindow());
    // The empty project's folder is removed on close.
    QVERIFY(!QFileInfo::exists(folder));
    // The profile file keeps the edit even though the project was not saved.
    QCOMPARE(savedFontSize(profile->FilePath), 29);
}

void ProjectModeTest::saveProject()
{
    // Saving is asynchronous: the slot starts it and returns.
    m_window->topWidget()->saveAction_slots();
    // QTRY polls until the save reports done, up to QtTest's default timeout.
    QTRY_VERIFY(!m_window->project()->isSaving());
}

QStringList ProjectModeTest::savedItems(const QString &tracksFile, int listId)
{
    QFile file(tracksFile);
    // A file that cannot be opened gives a one-entry list, so any size or content comparison fails
    // showing "unreadable".
    if (!file.open(QIODevice::ReadOnly))
        return {"unreadable"};
    QStringList items;
    // The file is a JSON array of tracks, each with a ListID and an ItemList of {"Item": text}
    // objects.
    for (const QJsonValue &track : QJsonDocument::fromJson(file.readAll()).array()) {
        // Tracks of other lists are skipped; more than one track with the same id would have their
        // items joined.
        if (track["ListID"].toInt() != listId)
            continue;
        for (const QJsonValue &entry : track["ItemList"].toArray())
            items << entry["Item"].toString();
    }
    return items;
}

void ProjectModeTest::savingWhileTheRowLoadsKeepsEveryItem_data()
{
    // How the save is started while the row is still loading.
    QTest::addColumn<QString>("how");
    QTest::newRow("Save") << "save";
    QTest::newRow("auto-save") << "auto";
    QTest::newRow("window closed before the first item shows") << "close";
}

void ProjectModeTest::savingWhileTheRowLoadsKeepsEveryItem()
{
    QFETCH(QString, how);
    // Three hundred subtitles, far past the ten that open at once, so the loader is still running
    // right after the open.
    const int count = 300;
    const QString description = makeSavedProject("Long", count);
    QVERIFY(QFileInfo::exists(description));
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    newWindow();
    chooseOnStartPage(description);
    const QString tracksFile = m_window->project()->timeLineConfigFile();
    // Right after the open, before any save, the file still holds all of them.
    QCOMPARE(savedItems(tracksFile, TimeLineWidget::kSubtitleListId).size(), count);

    // The row is still loading: what it has not shown yet is the project's too.
    QVERIFY(subtitleRow()->isLoading());
    // Some items are not on the row yet when the save starts.
    QVERIFY(subtitleRow()->pendingCount() > 0);
    if (how == "save") {
        m_window->topWidget()->saveAction_slots();
    } else if (how == "auto") {
        // The auto-save slot is invoked 301 times; the check below expects a save to be under way
        // after that.
        for (int tick = 0; tick < 301; ++tick)
            QMetaObject::invokeMethod(m_window->topWidget(), "autoSaveTimer_slots");
    }
    if (how == "save" || how == "auto") {
        // The save is still running when the call returns.
        QVERIFY(m_window->project()->isSaving());
        QTRY_VERIFY(!m_window->project()->isSaving());
    } else {
        // The untitled project is not empty, so its folder stays.
        QVERIFY(m_window->closeWindow());
        QVERIFY(QFileInfo::exists(description));
    }
    const QStringList saved = savedItems(tracksFile, TimeLineWidget::kSubtitleListId);
    QCOMPARE(saved.size(), count);
    for (int i : {0, count / 2, count - 1})
        QVERIFY2(saved.at(i).contains(QString("Long %1\"").arg(i)), qPrintable(saved.at(i)));
}

void ProjectModeTest::closingWhileASaveIsWrittenKeepsEveryEdit()
{
    chooseOnStartPage("NULL");
    addSubtitles("Early", 3);
    QLabel *status = m_window->topWidget()->statusLabel();
    // The save starts and the test goes on before it is reported.
    m_window->topWidget()->saveAction_slots();
    // Not reported yet when an edit follows and the window closes.
    QVERIFY(m_window->project()->isSaving());
    // The late subtitle starts at 10 s, after the early ones, and is added while the save is still
    // being written.
    addSubtitles("Late", 1, 10000000);
    const QString tracksFile = m_window->project()->timeLineConfigFile();
    QVERIFY(m_window->closeWindow());
    // The save was reported before the window went, and the file it wrote
    // was followed by the close's, with every edit.
    QVERIFY(!m_window->project()->isSaving());
    QVERIFY2(status->text().endsWith(" save successful"), qPrintable(status->text()));
    const QStringList saved = savedItems(tracksFile, TimeLineWidget::kSubtitleListId);
    // Three early subtitles and the late one.
    QCOMPARE(saved.size(), 4);
    // The late subtitle is the last item in the file.
    QVERIFY2(saved.last().contains("Late 0\""), qPrintable(saved.last()));
}

void ProjectModeTest::openingKeepsWhatNoRowTakes()
{
    const QString description = makeSavedProject("Kept", 2);
    // The track-list file sits in the project's "project" subfolder under the fixed name
    // project.tlconf.
    const QString tracksFile = QFileInfo(description).absolutePath() + "/project/project.tlconf";
    // One item the engine cannot take on the subtitle row, and a whole track
    // for a row this window does not have.
    const QString refused = "{\"MediaType\": 7, \"DefaultText\": \"odd one\"}";
    const QString orphan = "{\"MediaType\": 2, \"DefaultText\": \"elsewhere\"}";
    // The user is told once, and the rest of the project opens.
    const QString told = openEditedProject(description, [&](QJsonArray &tracks) {
        for (QJsonValueRef track : tracks) {
            // toObject gives a copy, so the edited copy is written back through the reference
            // below.
            QJsonObject object = track.toObject();
            if (object["ListID"].toInt() != TimeLineWidget::kSubtitleListId)
                continue;
            QJsonArray items = object["ItemList"].toArray();
            items.append(QJsonObject{{"Item", refused}});
            object["ItemList"] = items;
            track = object;
        }
        // The new track gets the next index and list id 555.
        tracks.append(QJsonObject{{"Index", tracks.size()},
                                  {"ListID", 555},
                                  {"ItemList", QJsonArray{QJsonObject{{"Item", orphan}}}}});
    });
    // Both records, the refused item and the orphan track, are counted in the one message.
    QVERIFY2(told.contains("2 record(s)"), qPrintable(told));
    // The two saved subtitles open as usual.
    QCOMPARE(shownSubtitles().size(), 2);

    // Saving writes both records back as they came.
    saveProject();
    const QStringList subtitles = savedItems(tracksFile, TimeLineWidget::kSubtitleListId);
    // Two subtitles plus the refused record, which is written back on the subtitle track.
    QCOMPARE(subtitles.size(), 3);
    QVERIFY(subtitles.contains(refused));
    // The orphan track is written back under its own id, with its single item.
    QCOMPARE(savedItems(tracksFile, 555), QStringList{orphan});
}

QString ProjectModeTest::openEditedProject(const QString &description,
                                           const std::function<void(QJsonArray &)> &edit)
{
    // Same fixed location as in openingKeepsWhatNoRowTakes.
    const QString tracksFile = QFileInfo(description).absolutePath() + "/project/project.tlconf";
    QFile file(tracksFile);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    QJsonArray tracks = QJsonDocument::fromJson(file.readAll()).array();
    file.close();
    // The caller's edit works on the parsed array in place.
    edit(tracks);
    if (!TestSupport::writeFile(tracksFile, QJsonDocument(tracks).toJson()))
        return "unwritten";
    // The old window's rows are emptied first, as cleanup does, before a new window opens the
    // edited project.
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    newWindow();

    ModalResponder responder;
    // Exactly one message is expected; its OK answer is queued before the open.
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    chooseOnStartPage(description);
    // A missing answer within TestSupport::kHangLimitMs, or any further dialog, gives "not one
    // message".
    if (!QTest::qWaitFor([&] { return responder.allAnswered(); }, TestSupport::kHangLimitMs) ||
        responder.unexpectedCount() != 0)
        return "not one message";
    // The texts of the dialogs seen, joined with spaces.
    return responder.seenTexts().join(" ");
}

void ProjectModeTest::oversizedPictureStaysOutOfThePreview_data()
{
    // Picture width the video item claims.
    QTest::addColumn<int>("width");
    // Picture height the video item claims.
    QTest::addColumn<int>("height");
    // 65536 x 4 x 65537 bytes is 256 KiB in 32 bits.
    QTest::newRow("65536 x 65537") << 65536 << 65537;
    // The largest int as the width.
    QTest::newRow("2147483647 wide") << 2147483647 << 1080;
    // Only the height is over the 16384 limit named in the message.
    QTest::newRow("one side just over") << 1920 << 16385;
}

// A project file that claims a picture larger than any the engine composes
// in: the item is named to the user and kept in the file, and the preview
// plays the rest.
void ProjectModeTest::oversizedPictureStaysOutOfThePreview()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const QString media = m_scratch.filePath("huge.mp4");
    QVERIFY(TestSupport::writeFile(media, QByteArray(64, '\0')));
    // Stream information built by hand; no such picture exists, the file is 64 zero bytes.
    MyUtilsDecoder::VACoderINFO info;
    info.Duration = 4000000;
    info.bVideoStream = 1;
    info.Width = width;
    info.Height = height;
    // The test owns this item; it is used only to produce the JSON text of a video item with those
    // sizes.
    const std::unique_ptr<VESDKManager::CVideoItemInterface> video(
        VESDKManager::CVideoItemInterface::newInstance());
    video->setMedia(media.toStdString(), &info, 0);
    // getItem4Json gives the item's record as the track-list file stores it.
    const QString item = QString::fromStdString(video->getItem4Json());
    const QString description = makeSavedProject("Over", 2);
    const QString told = openEditedProject(description, [&](QJsonArray &tracks) {
        for (QJsonValueRef track : tracks) {
            QJsonObject object = track.toObject();
            if (object["ListID"].toInt() == TimeLineWidget::kVideoListId) {
                // The video track's items are replaced by the oversized one alone.
                object["ItemList"] = QJsonArray{QJsonObject{{"Item", item}}};
                track = object;
            }
        }
    });
    // The message names the file and the claimed size against the limit.
    QVERIFY2(told.contains(QString("huge.mp4 (a picture of %1 x %2, larger than 16384 x 16384)")
                               .arg(width)
                               .arg(height)),
             qPrintable(told));
    // The oversized item is not taken as the main video.
    QVERIFY(!CMediaManagerInterface::getInstance()->getMainVideoItem());
    QCOMPARE(shownSubtitles().size(), 2);

    // The preview plays the subtitles in a frame of the usual size.
    VESDKManager::CRenderInterface *render = VESDKManager::CRenderInterface::getInstance();
    // Plays through the player's own slot.
    m_window->player()->playButton_slots();
    QVERIFY(render->isPlaying());
    // Waits until more than 300000 µs of play.
    QTRY_VERIFY(render->getCurrentTime() > 300000);
    int shownWidth = 0;
    int shownHeight = 0;
    // Waits until the renderer has a frame and reports its size.
    QTRY_VERIFY(render->GetVideoData(&shownWidth, &shownHeight));
    QCOMPARE(QSize(shownWidth, shownHeight), QSize(1920, 1080));
    m_window->player()->pauseButton_slots();
    // The renderer is stopped before the save, so nothing is playing afterwards.
    render->Stop();

    saveProject();
    const QString tracksFile = m_window->project()->timeLineConfigFile();
    // The refused video item is written back exactly as it was read.
    QCOMPARE(savedItems(tracksFile, TimeLineWidget::kVideoListId), QStringList{item});
}

void ProjectModeTest::trackIdBeyondAnIntIsKept_data()
{
    // The list id, as a JSON number that no int can hold.
    QTest::addColumn<double>("id");
    // How the message is expected to write that id.
    QTest::addColumn<QString>("shown");
    QTest::newRow("1e300") << 1e300 << "1e+300";
    QTest::newRow("2147483648") << 2147483648.0 << "2147483648";
    QTest::newRow("-2147483649") << -2147483649.0 << "-2147483649";
}

// An id no row can have is one more record the window cannot place.
void ProjectModeTest::trackIdBeyondAnIntIsKept()
{
    QFETCH(double, id);
    QFETCH(QString, shown);
    const QString orphan = "{\"MediaType\": 2, \"DefaultText\": \"far away\"}";
    const QString description = makeSavedProject("Far", 2);
    const QString told = openEditedProject(description, [&](QJsonArray &tracks) {
        tracks.append(QJsonObject{{"Index", tracks.size()},
                                  {"ListID", id},
                                  {"ItemList", QJsonArray{QJsonObject{{"Item", orphan}}}}});
    });
    // The message names the id in the form the data row gives and the track's item count.
    QVERIFY2(told.contains(QString("a track (list %1) with 1 item(s)").arg(shown)),
             qPrintable(told));
    QCOMPARE(shownSubtitles().size(), 2);

    saveProject();
    QFile file(m_window->project()->timeLineConfigFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    int kept = 0;
    // The id is compared as a double, since it is out of int range.
    for (const QJsonValue &track : QJsonDocument::fromJson(file.readAll()).array()) {
        if (track["ListID"].toDouble() != id)
            continue;
        ++kept;
        QCOMPARE(track["ItemList"].toArray().size(), 1);
        QCOMPARE(track["ItemList"][0]["Item"].toString(), orphan);
    }
    // Exactly one track with that id is written back, not dropped and not doubled.
    QCOMPARE(kept, 1);
}

void ProjectModeTest::tenSavedSubtitlesOpenAtOnceElevenThroughTheLoader_data()
{
    // How many subtitles the saved project holds.
    QTest::addColumn<int>("count");
    // Whether they are expected to arrive through the row's delayed loader.
    QTest::addColumn<bool>("throughTheLoader");
    QTest::newRow("10 at once") << 10 << false;
    QTest::newRow("11 through the loader") << 11 << true;
}

void ProjectModeTest::tenSavedSubtitlesOpenAtOnceElevenThroughTheLoader()
{
    QFETCH(int, count);
    QFETCH(bool, throughTheLoader);
    const QString description = makeSavedProject("Saved", count);
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    newWindow();
    // The spy is made before the open so it sees the finish signal if the open raises it at once.
    QSignalSpy loaded(subtitleRow(), &TrackLine::delayedLoadFinished);
    chooseOnStartPage(description);
    if (!throughTheLoader) {
        // Every item is on the row when the open returns, with no cover.
        QVERIFY(!subtitleRow()->isLoading());
        QCOMPARE(shownSubtitles().size(), count);
    }
    // Both rows end with the row loaded and every subtitle shown.
    QTRY_VERIFY(!subtitleRow()->isLoading());
    QCOMPARE(shownSubtitles().size(), count);
    // The finish signal fires once when the loader ran and never when all came at once.
    QCOMPARE(loaded.count(), throughTheLoader ? 1 : 0);
}

// Deleting the first of two subtitles that start together and undoing it
// puts it back before its twin: on the row, in the saved project and in the
// numbering of an exported SRT file.
void ProjectModeTest::undoOfADeleteKeepsTheOrderOfEqualStarts()
{
    chooseOnStartPage("NULL");
    const QList<std::pair<QString, qint64>> cues = {
        {"First", 1500000}, {"Second", 2500000}, {"Third", 1000000}};
    for (int i = 0; i < cues.size(); ++i) {
        JsonRecord record;
        record.add("TYPE", "input_media_subtitle");
        record.add("DefaultText", cues.at(i).first);
        record.add("Duration", cues.at(i).second);
        record.add("TrackLine", TimeLineWidget::kSubtitleListId);
        // The first two start together at 1 s; the third at 5 s.
        record.add("TimeLineStartPos", qint64(i < 2 ? 1000000 : 5000000));
        m_window->pushUndoCommand(record.print());
    }
    // First ends at 1000000 + 1500000 = 2500000, Second at 1000000 + 2500000 = 3500000, Third at
    // 5000000 + 1000000 = 6000000.
    const QStringList before{"First 1000000..2500000", "Second 1000000..3500000",
                             "Third 5000000..6000000"};
    QCOMPARE(shownSubtitles(), before);

    CTrackItem *first = subtitleWidget(0);
    QVERIFY(first);
    QMetaObject::invokeMethod(m_window->timeline(), "TrackItem_clicked_slots",
                              Q_ARG(void *, subtitleRow()), Q_ARG(void *, first));
    TimeLineToolsBarWidget *bar = m_window->timelineToolBar();
    ModalResponder::click(bar->deleteButton);
    // Only First goes; the other two keep their order.
    QCOMPARE(shownSubtitles(), QStringList(before.mid(1)));
    ModalResponder::click(bar->undoButton);
    // The undo puts First back before Second, though both start at 1000000.
    QCOMPARE(shownSubtitles(), before);

    saveProject();
    const QStringList saved =
        savedItems(m_window->project()->timeLineConfigFile(), TimeLineWidget::kSubtitleListId);
    QCOMPARE(saved.size(), 3);
    // The saved file keeps the same order of equal starts.
    QVERIFY2(saved.at(0).contains("First") && saved.at(1).contains("Second"),
             qPrintable(saved.join(" | ")));

    const QString srt = m_scratch.filePath("equal-starts.srt");
    ModalResponder responder;
    // The export asks for a file name; the responder chooses `srt`.
    responder.answerNext(MediaTest::chooseFile(srt));
    m_window->topWidget()->exportSRTAction_slots();
    QVERIFY(responder.allAnswered());
    const QString text = QString::fromUtf8(MediaTest::readAll(srt));
    // SRT numbering follows the same order, First as cue 1 and Second as cue 2.
    QVERIFY2(text.contains("1\n00:00:01,000 --> 00:00:02,500\nFirst\n\n"
                           "2\n00:00:01,000 --> 00:00:03,500\nSecond\n\n"),
             qPrintable(text));
}

// Trimming the start of the first of two subtitles that start together, and
// undoing it, puts it back before its twin; redo and undo again keep that.
void ProjectModeTest::undoOfATrimKeepsTheOrderOfEqualStarts()
{
    chooseOnStartPage("NULL");
    for (const QString &text : {QString("First"), QString("Second")}) {
        JsonRecord record;
        record.add("TYPE", "input_media_subtitle");
        record.add("DefaultText", text);
        // First runs 2.5 s and Second 3.5 s, so both start at 1 s and end at 3.5 s and 4.5 s.
        record.add("Duration", qint64(text == "First" ? 2500000 : 3500000));
        record.add("TrackLine", TimeLineWidget::kSubtitleListId);
        record.add("TimeLineStartPos", qint64(1000000));
        m_window->pushUndoCommand(record.print());
    }
    const QStringList before{"First 1000000..3500000", "Second 1000000..4500000"};
    QCOMPARE(shownSubtitles(), before);

    CTrackItem *first = subtitleWidget(0);
    QVERIFY(first);
    // The user drags the first one's left edge to the right.
    const QPoint edge(3, first->height() / 2);
    sendMouse(first, QEvent::MouseMove, edge);
    sendMouse(first, QEvent::MouseButtonPress, edge);
    // Dragging the left edge 30 pixels right moves First's start later.
    sendMouse(first, QEvent::MouseMove, edge + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(first, QEvent::MouseButtonRelease, edge + QPoint(30, 0));
    const QStringList trimmed = shownSubtitles();
    QCOMPARE(trimmed.size(), 2);
    // After the trim First starts later than Second, so it sorts after it, and its start is no
    // longer 1000000.
    QVERIFY2(trimmed.at(0).startsWith("Second") && trimmed.at(1).startsWith("First") &&
                 !trimmed.at(1).startsWith("First 1000000"),
             qPrintable(trimmed.join(" | ")));

    TimeLineToolsBarWidget *bar = m_window->timelineToolBar();
    ModalResponder::click(bar->undoButton);
    // The undo puts First back at 1 s, before Second, exactly as before the trim.
    QCOMPARE(shownSubtitles(), before);
    ModalResponder::click(bar->redoButton);
    QCOMPARE(shownSubtitles(), trimmed);
    ModalResponder::click(bar->undoButton);
    // A second undo after the redo gives the same order again.
    QCOMPARE(shownSubtitles(), before);
}

QString ProjectModeTest::makeClip(const QString &name)
{
    // Each clip has a folder of its own, so a subtitle file written beside it is found by that
    // import only.
    const QString clip = m_scratch.filePath(name + "/clip.mp4");
    // An empty path means the folder or the media could not be made; callers check for it.
    if (!QDir().mkpath(QFileInfo(clip).absolutePath()) ||
        !TestSupport::makeMedia(clip,
                                {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=4",
                                 "-f", "lavfi", "-i", "sine=f=440:duration=4", "-c:v", "libx264",
                                 "-preset", "ultrafast", "-c:a", "aac", "-shortest"}))
        return QString();
    return clip;
}

void ProjectModeTest::importClip(const QString &clip, const QString &offerAnswer)
{
    ModalResponder responder;
    // The import brings exactly one offer, whose answer is queued before the call.
    responder.answerNext(ModalResponder::clickButtonWithText(offerAnswer));
    m_window->mediaOperations()->importMedia(clip);
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    // The imported clip becomes the main video item.
    QVERIFY(CMediaManagerInterface::getInstance()->getMainVideoItem());
}

QString ProjectModeTest::shownLength() const
{
    return m_window->player()->durationLabel->text();
}

// The subtitle file beside the clip runs past its end: the preview's length
// is the timeline's as soon as the import is done, and follows the edits
// that lengthen or shorten the timeline, with no click on the ruler.
void ProjectModeTest::previewLengthFollowsAnImportPastTheMedia()
{
    chooseOnStartPage("NULL");
    const QString clip = makeClip("past the media");
    QVERIFY(!clip.isEmpty());
    // Written beside the clip as clip.srt; its last cue ends at 19 s, well past the four-second
    // clip.
    QVERIFY(TestSupport::writeFile(QFileInfo(clip).absolutePath() + "/clip.srt",
                                   "1\n00:00:01,000 --> 00:00:02,000\nEarly\n\n"
                                   "2\n00:00:17,000 --> 00:00:19,000\nLate\n"));
    // "Import" accepts the offer of the subtitle file found beside the clip.
    importClip(clip, "Import");
    QCOMPARE(shownSubtitles(), QStringList({"Early 1000000..2000000", "Late 17000000..19000000"}));
    // The length is the timeline's end at 19000000 µs, not the clip's four seconds.
    QCOMPARE(shownLength(), QString("00:00:19"));

    // Starts at 30 s and lasts 1.5 s, so the timeline ends at 31500000 µs, shown as 00:00:31.
    addSubtitles("Further", 1, 30000000);
    QCOMPARE(shownLength(), QString("00:00:31"));
    m_window->undoStack()->undo();
    // The undo takes the timeline back to the import's end.
    QCOMPARE(shownLength(), QString("00:00:19"));
}

void ProjectModeTest::previewLengthOfAReopenedProject_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("length");
    // Two seconds apart from 10 s, each 1.5 s long.
    QTest::newRow("added at once") << 3 << "00:00:15";
    // Twelve: the last starts at 10 + 22 = 32 s and ends at 33.5 s, shown as 00:00:33.
    QTest::newRow("added by the loader") << 12 << "00:00:33";
}

// A project whose subtitles run past its clip shows the timeline's length
// when it is opened again, once its rows are filled.
void ProjectModeTest::previewLengthOfAReopenedProject()
{
    QFETCH(int, count);
    QFETCH(QString, length);
    chooseOnStartPage("NULL");
    const QString clip = makeClip(QString("reopened %1").arg(count));
    QVERIFY(!clip.isEmpty());
    // "No" declines the offer, so only the clip is imported.
    importClip(clip, "No");
    // Subtitles from 10 s on, past the four-second clip.
    addSubtitles("Late", count, 10000000);
    const QString description = m_window->project()->descriptionFile();
    QVERIFY(m_window->closeWindow());
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    newWindow();

    chooseOnStartPage(description);
    QVERIFY(m_window->isProjectMode());
    // The length is checked only after the loader has finished, when every subtitle is on the row.
    QTRY_VERIFY(!subtitleRow()->isLoading());
    QCOMPARE(shownSubtitles().size(), count);
    // The clip is back as the main video item after the reopen.
    QVERIFY(CMediaManagerInterface::getInstance()->getMainVideoItem());
    QCOMPARE(shownLength(), length);
}

// QTEST_MAIN creates the application object that the widgets need and runs every private slot of
// the test object.
QTEST_MAIN(ProjectModeTest)
#include "tst_projectmode.moc"
