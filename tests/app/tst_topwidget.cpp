/*
 * Tests the title bar (TopWidget) in project mode through its menus and slots. It checks which
 * menu entries show and can be chosen, that commands reach a recording MediaOperations, and how
 * save, Save As and auto-save show their outcome in the status label and in modal boxes. It also
 * covers log export, the folder file dialogs open on, and where the version label sits.
 * initTestCase sets up the shared state once: resources, names, skin, user data and the engine's
 * timelines. init builds a new project in a folder named after the current test and a new
 * TopWidget on the test window, and cleanup deletes them again. Modal dialogs are answered in
 * order by a ModalResponder queued before the command runs. main enters a mount namespace of its
 * own before the application starts, so the full-disk case can mount a small disk.
 */
#include "app/InterfaceLanguage.h"
#include "app/TopWidget.h"
#include "app/project/ProjectConfig.h"
#include "app/services/MediaOperations.h"
#include "common/GlobalUserData.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "media/MediaObject.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyLabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "DiskFaults.h"
#include "LabelChecks.h"
#include "TestMainWindowServices.h"
#include "TestSupport.h"

using MyQtCustom::ModalResponder;
using MyQtCustom::QCommonUtils;

namespace {

// Records every call the title bar makes on the media operations.
class RecordingMedia : public MediaOperations
{
public:
    // Each override appends "name:argument" to calls, so a test can compare the exact sequence of
    // calls as strings.
    void importMedia(const QString &path) override { calls << "importMedia:" + path; }
    void importSubtitle(const QString &path) override { calls << "importSubtitle:" + path; }
    void generateSubtitleAI() override { calls << "generateSubtitleAI"; }
    void translateSubtitleAI(const QString &language) override
    {
        calls << "translateSubtitleAI:" + language;
    }
    int videoWidth() const override { return 1920; }
    int videoHeight() const override { return 1080; }

    QStringList calls;
};

// Hidden actions and separators are skipped, so the list is what the user sees, in menu order.
QStringList visibleTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            texts << action->text();
    return texts;
}

// Matches the whole text, trailing spaces included, as in "Save ". Returns nullptr when nothing
// matches, which commandsReachTheOperations uses to fall back to the translate menu.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

using TestSupport::readFile;

// Calls `shown` each time the widget is about to show.
class ShowWatcher : public QObject
{
public:
    // The filter runs before the widget handles the event, so the callback sees the state at the
    // moment the widget becomes visible.
    ShowWatcher(QWidget *widget, std::function<void()> shown) : m_shown(std::move(shown))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_shown();
        // Returning the base result lets the show event go on to the widget.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_shown;
};

// A failed QVERIFY inside the lambda only returns from the lambda, so the box is then left
// unanswered.
ModalResponder::Answer answerBox(QMessageBox::StandardButton button)
{
    return [button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        box->button(button)->click();
    };
}

} // namespace

// The title bar's menus in the project mode, the commands behind them, the
// log export and the auto-save tick.
class TopWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void projectModeMenus();
    void entriesFollowTheOperations();
    void commandsReachTheOperations_data();
    void commandsReachTheOperations();
    void saveShowsItsOutcome();
    void saveAsThatCannotCopyAPictureFails();
    void autoSaveOnTheTick();
    void failedAutoSaveIsShown_data();
    void failedAutoSaveIsShown();
    void timerStartsAndStops();
    void logExport_data();
    void logExport();
    void fileDialogsStartOnTheDesktopOrAtHome_data();
    void fileDialogsStartOnTheDesktopOrAtHome();
    void versionNeverLiesUnderTheButtons_data();
    void versionNeverLiesUnderTheButtons();

private:
    // Makes the project's folder refuse writes while `run` runs.
    bool runWithReadOnlyProject(const std::function<void()> &run);

    TestMainWindowServices *m_services = nullptr;
    TopWidget *m_bar = nullptr;
    // Lives as long as the test object; init clears its calls before each test.
    RecordingMedia m_media;
    ProjectConfig *m_project = nullptr;
    QTemporaryDir m_scratch;
};

void TopWidgetTest::initTestCase()
{
    halcrestInitResources();
    QCommonUtils::InitName("Velmorin", "Halcrest");
    g_AppDirPath = TestSupport::appDir();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.41");
    QVERIFY(m_scratch.isValid());
    // The engine's rows the project files are written from.
    auto *manager = VESDKManager::CMediaManagerInterface::getInstance();
    // The project files are written from these two timelines, one with list id 100 and one with
    // the subtitle list id.
    manager->addTimeLine()->setListID(100);
    manager->addTimeLine()->setListID(MediaObject::kSubtitleListId);
}

void TopWidgetTest::init()
{
    m_services = new TestMainWindowServices;
    m_project = new ProjectConfig;
    // A folder per test function keeps each test's project files apart within the scratch folder.
    QVERIFY(m_project->NewProject(m_scratch.filePath(QTest::currentTestFunction()), "Film"));
    m_services->projectConfig = m_project;
    m_services->folder = m_project->projectFolder();
    m_services->media = &m_media;
    m_media.calls.clear();
    m_bar = new TopWidget(&m_services->window);
    m_bar->resize(1106, 45);
    m_bar->resetLayout();
    m_bar->loadSkin();
    m_services->window.show();
    // Entering the project mode.
    m_bar->setMenuControlsHidden(false);
}

void TopWidgetTest::cleanup()
{
    delete m_bar;
    delete m_project;
    delete m_services;
}

void TopWidgetTest::projectModeMenus()
{
    QCOMPARE(visibleTexts(m_bar->mainMenu()),
             QStringList({"Import Video/Audio ", "Import Subtitle ", "Save ", "AI Subtitle",
                          "AI Translate", "Visit website", "Contact us", "Check update", "Language",
                          "Export logs"}));
    QCOMPARE(visibleTexts(m_bar->exportMenu()),
             QStringList({"Export Video ", "Export SRT ", "Export ASS ", "Export TXT "}));
    QVERIFY(m_bar->exportButton()->isVisible());
    QVERIFY(m_bar->lineLabel()->isVisible());

    QStringList targets;
    // Each entry carries a language code in its data. commandsReachTheOperations expects that code
    // to be passed to translateSubtitleAI.
    for (QAction *action : m_bar->translateMenu()->actions())
        targets << action->text() + "=" + action->data().toString();
    QCOMPARE(targets,
             QStringList({"Chinese=zh-Hans", "Chinese-TW=zh-TW", "English=en", "Japanese=ja",
                          "Korean=ko", "French=fr", "German=de", "Spanish=es", "Russian=ru",
                          "Portuguese=pt", "Turkish=tr", "Yue=yue"}));
    // A second texts pass (a language change) refills rather than appends.
    m_bar->retranslateUi();
    // Still 12 after the second pass; an appending pass would give 24.
    QCOMPARE(m_bar->translateMenu()->actions().size(), 12);

    // Entering the tools mode takes the project entries away for good.
    m_bar->showToolButtons();
    m_bar->retranslateUi();
    QCOMPARE(
        visibleTexts(m_bar->mainMenu()),
        QStringList({"Visit website", "Contact us", "Check update", "Language", "Export logs"}));
    // The translate submenu's own action is removed from the main menu, not just hidden.
    QVERIFY(!m_bar->mainMenu()->actions().contains(m_bar->translateMenu()->menuAction()));
    QVERIFY(!m_bar->exportButton()->isVisible());
}

void TopWidgetTest::entriesFollowTheOperations()
{
    QMenu *menu = m_bar->mainMenu();
    const QStringList mediaEntries = {"Import Video/Audio ", "Import Subtitle ", "AI Subtitle",
                                      "AI Translate"};
    for (const QString &text : mediaEntries)
        QVERIFY2(entry(menu, text)->isEnabled(), qPrintable(text));
    QVERIFY(entry(menu, "Save ")->isEnabled());
    // The exports belong to the media object itself, not to the interface.
    for (QAction *action : m_bar->exportMenu()->actions())
        QVERIFY(!action->isEnabled());

    // Without operations or a project their entries cannot be chosen.
    m_services->media = nullptr;
    // An empty folder counts as no project, which disables Save.
    m_services->folder.clear();
    // Entries are re-enabled or disabled when the menu is about to show; emitting the signal
    // stands in for opening the menu.
    emit menu->aboutToShow();
    for (const QString &text : mediaEntries + QStringList{"Save "})
        QVERIFY2(!entry(menu, text)->isEnabled(), qPrintable(text));
    QVERIFY(entry(menu, "Export logs")->isEnabled());

    MediaObject media;
    // A real MediaObject enables all four exports. The pointer is cleared again at the end because
    // this local object goes before cleanup runs.
    m_services->media = &media;
    emit m_bar->exportMenu()->aboutToShow();
    QStringList enabled;
    for (QAction *action : m_bar->exportMenu()->actions())
        if (action->isEnabled())
            enabled << action->text();
    QCOMPARE(enabled, QStringList({"Export Video ", "Export SRT ", "Export ASS ", "Export TXT "}));
    m_services->media = nullptr;
}

void TopWidgetTest::commandsReachTheOperations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("call");
    QTest::newRow("import media") << "Import Video/Audio "
                                  << "importMedia:";
    QTest::newRow("import subtitle") << "Import Subtitle "
                                     << "importSubtitle:";
    QTest::newRow("speech recognition") << "AI Subtitle"
                                        << "generateSubtitleAI";
    QTest::newRow("translate to Japanese") << "Japanese"
                                           << "translateSubtitleAI:ja";
    QTest::newRow("translate to Traditional Chinese") << "Chinese-TW"
                                                      << "translateSubtitleAI:zh-TW";
}

void TopWidgetTest::commandsReachTheOperations()
{
    QFETCH(QString, text);
    QFETCH(QString, call);
    QAction *action = entry(m_bar->mainMenu(), text);
    if (!action) {
        action = entry(m_bar->translateMenu(), text);
        QVERIFY(action);
        // The translate entries are handled through the menu's triggered signal with the chosen
        // action, so the signal is emitted with it.
        emit m_bar->translateMenu()->triggered(action);
    } else {
        action->trigger();
    }
    QCOMPARE(m_media.calls, QStringList{call});
    // A translate signal without an entry does nothing.
    m_bar->translateMenu_slots(nullptr);
    QCOMPARE(m_media.calls.size(), 1);
}

// Sets the project folder and its "project" subfolder to 0555, runs `run` while permissions are
// enforced, then restores 0755 so the temporary folder can be removed. A failing check inside
// `run` only leaves the lambda, so the modes are still restored. It returns whether enforcement
// was active, and callers QVERIFY that.
bool TopWidgetTest::runWithReadOnlyProject(const std::function<void()> &run)
{
    const QString folder = m_project->projectFolder();
    const QByteArray names[2] = {QFile::encodeName(folder), QFile::encodeName(folder + "/project")};
    for (const QByteArray &name : names)
        ::chmod(name.constData(), 0555);
    bool active = false;
    {
        TestSupport::PermissionsEnforced enforced;
        active = enforced.isActive();
        run();
    }
    for (const QByteArray &name : names)
        ::chmod(name.constData(), 0755);
    return active;
}

void TopWidgetTest::saveShowsItsOutcome()
{
    QLabel *status = m_bar->statusLabel();
    // Nothing has been saved yet, so the check below shows that this save wrote the files.
    QVERIFY(!QFileInfo::exists(m_project->descriptionFile()));
    // The files are written on a worker thread: the message must not come
    // before they are all there.
    bool writtenWhenShown = false;
    ShowWatcher watcher(status, [&] {
        writtenWhenShown = QFileInfo::exists(m_project->descriptionFile()) &&
                           QFileInfo::exists(m_project->timeLineConfigFile());
    });
    entry(m_bar->mainMenu(), "Save ")->trigger();
    QTRY_VERIFY(status->isVisible());
    QVERIFY(writtenWhenShown);
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d save successful$")
                .match(status->text())
                .hasMatch());

    // Removed so that the next save has to create it again in the read-only folder, and fails.
    QFile::remove(m_project->descriptionFile());
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QVERIFY(runWithReadOnlyProject([this] {
        entry(m_bar->mainMenu(), "Save ")->trigger();
        QTRY_VERIFY(!m_project->isSaving());
    }));
    QVERIFY(responder.allAnswered());
    QVERIFY(status->text().endsWith(" save failed"));
    // The failure box must name the project's folder.
    QVERIFY2(responder.seenTexts().first().contains(m_project->projectFolder()),
             qPrintable(responder.seenTexts().first()));
}

void TopWidgetTest::saveAsThatCannotCopyAPictureFails()
{
    // A first save writes the project. The unreadable picture is then added to it, so Save As has
    // a file it cannot copy.
    entry(m_bar->mainMenu(), "Save ")->trigger();
    const QString folder = m_project->projectFolder();
    // A picture of the project that cannot be read, so it cannot be copied.
    const QString picture = folder + "/project/0123456789abcdef0123456789abcdef_thumb.png";
    QVERIFY(TestSupport::writeFile(picture, "picture"));
    QVERIFY(::chmod(QFile::encodeName(picture).constData(), 0) == 0);
    const QString target = m_scratch.filePath("save-as-target");
    QVERIFY(QDir().mkpath(target));

    ModalResponder responder;
    responder.answerNext(ModalResponder::typeFileName(target + "/Copy.stproj"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    bool active = false;
    {
        TestSupport::PermissionsEnforced enforced;
        active = enforced.isActive();
        m_bar->saveAsAction_slots();
    }
    ::chmod(QFile::encodeName(picture).constData(), 0644);
    QVERIFY(active);
    QVERIFY(responder.allAnswered());
    QVERIFY2(responder.seenTexts().last().contains(picture),
             qPrintable(responder.seenTexts().join(" | ")));
    QVERIFY(m_bar->statusLabel()->text().endsWith(" save failed"));
    // The open project stays the complete one; no project appears at the target.
    QCOMPARE(m_project->projectFolder(), folder);
    QVERIFY(!QFileInfo::exists(target + "/Copy.stproj"));
}

void TopWidgetTest::autoSaveOnTheTick()
{
    QLabel *status = m_bar->statusLabel();
    const QString description = m_project->descriptionFile();
    // The count runs to 300 ticks without a save; only the 301st tick saves.
    for (int tick = 1; tick <= 300; ++tick)
        m_bar->autoSaveTimer_slots();
    QVERIFY(!m_project->isSaving());
    QVERIFY(!QFileInfo::exists(description));
    QVERIFY(!status->isVisible());

    m_bar->autoSaveTimer_slots();
    QTRY_VERIFY(status->isVisible());
    QVERIFY(QFileInfo::exists(description));
    QVERIFY(status->text().endsWith(" Auto save successful"));

    // The message stays for twenty ticks and goes on the twenty-first.
    QFile::remove(description);
    // After the auto-save the message stays through 20 more ticks and is hidden on the 21st.
    for (int tick = 1; tick <= 20; ++tick)
        m_bar->autoSaveTimer_slots();
    QVERIFY(status->isVisible());
    m_bar->autoSaveTimer_slots();
    QVERIFY(!status->isVisible());

    // A save by hand starts the count again.
    for (int tick = 1; tick <= 200; ++tick)
        m_bar->autoSaveTimer_slots();
    // A save by hand after 221 ticks since the auto-save resets the count. The 300 ticks that
    // follow must not save, though they would exceed 300 if the count had carried on, and the
    // 301st must save.
    m_bar->saveAction_slots();
    QTRY_VERIFY(!m_project->isSaving());
    QFile::remove(description);
    for (int tick = 1; tick <= 300; ++tick)
        m_bar->autoSaveTimer_slots();
    QVERIFY(!m_project->isSaving());
    QVERIFY(!QFileInfo::exists(description));
    m_bar->autoSaveTimer_slots();
    QTRY_VERIFY(!m_project->isSaving());
    QVERIFY(QFileInfo::exists(description));
}

void TopWidgetTest::failedAutoSaveIsShown_data()
{
    QTest::addColumn<bool>("fullDisk"); // else the project's folder refuses writes
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder that refuses")
        << false << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("a full disk") << true << QString::fromLocal8Bit(std::strerror(ENOSPC));
}

// The failure names the project's folder, a long path with markup in it:
// why the save failed is shown all the same, the path gives way.
void TopWidgetTest::failedAutoSaveIsShown()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    // A folder per data row, with spaces turned into hyphens.
    const QString place = m_scratch.filePath(QString(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(place));
    std::unique_ptr<DiskFaults::SmallDisk> disk;
    if (fullDisk) {
        // A 1 MiB disk mounted at that folder. Without a mount namespace of the test's own it
        // cannot be mounted, and the row is skipped.
        disk = std::make_unique<DiskFaults::SmallDisk>(place, 1024 * 1024);
        if (!disk->isMounted())
            QSKIP("needs a mount namespace of the test's own to mount a small disk");
    }
    delete m_project;
    m_project = new ProjectConfig;
    // The path holds a comma, spaces and markup-like text. showsAsTyped below checks that the
    // label shows it literally rather than as rich text.
    QVERIFY(m_project->NewProject(place + "/Summer holidays, the long cut/Film <b>&amp;", "Film"));
    m_services->projectConfig = m_project;
    m_services->folder = m_project->projectFolder();
    // The texts pass places the status line, as start-up does.
    m_bar->retranslateUi();
    for (int tick = 1; tick <= 300; ++tick)
        m_bar->autoSaveTimer_slots();
    if (fullDisk) {
        // Fills the disk just before the 301st tick, which runs the auto-save.
        QVERIFY(disk->leaveRoom(0));
        m_bar->autoSaveTimer_slots();
        QTRY_VERIFY(!m_project->isSaving());
    } else {
        QVERIFY(runWithReadOnlyProject([this] {
            m_bar->autoSaveTimer_slots();
            QTRY_VERIFY(!m_project->isSaving());
        }));
    }
    QLabel *status = m_bar->statusLabel();
    QVERIFY(status->isVisible());
    // All of it in the tip.
    const QString whole = status->toolTip();
    QVERIFY2(whole.contains(" Auto save failed: ") && whole.contains(m_project->projectFolder()) &&
                 whole.endsWith(": " + reason),
             qPrintable(whole));
    // The label shows it whole but for the middle of the path, which is
    // shortened as far as the label needs, and it fits the label, words
    // wrapped as the label wraps them.
    const QString shown = status->text();
    // The ellipsis marks where the path was shortened. The text before it must start the tooltip's
    // text and the text after it must end it.
    const int cut = shown.indexOf(QChar(0x2026));
    QVERIFY2(cut > 0 && whole.startsWith(shown.left(cut)) && whole.endsWith(shown.mid(cut + 1)),
             qPrintable(shown));
    QVERIFY2(shown.left(cut).contains(" Auto save failed: The file /") &&
                 shown.endsWith(" could not be written: " + reason),
             qPrintable(shown));
    QVERIFY(status->wordWrap());
    // Measures the shown text wrapped at the label's width with room to spare in height, then
    // requires that it fits the label's width and height.
    const QRect needed = status->fontMetrics().boundingRect(
        QRect(QPoint(0, 0), QSize(status->width(), 1000)), Qt::TextWordWrap, shown);
    QVERIFY2(needed.width() <= status->width() && needed.height() <= status->height(),
             qPrintable(shown));
    QVERIFY(TestSupport::showsAsTyped(status));
}

void TopWidgetTest::timerStartsAndStops()
{
    QTimer *timer = m_bar->autoSaveTimer();
    QVERIFY(!timer->isActive());
    m_bar->startAutoSaveTimer();
    QVERIFY(timer->isActive());
    // One tick per 1000 ms, which makes 300 ticks about five minutes.
    QCOMPARE(timer->interval(), 1000);
    m_bar->stopAutoSaveTimer();
    QVERIFY(!timer->isActive());
}

void TopWidgetTest::logExport_data()
{
    // Rows: cancel, a new file, an overwrite confirmed with Yes, no log to export, and a target
    // folder that refuses writes.
    QTest::addColumn<QString>("target"); // "" cancels the dialog
    QTest::addColumn<bool>("logExists");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QByteArray>("expected"); // the target's content afterwards
    QTest::addColumn<QString>("message");     // "" for none

    QTest::newRow("cancelled") << "" << true << false << false << QByteArray() << "";
    QTest::newRow("new file") << "new.log" << true << false << false << QByteArray("log lines\n")
                              << "";
    QTest::newRow("overwrite confirmed")
        << "old.log" << true << true << false << QByteArray("log lines\n") << "";
    QTest::newRow("no log yet") << "new.log" << false << false << false << QByteArray()
                                << "The log file not exist, Please export the log after a "
                                   "problem occurs";
    QTest::newRow("folder refuses") << "locked/new.log" << true << false << true << QByteArray()
                                    << "The log could not be saved to ";
}

void TopWidgetTest::logExport()
{
    QFETCH(QString, target);
    QFETCH(bool, logExists);
    QFETCH(bool, targetExists);
    QFETCH(bool, readOnly);
    QFETCH(QByteArray, expected);
    QFETCH(QString, message);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString log = QCommonUtils::LogFilePath();
    // Removed first so that logExists alone decides whether there is a log to export.
    QFile::remove(log);
    if (logExists)
        QVERIFY(TestSupport::writeFile(log, "log lines\n"));
    const QString path = target.isEmpty() ? QString() : folder.filePath(target);
    if (!path.isEmpty())
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (targetExists)
        QVERIFY(TestSupport::writeFile(path, "older"));

    ModalResponder responder;
    // Answers are queued in the order the boxes come: the file dialog, then the overwrite
    // question, then the message.
    if (path.isEmpty()) {
        responder.answerNext(ModalResponder::reject());
    } else {
        responder.answerNext(ModalResponder::typeFileName(path));
        if (targetExists)
            responder.answerNext(answerBox(QMessageBox::Yes));
        if (!message.isEmpty())
            responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    }
    const QByteArray lockedFolder = QFile::encodeName(QFileInfo(path).absolutePath());
    // The target's folder refuses writes only while the export runs; enforcement ends with the
    // block, before the mode is restored.
    if (readOnly) {
        ::chmod(lockedFolder.constData(), 0555);
        TestSupport::PermissionsEnforced enforced;
        QVERIFY(enforced.isActive());
        m_bar->exportlogsAction_slots();
    } else {
        m_bar->exportlogsAction_slots();
    }
    if (readOnly)
        ::chmod(lockedFolder.constData(), 0755);

    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    // When nothing should be written to a target that did not exist before, it must still not
    // exist.
    if (!path.isEmpty() && !expected.isEmpty())
        QCOMPARE(readFile(path), expected);
    if (!path.isEmpty() && expected.isEmpty() && !targetExists)
        QVERIFY(!QFileInfo::exists(path));
    // Every box that came was expected (an unexpected one is counted above).
    const QStringList seen = responder.seenTexts();
    if (!message.isEmpty())
        QVERIFY2(TestSupport::anyHoldsAll(seen, {message}), qPrintable(seen.join(" | ")));
    QDir(folder.path()).removeRecursively();
}

void TopWidgetTest::fileDialogsStartOnTheDesktopOrAtHome_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("proposal"); // the file name proposed, as a pattern
    // Each command with and without a Desktop folder. The proposal is a pattern: the log name ends
    // in 14 digits.
    for (const bool desktop : {true, false}) {
        const QString where = desktop ? ", with a Desktop" : ", without a Desktop";
        QTest::newRow(qPrintable("save as" + where)) << "save as" << desktop << "Film\\.stproj";
        QTest::newRow(qPrintable("export logs" + where))
            << "export logs" << desktop << "DorvelCaption-\\d{14}\\.log";
    }
}

// With no folder remembered, the dialog opens on the Desktop; a home without
// one opens the home folder, never the program's working folder.
void TopWidgetTest::fileDialogsStartOnTheDesktopOrAtHome()
{
    QFETCH(QString, command);
    QFETCH(bool, desktop);
    QFETCH(QString, proposal);
    const QString home = QDir::homePath();
    const QString desktopFolder = home + "/Desktop";
    // Removed first so that the row alone decides whether a Desktop exists, and removed again
    // after the command.
    QDir(desktopFolder).removeRecursively();
    if (desktop)
        QVERIFY(QDir().mkpath(desktopFolder));
    // Both the remembered Save As folder and the responder's remembered dialog folder are
    // forgotten, so the dialog must choose its own starting folder.
    QSettings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName())
        .remove("lastsaveasfolder");
    ModalResponder::forgetLastFileDialogFolder();
    QString shownFolder;
    QString proposed;
    ModalResponder responder;
    responder.answerNext(ModalResponder::noteFileDialog(&shownFolder, &proposed));
    if (command == "save as")
        m_bar->saveAsAction_slots();
    else
        m_bar->exportlogsAction_slots();
    QDir(desktopFolder).removeRecursively();
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    const QString expected = desktop ? desktopFolder : home;
    QCOMPARE(shownFolder, expected);
    // The proposal must be the whole path: the expected folder, a slash, then a name matching the
    // pattern.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(expected) + "/" + proposal + "$")
                 .match(proposed)
                 .hasMatch(),
             qPrintable(proposed));
}

void TopWidgetTest::versionNeverLiesUnderTheButtons_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // Each language at 1106 and 1920 pixels wide.
    for (const char *language : {"EN", "ZH"}) {
        // The window's first size, and maximised on a common screen.
        for (int width : {1106, 1920})
            QTest::addRow("%s, %d wide", language, width) << QString(language) << width;
    }
}

void TopWidgetTest::versionNeverLiesUnderTheButtons()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    InterfaceLanguage::install(InterfaceLanguage::folder(), language);
    QCommonUtils::setFontFamily(language);
    // The main window's resize runs the layout and the texts pass.
    m_bar->resize(width, 45);
    m_bar->resetLayout();
    m_bar->retranslateUi();
    // Put back even if a check below fails, so later tests run in English.
    const auto restoreEnglish = qScopeGuard([] {
        InterfaceLanguage::install(InterfaceLanguage::folder(), "EN");
        QCommonUtils::setFontFamily("EN");
    });

    MyQtCustom::MyLabel *version = m_bar->versionLabel();
    // The version comes from the "1.0.41" given to GlobalUserData in initTestCase.
    QCOMPARE(version->text(), QString(language == "ZH" ? "版本：1.0.41" : "Ver: 1.0.41"));
    QVERIFY(version->isVisible());
    // The whole text must fit the label's contents width, so no part of it is cut off.
    QVERIFY(version->fontMetrics().horizontalAdvance(version->text()) <=
            version->contentsRect().width());
    const QList<QWidget *> buttons{m_bar->menuButton(), m_bar->lineLabel(), m_bar->exportButton()};
    for (QWidget *button : buttons) {
        QVERIFY(button->isVisible());
        QVERIFY2(!version->geometry().intersects(button->geometry()),
                 qPrintable(QString("version at x %1..%2, a button at x %3..%4")
                                .arg(version->x())
                                .arg(version->geometry().right())
                                .arg(button->x())
                                .arg(button->geometry().right())));
    }
    // What the user sees of the buttons, and of the gap left of them, is the
    // same with the version hidden.
    const QRect controls = m_bar->exportButton()
                               ->geometry()
                               .united(m_bar->menuButton()->geometry())
                               .adjusted(-10, 0, 0, 0);
    // The grab covers the menu and export buttons and 10 px to their left. Identical images with
    // the version shown and hidden mean the version draws nothing there.
    const QImage shown = m_bar->grab(controls).toImage();
    version->hide();
    const QImage hidden = m_bar->grab(controls).toImage();
    version->show();
    QVERIFY(shown == hidden);

    // Without the Export button (the tools mode), the version keeps its place.
    m_bar->showToolButtons();
    // In tools mode the version sits at width − 234: x 872 at 1106 wide and x 1686 at 1920 wide,
    // always 8 px down and 100 × 24.
    QCOMPARE(version->geometry(), QRect(width - 34 - 200, 8, 100, 24));
    QVERIFY(!version->geometry().intersects(m_bar->menuButton()->geometry()));
}

int main(int argc, char *argv[])
{
    // Before the first thread: the small disks are the test's own.
    DiskFaults::enterOwnMountNamespace();
    QApplication application(argc, argv);
    TopWidgetTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_topwidget.moc"
