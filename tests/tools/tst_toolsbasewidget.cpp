/*
 * Tests the shared batch page base. FakePage adds a FakeItem for each record; the test ends each
 * job by hand with finish, and every start is appended to the page's startLog. Through these, the
 * tests pin the scheduler: at most two running, starts in list order, and a freed place handed on
 * when an item ends or is gone after deletion. They also cover the convert/abort swap, selection,
 * and adding files with or without probing. The output-folder tests drive chooseOutputFolder and
 * the folder dialog through ModalResponder, check that the choice is shared by every page through
 * s_outputType and s_outFolder, and check that a new page restores it from QSettings.
 */
#include "FakePrograms.h"
#include "TestSupport.h"

#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/GenVideoSubtitleItemData.h"
#include "tools/ToolsBaseWidget.h"
#include "tools/VoiceData.h"
#include "tools/VoiceItemWidget.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyTableListWidget.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <unistd.h>

namespace {

// An item whose job the test ends by hand; it records the order of starts.
class FakeItem : public VoiceData
{
public:
    // Points at the owning page's startLog.
    explicit FakeItem(QStringList *startLog) : m_startLog(startLog) {}

    void startConvert() override
    {
        // The base call comes first, so the item is already running when it is logged and when
        // onStart counts running items. endsAtOnce finishes inside the start call, as an item
        // whose output already exists would.
        VoiceData::startConvert();
        m_startLog->append(fileName);
        if (onStart)
            onStart();
        if (endsAtOnce)
            finish(StateDone);
    }
    void stopConvert() override
    {
        // Counted on every call, even when not running, so the abort test can see exactly one stop
        // per item. Only a running item turns stopped and reports its end.
        ++stops;
        if (state != StateRunning)
            return;
        state = StateStopped;
        emit convertfinished(this);
    }
    void finish(int endState)
    {
        // The state is set before the signal so that the page, on receiving convertfinished, sees
        // the final state.
        state = endState;
        emit convertfinished(this);
    }

    int stops = 0;
    bool endsAtOnce = false;
    std::function<void()> onStart;

private:
    QStringList *m_startLog;
};

class FakePage : public ToolsBaseWidget
{
public:
    void addItemData(VoiceData *record) override
    {
        ToolsBaseWidget::addItemData(record);
        // The base bookkeeping runs first. Every record then gets a FakeItem, which is what makes
        // the static_cast in at() valid.
        appendToolItem(new FakeItem(&startLog), record);
    }

    FakeItem *at(int index) const { return static_cast<FakeItem *>(items().at(index)); }
    // True when the page is idle, meaning Convert is visible and Abort is hidden.
    bool convertShown() const { return !convertButton->isHidden() && abortButton->isHidden(); }

    QStringList startLog;
};

// Picks `folder` in the folder dialog, typed as a user would.
MyQtCustom::ModalResponder::Answer pickFolder(const QString &folder)
{
    // Types into the dialog's name field (a non-native QFileDialog). Accepting is queued, so it
    // runs only after this answer returns.
    return [folder](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Directory"));
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText(folder);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

QStringList names(const QList<VoiceData *> &items)
{
    QStringList result;
    for (const VoiceData *item : items)
        result << item->fileName;
    return result;
}

// States as the tests read them: -1 new, 0 waiting, 1 running, 2 done, 3 failed, 4 stopped.
QList<int> states(const QList<VoiceData *> &items)
{
    QList<int> result;
    for (const VoiceData *item : items)
        result << item->state;
    return result;
}

// The local files handed to the desktop to be opened.
class OpenedFiles : public QObject
{
    Q_OBJECT

public:
    // Takes over file URLs, so opening the output folder lands in paths instead of a desktop
    // program. The destructor gives the scheme back for later tests.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QStringList paths;

public slots:
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

} // namespace

class TestToolsBaseWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyListShowsHelpAndFirstItemShowsBar();
    void layoutPlacesOpenAndConvert();
    void schedulerRunsTwoAtATimeInListOrder();
    void itemsEndingInsideTheirStartNeverRaiseTheLimit();
    void movedItemStartsEarlier();
    void convertAfterBatchRunsEveryItemAgain();
    void failingItemDoesNotStopTheBatch();
    void itemsEndingAtOnceLeaveConvertShown();
    void abortTakesWaitingItemsOutOfTheQueue();
    void deletingRunningItemStopsItAndStartsNext();
    void deletingSelectedItemLeavesNoSelection();
    void clickOnOnlyItemSelectsNothing();
    void rowConvertRequestQueuesOneItem();
    void setAllItemsStateShowsConvert();
    void itemsFromPathsWithoutProbe();
    void filesAddedDuringProbeAreKept();
    void addDialogQueuesAllAndRemembersFirstFolder();
    void outputFolderChoice_data();
    void outputFolderChoice();
    void sourceActionRestoresSourceFolder();
    void outputChoiceShowsOnEveryPage();
    void outputChoiceAfterRestart_data();
    void outputChoiceAfterRestart();
    void pickedFolderWithABackslashIsKept();
    void refusedFolderSaysWhy_data();
    void refusedFolderSaysWhy();

private:
    FakePage *makePage(int itemCount);

    FakePage *m_page = nullptr;
    QTemporaryDir m_work;
};

void TestToolsBaseWidget::initTestCase()
{
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_work.isValid());
}

void TestToolsBaseWidget::init()
{
    // Wipes stored settings so a folder stored by one test is not restored in the next.
    QSettings(QStringLiteral("Velmorin"), QStringLiteral("Halcrest")).clear();
    ToolsBaseWidget::s_outputType = 0;
}

void TestToolsBaseWidget::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

FakePage *TestToolsBaseWidget::makePage(int itemCount)
{
    m_page = new FakePage;
    // Set before layout, so the list spans the full width unless a test turns the panel on.
    m_page->showSidePanel = false;
    m_page->resize(1100, 640);
    m_page->show();
    m_page->layoutWidgets();
    m_page->updateStyleSheet();
    m_page->retranslateUi();
    QStringList paths;
    // The files need not exist, because addItemsFromPaths adds rows without probing them.
    for (int i = 1; i <= itemCount; ++i)
        paths << m_work.filePath(QStringLiteral("item%1.mp4").arg(i));
    if (!paths.isEmpty())
        m_page->addItemsFromPaths(paths);
    return m_page;
}

void TestToolsBaseWidget::emptyListShowsHelpAndFirstItemShowsBar()
{
    FakePage *page = makePage(0);
    QVERIFY(page->helpWidget->isVisible());
    QVERIFY(!page->bottomBar->isVisible());
    QCOMPARE(page->itemList->m_itemWidgets.size(), 0);

    page->addItemsFromPaths({m_work.filePath("first.mp4")});
    QVERIFY(!page->helpWidget->isVisible());
    QVERIFY(page->bottomBar->isVisible());
    QVERIFY(page->convertShown());
    // The pool of rows is made with the first item, and only once.
    QCOMPARE(page->itemList->m_itemWidgets.size(), 30);
    page->addItemsFromPaths({m_work.filePath("second.mp4")});
    QCOMPARE(page->itemList->m_itemWidgets.size(), 30);
    QVERIFY(page->backupButton->isHidden());
}

void TestToolsBaseWidget::layoutPlacesOpenAndConvert()
{
    FakePage *page = makePage(1);
    QVERIFY(page->chooseOutputFolder(m_work.path()));
    page->retranslateUi();
    QCOMPARE(page->listArea->width(), page->width());
    QCOMPARE(page->convertButton->geometry(), page->abortButton->geometry());
    QVERIFY(page->convertButton->width() >= 120);
    const QRect open = page->openOutputButton->geometry();
    // Convert sits 72 px right of the Open button. Select, Open and the path label touch edge to
    // edge.
    QCOMPARE(open.x() + open.width() + 72, page->convertButton->x());
    QCOMPARE(page->selectOutputButton->geometry().right() + 1, open.x());
    QCOMPARE(page->outputPathLabel->geometry().right() + 1, page->selectOutputButton->x());

    page->showSidePanel = true;
    page->layoutWidgets();
    page->retranslateUi();
    // With the panel on, it starts 12 px right of the list, and the Open button's right edge
    // follows the list's.
    QCOMPARE(page->listArea->geometry().right() + 1 + 12, page->sidePanel->x());
    QCOMPARE(page->openOutputButton->geometry().right() + 1,
             page->listArea->geometry().right() + 1);
}

void TestToolsBaseWidget::schedulerRunsTwoAtATimeInListOrder()
{
    FakePage *page = makePage(5);
    page->convertButton_slots();
    QCOMPARE(states(page->items()), (QList<int>{1, 1, 0, 0, 0}));
    QCOMPARE(page->startLog, (QStringList{"item1.mp4", "item2.mp4"}));
    QVERIFY(!page->convertShown());

    // Ending item2 while item1 still runs hands its place to item3, the next waiting in list
    // order.
    page->at(1)->finish(VoiceData::StateDone);
    QCOMPARE(states(page->items()), (QList<int>{1, 2, 1, 0, 0}));
    page->at(0)->finish(VoiceData::StateDone);
    page->at(2)->finish(VoiceData::StateDone);
    QCOMPARE(states(page->items()), (QList<int>{2, 2, 2, 1, 1}));
    page->at(3)->finish(VoiceData::StateDone);
    QVERIFY(!page->convertShown());
    page->at(4)->finish(VoiceData::StateDone);
    QVERIFY(page->convertShown());
    QCOMPARE(page->startLog,
             (QStringList{"item1.mp4", "item2.mp4", "item3.mp4", "item4.mp4", "item5.mp4"}));
}

void TestToolsBaseWidget::itemsEndingInsideTheirStartNeverRaiseTheLimit()
{
    // Five of fifteen outputs exist already: those items end inside their start.
    FakePage *page = makePage(15);
    // Measured at each start. Items that end inside their own start must free their place before
    // the next start, never alongside it.
    int mostRunning = 0;
    for (int i = 0; i < 15; ++i) {
        page->at(i)->endsAtOnce = i < 5;
        page->at(i)->onStart = [&] {
            int running = 0;
            for (VoiceData *item : page->items())
                running += item->state == VoiceData::StateRunning;
            mostRunning = std::max(mostRunning, running);
        };
    }
    page->convertButton_slots();
    // Items 1 to 5 end inside their starts, so when the call returns items 6 and 7 run and items 8
    // to 15 wait.
    QCOMPARE(states(page->items()), (QList<int>{2, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (int i = 5; i < 15; ++i)
        page->at(i)->finish(VoiceData::StateDone);
    QCOMPARE(page->startLog.size(), 15);
    QCOMPARE(mostRunning, 2);
    QVERIFY(page->convertShown());
}

void TestToolsBaseWidget::movedItemStartsEarlier()
{
    FakePage *page = makePage(5);
    FakeItem *fifth = page->at(4);
    // Four moves up bring item5 to the top, giving item5, item1, item2, item3, item4.
    for (int i = 0; i < 4; ++i)
        page->Convertitem_moveup(fifth);
    page->Convertitem_movedown(page->at(1)); // item1 goes below item2
    QCOMPARE(names(page->items()),
             (QStringList{"item5.mp4", "item2.mp4", "item1.mp4", "item3.mp4", "item4.mp4"}));
    page->convertButton_slots();
    QCOMPARE(page->startLog, (QStringList{"item5.mp4", "item2.mp4"}));
    // Finishing item5 starts item1, the next waiting item in the new order.
    page->at(0)->finish(VoiceData::StateDone);
    QCOMPARE(page->startLog.last(), QStringLiteral("item1.mp4"));
}

void TestToolsBaseWidget::convertAfterBatchRunsEveryItemAgain()
{
    FakePage *page = makePage(3);
    page->convertButton_slots();
    page->at(0)->finish(VoiceData::StateDone);
    page->at(1)->finish(VoiceData::StateFailed);
    page->at(2)->finish(VoiceData::StateDone);
    QVERIFY(page->convertShown());
    page->startLog.clear();
    // Done and failed items alike are queued again, and the first two start.
    page->convertButton_slots();
    QCOMPARE(states(page->items()), (QList<int>{1, 1, 0}));
    QCOMPARE(page->startLog, (QStringList{"item1.mp4", "item2.mp4"}));
}

void TestToolsBaseWidget::failingItemDoesNotStopTheBatch()
{
    FakePage *page = makePage(3);
    page->convertButton_slots();
    page->at(0)->finish(VoiceData::StateFailed);
    // A failure frees a place just as success does, so items 2 and 3 now run.
    QCOMPARE(states(page->items()), (QList<int>{3, 1, 1}));
}

void TestToolsBaseWidget::itemsEndingAtOnceLeaveConvertShown()
{
    FakePage *page = makePage(3);
    for (int i = 0; i < 3; ++i)
        page->at(i)->endsAtOnce = true;
    page->convertButton_slots();
    // All three end inside their starts, so Abort is never left showing.
    QCOMPARE(states(page->items()), (QList<int>{2, 2, 2}));
    QCOMPARE(page->startLog.size(), 3);
    QVERIFY(page->convertShown());
}

void TestToolsBaseWidget::abortTakesWaitingItemsOutOfTheQueue()
{
    FakePage *page = makePage(5);
    page->convertButton_slots();
    page->abortButton_slots();
    // Running items were stopped, waiting ones went back to new; the stopped
    // items' end reports started nothing.
    QCOMPARE(states(page->items()), (QList<int>{4, 4, -1, -1, -1}));
    QCOMPARE(page->startLog.size(), 2);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(page->at(i)->stops, 1);
    QVERIFY(page->convertShown());

    page->convertButton_slots();
    QCOMPARE(states(page->items()), (QList<int>{1, 1, 0, 0, 0}));
}

void TestToolsBaseWidget::deletingRunningItemStopsItAndStartsNext()
{
    FakePage *page = makePage(4);
    page->convertButton_slots();
    FakeItem *running = page->at(0);
    QPointer<FakeItem> watch(running);
    // The running item is stopped at once. Its place passes on only after DeferredDelete is
    // flushed, and the next start is polled for up to the hang limit.
    page->ItemDeleted_slots(running);
    QCOMPARE(running->stops, 1);
    QCOMPARE(names(page->items()), (QStringList{"item2.mp4", "item3.mp4", "item4.mp4"}));
    // The freed place is handed on only once the deleted item (and with it
    // its programs) is gone.
    QCOMPARE(states(page->items()), (QList<int>{1, 0, 0}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watch.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(states(page->items()), (QList<int>{1, 1, 0}),
                              FakePrograms::kHangLimitMs);
}

void TestToolsBaseWidget::deletingSelectedItemLeavesNoSelection()
{
    FakePage *page = makePage(3);
    page->Clickeditem_slots(page->at(1));
    QCOMPARE(page->currentItem, page->at(1));
    QVERIFY(page->at(1)->selected);
    page->Clickeditem_slots(page->at(2));
    QVERIFY(!page->at(1)->selected);
    QVERIFY(page->at(2)->selected);
    // Deleting the selected item clears currentItem. The two deletions at index 0 then remove
    // item1 and item2, emptying the list.
    page->ItemDeleted_slots(page->at(2));
    QCOMPARE(page->currentItem, nullptr);
    page->ItemDeleted_slots(page->at(0));
    page->ItemDeleted_slots(page->at(0));
    QVERIFY(page->helpWidget->isVisible());
    QVERIFY(!page->bottomBar->isVisible());
}

void TestToolsBaseWidget::clickOnOnlyItemSelectsNothing()
{
    FakePage *page = makePage(1);
    // With a single item a click selects nothing, and a null click also leaves nothing selected.
    page->Clickeditem_slots(page->at(0));
    QCOMPARE(page->currentItem, nullptr);
    QVERIFY(!page->at(0)->selected);
    page->Clickeditem_slots(nullptr);
    QCOMPARE(page->currentItem, nullptr);
}

void TestToolsBaseWidget::rowConvertRequestQueuesOneItem()
{
    FakePage *page = makePage(3);
    // The row is found through the list's row pool. Its start button queues only that item, which
    // runs at once while the others stay new (-1), not waiting.
    auto *row =
        qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(page->at(2)));
    QVERIFY(row);
    row->startButton_slots();
    QCOMPARE(states(page->items()), (QList<int>{-1, -1, 1}));
    QVERIFY(!page->convertShown());
}

void TestToolsBaseWidget::setAllItemsStateShowsConvert()
{
    FakePage *page = makePage(3);
    page->convertButton_slots();
    QVERIFY(!page->convertShown());
    // Setting every state directly also brings Convert back.
    page->setAllItemsState(VoiceData::StateNew);
    QCOMPARE(states(page->items()), (QList<int>{-1, -1, -1}));
    QVERIFY(page->convertShown());
}

void TestToolsBaseWidget::itemsFromPathsWithoutProbe()
{
    const QString existing = m_work.filePath("real.srt");
    // A 5-byte file is written for the size check. The missing file still gets a row, with size 0
    // and hasVideo 0.
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    FakePage *page = makePage(0);
    page->addItemsFromPaths({existing, m_work.filePath("missing.srt")});
    QCOMPARE(page->items().size(), 2);
    QCOMPARE(page->at(0)->fileName, QStringLiteral("real.srt"));
    QCOMPARE(page->at(0)->fileSize, qint64(5));
    QCOMPARE(page->at(1)->fileSize, qint64(0));
    QCOMPARE(page->at(1)->hasVideo, 0);
}

void TestToolsBaseWidget::filesAddedDuringProbeAreKept()
{
    QStringList clips;
    // Real clips are needed because addFiles probes them, which is why the test waits. The second
    // call can arrive during the first probe, and all three must be kept in order, with
    // pendingFiles empty afterwards.
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"}) {
        clips << m_work.filePath(name);
        QVERIFY(TestSupport::makeMedia(
            clips.last(), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1"}));
    }
    FakePage *page = makePage(0);
    page->addFiles({clips.at(0)});
    page->addFiles({clips.at(1), clips.at(2)});
    QVERIFY(FakePrograms::waitUntil([&] { return page->items().size() == 3; }));
    QCOMPARE(names(page->items()), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
    QVERIFY(page->pendingFiles.isEmpty());
    QVERIFY(page->bottomBar->isVisible());
}

void TestToolsBaseWidget::addDialogQueuesAllAndRemembersFirstFolder()
{
    QStringList clips;
    for (const char *name : {"x.mp4", "y.mp4"}) {
        clips << m_work.filePath(name);
        QVERIFY(TestSupport::makeMedia(
            clips.last(), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1"}));
    }
    // The dialog opens in this stored folder. Two names are typed as one quoted string, and the
    // folder is stored again with a trailing slash.
    MyQtCustom::QCommonUtils::SetUserUsedPath("addVideoPath", m_work.path());
    FakePage *page = makePage(0);
    MyQtCustom::ModalResponder responder;
    responder.answerNext([](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Files"));
        dialog->selectFile("\"x.mp4\" \"y.mp4\"");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    page->addfileButton_slots();
    QVERIFY(responder.allAnswered());
    QVERIFY(FakePrograms::waitUntil([&] { return page->items().size() == 2; }));
    QCOMPARE(names(page->items()), (QStringList{"x.mp4", "y.mp4"}));
    QCOMPARE(MyQtCustom::QCommonUtils::GetUserUsedPath("addVideoPath"), m_work.path() + "/");
}

void TestToolsBaseWidget::outputFolderChoice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("writable folder") << "writable" << true;
    QTest::newRow("folder holding Lang_config") << "taken" << false;
    QTest::newRow("folder nobody can write") << "proc" << false;
    QTest::newRow("read-only folder") << "readonly" << false;
    QTest::newRow("missing folder") << "missing" << false;
}

void TestToolsBaseWidget::outputFolderChoice()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QTemporaryDir scratch;
    // A fresh scratch folder per row, with a space in its name.
    QString folder = scratch.filePath("out folder");
    QVERIFY(QDir().mkpath(folder));
    const QString taken = folder + "/Lang_config";
    if (kind == "taken") {
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
    } else if (kind == "proc") {
        folder = "/proc";
    } else if (kind == "readonly") {
        // The superuser ignores permission bits, so the read-only row cannot fail for root.
        if (geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    } else if (kind == "missing") {
        folder = scratch.filePath("nowhere");
    }

    FakePage *page = makePage(1);
    const QString labelBefore = page->outputPathLabel->text();
    QCOMPARE(page->chooseOutputFolder(folder), accepted);
    if (accepted) {
        QCOMPARE(ToolsBaseWidget::s_outputType, 1);
        QCOMPARE(ToolsBaseWidget::s_outFolder, folder);
        QCOMPARE(page->outputPathLabel->text(), folder);
        QVERIFY(!page->openOutputButton->isHidden());
        // Accepting must leave no file named Lang_config behind. In the taken row, the existing
        // file keeps its bytes.
        QVERIFY(!QFileInfo::exists(taken));
        const QSettings settings(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
        QCOMPARE(settings.value("OutFolder").toString(), folder);
    } else {
        QCOMPARE(ToolsBaseWidget::s_outputType, 0);
        QCOMPARE(page->outputPathLabel->text(), labelBefore);
        QVERIFY(page->openOutputButton->isHidden());
    }
    if (kind == "taken") {
        QFile file(taken);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("mine"));
    }
    // Write permission is given back so the temporary folder can be removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestToolsBaseWidget::sourceActionRestoresSourceFolder()
{
    FakePage *page = makePage(1);
    QVERIFY(page->chooseOutputFolder(m_work.path()));
    page->thesameAction->trigger();
    QCOMPARE(ToolsBaseWidget::s_outputType, 0);
    QCOMPARE(page->outputPathLabel->text(), QStringLiteral("Same directory as the source file"));
    QVERIFY(page->openOutputButton->isHidden());
}

void TestToolsBaseWidget::outputChoiceShowsOnEveryPage()
{
    FakePage *page = makePage(1);
    // A second page that is never shown. `later` is built after the choice and takes it up when
    // constructed.
    FakePage other;
    other.layoutWidgets();
    other.retranslateUi();
    QCOMPARE(other.outputPathLabel->text(), QStringLiteral("Same directory as the source file"));

    // A folder chosen on one page is shown at once on the other, and a page
    // made afterwards keeps it rather than starting beside the sources.
    QVERIFY(page->chooseOutputFolder(m_work.path()));
    QCOMPARE(other.outputPathLabel->text(), m_work.path());
    QVERIFY(!other.openOutputButton->isHidden());
    FakePage later;
    QCOMPARE(ToolsBaseWidget::s_outputType, 1);
    QCOMPARE(later.outputPathLabel->text(), m_work.path());
    QCOMPARE(page->outputPathLabel->text(), m_work.path());

    // Back beside the sources, from the other page.
    other.thesameAction->trigger();
    QCOMPARE(ToolsBaseWidget::s_outputType, 0);
    for (FakePage *shown : {page, &other, &later}) {
        QCOMPARE(shown->outputPathLabel->text(),
                 QStringLiteral("Same directory as the source file"));
        QVERIFY(shown->openOutputButton->isHidden());
    }
}

void TestToolsBaseWidget::outputChoiceAfterRestart_data()
{
    QTest::addColumn<bool>("intoFolder");
    QTest::newRow("into a folder") << true;
    QTest::newRow("beside the sources") << false;
}

void TestToolsBaseWidget::outputChoiceAfterRestart()
{
    QFETCH(bool, intoFolder);
    FakePage *page = makePage(1);
    QVERIFY(page->chooseOutputFolder(m_work.path()));
    if (!intoFolder)
        page->thesameAction->trigger();
    delete m_page;
    m_page = nullptr;

    // A new run starts from what is stored, not from this run's memory.
    ToolsBaseWidget::s_outputType = intoFolder ? 0 : 1;
    ToolsBaseWidget::s_outFolder.clear();
    FakePage restarted;
    restarted.layoutWidgets();
    restarted.retranslateUi();
    QCOMPARE(ToolsBaseWidget::s_outputType, intoFolder ? 1 : 0);
    QCOMPARE(ToolsBaseWidget::s_outFolder, m_work.path());
    QCOMPARE(restarted.outputPathLabel->text(),
             intoFolder ? m_work.path() : QStringLiteral("Same directory as the source file"));
    QCOMPARE(restarted.openOutputButton->isHidden(), !intoFolder);
}

void TestToolsBaseWidget::pickedFolderWithABackslashIsKept()
{
    // A backslash is part of a folder's name here, as any other character.
    QTemporaryDir scratch;
    // The name holds a backslash. The final entryList check proves it made one folder, not a
    // nested path.
    const QString folder = scratch.filePath("o\\ut");
    QVERIFY(QDir().mkpath(folder));
    FakePage *page = makePage(1);
    MyQtCustom::ModalResponder responder;
    responder.answerNext(pickFolder(folder));
    page->changeoutputAction->trigger();
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QCOMPARE(ToolsBaseWidget::s_outputType, 1);
    QCOMPARE(ToolsBaseWidget::s_outFolder, folder);
    QCOMPARE(page->outputPathLabel->text(), folder);
    // Output goes into the chosen folder with the language before .srt; an empty language gives
    // plain talk.srt.
    QCOMPARE(GenVideoSubtitleItemData::outputPathFor("/v/talk.mp4", "de"), folder + "/talk.de.srt");
    OpenedFiles opened;
    page->openOutputButton_slots();
    QCOMPARE(opened.paths, QStringList{folder});

    // The next start takes the folder as it was stored.
    delete m_page;
    m_page = nullptr;
    ToolsBaseWidget::s_outputType = 0;
    ToolsBaseWidget::s_outFolder.clear();
    FakePage restarted;
    QCOMPARE(ToolsBaseWidget::s_outputType, 1);
    QCOMPARE(ToolsBaseWidget::s_outFolder, folder);
    QCOMPARE(GenVideoSubtitleItemData::outputPathFor("/v/talk.mp4", ""), folder + "/talk.srt");
    QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"o\\ut"});
}

void TestToolsBaseWidget::refusedFolderSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder holding Lang_config") << "taken"
                                                << "It holds a file named Lang_config";
    QTest::newRow("read-only folder") << "readonly"
                                      << "Permission denied";
}

void TestToolsBaseWidget::refusedFolderSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("out");
    QVERIFY(QDir().mkpath(folder));
    if (kind == "taken")
        QVERIFY(TestSupport::writeFile(folder + "/Lang_config", "mine"));
    FakePage *page = makePage(1);
    MyQtCustom::ModalResponder responder;
    responder.answerNext(pickFolder(folder));
    // The second answer closes the refusal message with OK. seenTexts keeps that message's text
    // for the checks below.
    responder.answerNext(MyQtCustom::ModalResponder::clickButtonWithText("OK"));
    if (kind == "readonly") {
        // The permission change is made around the trigger only and undone straight after, so
        // scratch can still be removed.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        TestSupport::PermissionsEnforced enforced;
        QVERIFY(enforced.isActive());
        page->changeoutputAction->trigger();
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    } else {
        page->changeoutputAction->trigger();
    }
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    const QStringList seen = responder.seenTexts();
    QVERIFY2(TestSupport::anyHoldsAll(seen, {"The output cannot go to", folder, reason}),
             qPrintable(seen.join(" | ")));
    QCOMPARE(ToolsBaseWidget::s_outputType, 0);
    QCOMPARE(page->outputPathLabel->text(), QStringLiteral("Same directory as the source file"));
    // A refused folder is left exactly as it was found.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             kind == "taken" ? QStringList{"Lang_config"} : QStringList());
}

QTEST_MAIN(TestToolsBaseWidget)
#include "tst_toolsbasewidget.moc"
