/*
 * A Qt Test suite that drives the timeline's undo commands through a test main window and checks
 * what they do to the subtitle row. For each test, init builds a fresh timeline, tool bar and
 * subtitle track line, and routes each pushed JSON record through MyUndoCommand::create onto the
 * services' QUndoStack; records the factory refuses never reach the stack. subtitles() reads the
 * engine's item list and checks it against the row's widgets, so a QCOMPARE on its result catches
 * both wrong data and wrong display. The last test runs the renderer's preview while edits, undos
 * and redos happen on the test thread.
 */
#include "app/project/ChangeAtrrabuteCommand.h"
#include "app/project/MyUndoCommand.h"
#include "app/project/addSubTitle2TLCommand.h"
#include "common/QCommonUtils.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CRenderInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/ScriptInfo.h"
#include "engine/V4Style.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"

#include <QScopeGuard>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <vector>

#include "TestMainWindowServices.h"
#include "TestSupport.h"

using VESDKManager::CItemBaseInterface;
using VESDKManager::CSubTitleItem;

namespace {

// The text and time range of one subtitle as the tests compare it; subtitles() also appends Spans
// as error markers, with a label in text and a count or position in start, so a mismatch appears
// in the QCOMPARE output.
struct Span
{
    QString text;
    qint64 start;
    qint64 end;
    bool operator==(const Span &other) const
    {
        return text == other.text && start == other.start && end == other.end;
    }
};

// QTest finds this overload for Span, so a failed QCOMPARE prints each entry as "text start..end"
// instead of raw bytes.
char *toString(const Span &span)
{
    return QTest::toString(QString("%1 %2..%3").arg(span.text).arg(span.start).arg(span.end));
}

// Atomic because the renderer's callback raises it from preview threads while the test thread
// reads it.
std::atomic<int> g_framesDrawn{0};

// Message callback given to the renderer; it counts only new-frame messages and ignores its second
// argument.
void countFrames(int code, int)
{
    if (code == VESDKManager::kMsgNewFrame)
        ++g_framesDrawn;
}

// Builds a Delete_Item record that stores the item's full JSON as SDKInfo, which is what undo has
// to rebuild the item from.
QString deleteRecord(CItemBaseInterface *item, int line)
{
    JsonRecord record;
    record.add("TYPE", "Delete_Item");
    record.add("ItemID", qint64(item->id));
    record.add("TLineID", line);
    record.add("SDKInfo", QString::fromStdString(item->getItem4Json()));
    return record.print();
}

} // namespace

// QtTest runs the private slots in declared order, calling init before each test function and
// cleanup after it, so every test starts from an empty row and an empty stack.
class UndoCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addFromTheToolBar();
    void addWithoutLength_data();
    void addWithoutLength();
    void recordsWithoutCommand_data();
    void recordsWithoutCommand();
    void deleteAndUndo();
    void undoOfADeleteKeepsItsPlaceAmongEqualStarts_data();
    void undoOfADeleteKeepsItsPlaceAmongEqualStarts();
    void idRewriteChain();
    void unchangedEditIsNotPushed();
    void missingLineChangesNothing();
    void refusedItemTextChangesNothing();
    void stackKeepsFifty();
    void editsWhileThePreviewPlays();

private:
    // The subtitles on the line, in the engine's order, checked against the
    // widgets that show them.
    QList<Span> subtitles();
    // Returns the line's item only when there is exactly one, and nullptr for zero or several, so
    // tests expecting a single item fail on the null check.
    CItemBaseInterface *onlyItem();

    // Made in init and deleted in cleanup; the timeline and tool bar are children of its window,
    // so Qt deletes them with it.
    TestMainWindowServices *m_services = nullptr;
    TimeLineWidget *m_timeline = nullptr;
    TimeLineToolsBarWidget *m_toolBar = nullptr;
    TrackLine *m_line = nullptr;
};

void UndoCommandsTest::initTestCase()
{
    // Runs once for the whole run, before init builds any widget that reads the resources, names
    // or skin file.
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

void UndoCommandsTest::init()
{
    m_services = new TestMainWindowServices;
    m_timeline = new TimeLineWidget(&m_services->window);
    m_toolBar = new TimeLineToolsBarWidget(&m_services->window);
    m_timeline->setGeometry(0, 40, 1058, 204);
    m_toolBar->setGeometry(0, 0, 1058, 20);
    m_services->timeLineWidget = m_timeline;
    m_services->toolBar = m_toolBar;
    // Pushes only when create returns a command, which is why refused records leave the stack
    // count unchanged.
    m_services->onPush = [this](const QString &record) {
        if (MyUndoCommand *command = MyUndoCommand::create(record, m_timeline, &m_services->stack))
            m_services->stack.push(command);
    };
    m_timeline->resetLayout();
    m_services->window.show();
    m_line = m_timeline->GetTrackLine4ID(TimeLineWidget::kSubtitleListId);
    // Every test uses m_line without checking it again, so a missing subtitle line stops here.
    QVERIFY(m_line);
}

void UndoCommandsTest::cleanup()
{
    // The stack is cleared first, so its commands are deleted before the items and widgets they
    // refer to.
    m_services->stack.clear();
    m_line->removeAllTrackItems();
    delete m_services;
    m_services = nullptr;
}

QList<Span> UndoCommandsTest::subtitles()
{
    QList<Span> spans;
    // The row gives out widgets over turns of the event loop; a loaded
    // machine takes more of them.
    if (!QTest::qWaitFor([this] { return !m_line->widgetsPending(); }, TestSupport::kHangLimitMs))
        spans << Span{"widgets still owed", 0, 0};
    // Read only after the wait, so the check compares a settled row.
    const std::vector<CItemBaseInterface *> &items = *m_line->SDKTracklist->getItemList();
    for (CItemBaseInterface *item : items) {
        auto *subtitle = dynamic_cast<CSubTitleItem *>(item);
        spans << Span{subtitle ? QString::fromStdString(subtitle->text) : QString(),
                      item->TimeLineStartPos, item->TimeLineEndPos};
        // An item on screen has its widget, and one only.
        int widgets = 0;
        for (CTrackItem *widget : m_line->trackItems)
            widgets += widget->sdkItem == item ? 1 : 0;
        // Items starting at or after 10000000 may have no widget; earlier ones must have exactly
        // one, and any item with two or more widgets is reported.
        const bool inView = item->TimeLineStartPos < 10000000;
        if (widgets > 1 || (inView && widgets != 1))
            spans << Span{"widgets", widgets, 0};
    }
    // No widget shows anything but an item of the row.
    for (CTrackItem *widget : m_line->trackItems) {
        // A widget whose sdkItem is not in the engine list is reported with its x position, for
        // example after a delete whose widget was left behind.
        if (std::find(items.begin(), items.end(), widget->sdkItem) == items.end())
            spans << Span{"stray widget", widget->x(), 0};
    }
    return spans;
}

CItemBaseInterface *UndoCommandsTest::onlyItem()
{
    std::vector<CItemBaseInterface *> *items = m_line->SDKTracklist->getItemList();
    return items->size() == 1 ? items->front() : nullptr;
}

// With the cursor at 3000000, the tool bar add is expected to give one item from 3000000 to
// 8000000, reached through one stack command.
void UndoCommandsTest::addFromTheToolBar()
{
    m_timeline->setCursorTime(3000000);
    m_toolBar->addsButton_slots();
    QCOMPARE(m_services->stack.count(), 1);
    QCOMPARE(m_services->stack.text(0), QString("Add Subtitle"));
    QCOMPARE(subtitles(), QList<Span>({{"Subtile Text", 3000000, 8000000}}));
    const qint64 firstId = onlyItem()->id;

    m_services->stack.undo();
    QVERIFY(subtitles().isEmpty());
    m_services->stack.redo();
    QCOMPARE(subtitles(), QList<Span>({{"Subtile Text", 3000000, 8000000}}));
    // Redo makes a new item instead of reviving the old one, so its id differs, and the command's
    // itemId must follow the new id.
    QVERIFY(onlyItem()->id != firstId);
    QCOMPARE(static_cast<const MyUndoCommand *>(m_services->stack.command(0))->itemId,
             int(onlyItem()->id));
}

// A record with no Duration is expected to get a length of 4000000 (0 to 4000000, 7000000 to
// 11000000); one with Duration 2500000 at 1000000 ends at 3500000.
void UndoCommandsTest::addWithoutLength_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::newRow("no length at 0")
        << R"({"TYPE":"input_media_subtitle","TrackLine":10001,"TimeLineStartPos":0})" << qint64(0)
        << qint64(4000000);
    QTest::newRow("no length later on")
        << R"({"TYPE":"input_media_subtitle","TrackLine":10001,"TimeLineStartPos":7000000})"
        << qint64(7000000) << qint64(11000000);
    QTest::newRow("a dropped payload keeps its length")
        << R"({"TYPE":"input_media_subtitle","DefaultText":"Subtile Text","Duration":2500000,)"
           R"("TrackLine":10001,"TimeLineStartPos":1000000})"
        << qint64(1000000) << qint64(3500000);
}

void UndoCommandsTest::addWithoutLength()
{
    QFETCH(QString, record);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    m_services->pushUndoCommand(record);
    QCOMPARE(m_services->stack.count(), 1);
    const QList<Span> spans = subtitles();
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.first().start, start);
    QCOMPARE(spans.first().end, end);
}

// Record types the factory does not turn into commands, including text that is not JSON and a TYPE
// that is a number, not a string.
void UndoCommandsTest::recordsWithoutCommand_data()
{
    QTest::addColumn<QString>("record");
    QTest::newRow("cut") << R"({"TYPE":"Cut_Item","ItemID":1,"TLCurTime":5,"TLineID":100})";
    QTest::newRow("move to another line")
        << R"({"TYPE":"Move2OtherLine","ItemID":1,"TLineID":100,"TLStart":0,)"
           R"("newTLineID":10001,"NewTLStart":5})";
    QTest::newRow("delete a line") << R"({"TYPE":"DeleteTrackLine","TLineID":100})";
    QTest::newRow("copy a line") << R"({"TYPE":"CopyTrackLine","TLineID":100})";
    QTest::newRow("dropped video")
        << R"({"TYPE":"input_media_video","FILENAME":"/a.mp4","TrackLine":100,)"
           R"("TimeLineStartPos":0})";
    QTest::newRow("not json") << "input_media_subtitle";
    QTest::newRow("type as a number") << R"({"TYPE":3})";
}

void UndoCommandsTest::recordsWithoutCommand()
{
    QFETCH(QString, record);
    // The factory is checked directly first, then through the services, which must leave both the
    // stack and the row empty.
    QVERIFY(!MyUndoCommand::create(record, m_timeline, &m_services->stack));
    m_services->pushUndoCommand(record);
    QCOMPARE(m_services->stack.count(), 0);
    QVERIFY(subtitles().isEmpty());
}

void UndoCommandsTest::deleteAndUndo()
{
    // The item is added straight to the line and bypasses the stack, so the delete is the only
    // command.
    m_line->addItem4Json(QString::fromStdString([] {
        // A throwaway item, used only to produce the JSON that addItem4Json reads back.
        CSubTitleItem item(0);
        item.text = "Gone soon";
        item.TimeLineStartPos = 2000000;
        item.TimeLineEndPos = 3500000;
        return item.getItem4Json();
    }()));
    QCOMPARE(subtitles(), QList<Span>({{"Gone soon", 2000000, 3500000}}));
    m_services->pushUndoCommand(deleteRecord(onlyItem(), TimeLineWidget::kSubtitleListId));
    QCOMPARE(m_services->stack.count(), 1);
    QCOMPARE(m_services->stack.text(0), QString("Delete Item"));
    QVERIFY(subtitles().isEmpty());

    // Undo, redo, undo: the same stored JSON has to rebuild the item twice.
    m_services->stack.undo();
    QCOMPARE(subtitles(), QList<Span>({{"Gone soon", 2000000, 3500000}}));
    m_services->stack.redo();
    QVERIFY(subtitles().isEmpty());
    m_services->stack.undo();
    QCOMPARE(subtitles(), QList<Span>({{"Gone soon", 2000000, 3500000}}));
}

void UndoCommandsTest::undoOfADeleteKeepsItsPlaceAmongEqualStarts_data()
{
    QTest::addColumn<int>("deleted");
    QTest::newRow("the first") << 0;
    QTest::newRow("the middle one") << 1;
    QTest::newRow("the last") << 2;
}

// Three subtitles share the start 2000000; undoing the delete of any one of them must return it to
// the same position in the engine list, and must do so again after a redo.
void UndoCommandsTest::undoOfADeleteKeepsItsPlaceAmongEqualStarts()
{
    QFETCH(int, deleted);
    for (const char *text : {"one", "two", "three"})
        m_line->addSubtitle(text, 2000000, 3000000);
    m_line->addSubtitle("later", 5000000, 6000000);
    const QList<Span> before = subtitles();
    // Chosen by position in the engine list, so each data row deletes a different one of the three
    // equal-start items.
    CItemBaseInterface *doomed = m_line->SDKTracklist->getItemList()->at(size_t(deleted));
    m_services->pushUndoCommand(deleteRecord(doomed, TimeLineWidget::kSubtitleListId));
    // Four items minus the deleted one.
    QCOMPARE(subtitles().size(), 3);
    m_services->stack.undo();
    QCOMPARE(subtitles(), before);
    m_services->stack.redo();
    m_services->stack.undo();
    QCOMPARE(subtitles(), before);
}

void UndoCommandsTest::idRewriteChain()
{
    // Add, trim, undo both, redo both: the trim lands on the re-made item.
    m_timeline->setCursorTime(1000000);
    m_toolBar->addsButton_slots();
    CItemBaseInterface *added = onlyItem();
    QVERIFY(added);
    CTrackItem *widget = m_line->getTrackItem4ID(int(added->id));
    QVERIFY(widget);
    // The widget's old state is captured before the end changes, so the pushed command holds both
    // the before and the after JSON.
    widget->oldSDKInfo = QString::fromStdString(added->getItem4Json());
    added->setTimeLineEndPos(4000000);
    widget->pushChangeAttributeCommand();
    QCOMPARE(m_services->stack.count(), 2);
    QCOMPARE(m_services->stack.text(1), QString("Change Attrabute"));
    QCOMPARE(subtitles(), QList<Span>({{"Subtile Text", 1000000, 4000000}}));

    m_services->stack.undo();
    // Undoing the trim restores the end the add gave it: the cursor at 1000000 plus 5000000.
    QCOMPARE(subtitles(), QList<Span>({{"Subtile Text", 1000000, 6000000}}));
    m_services->stack.undo();
    QVERIFY(subtitles().isEmpty());
    m_services->stack.redo();
    CItemBaseInterface *remade = onlyItem();
    QVERIFY(remade);
    const auto *trim = static_cast<const MyUndoCommand *>(m_services->stack.command(1));
    // Re-doing the add created a new id, and the trim command further up the stack must now point
    // at it, or its redo would find no item.
    QCOMPARE(trim->itemId, int(remade->id));
    m_services->stack.redo();
    QCOMPARE(subtitles(), QList<Span>({{"Subtile Text", 1000000, 4000000}}));
    // The widget is placed by the trimmed times.
    CTrackItem *shown = m_line->getTrackItem4ID(int(remade->id));
    QVERIFY(shown);
    // 1000000 to 4000000 is 3000000, and the expected width of 3 seconds shows the times are
    // microseconds.
    QCOMPARE(shown->width(), int(3.0 * m_line->pixelsPerSecond()));
}

void UndoCommandsTest::unchangedEditIsNotPushed()
{
    m_timeline->setCursorTime(0);
    m_toolBar->addsButton_slots();
    CTrackItem *widget = m_line->getTrackItem4SDKItem(onlyItem());
    QVERIFY(widget);
    // Old and current JSON are the same, so pushChangeAttributeCommand must add nothing beyond the
    // first add.
    widget->oldSDKInfo = QString::fromStdString(widget->sdkItem->getItem4Json());
    widget->pushChangeAttributeCommand();
    QCOMPARE(m_services->stack.count(), 1);
}

void UndoCommandsTest::missingLineChangesNothing()
{
    // Collects the warnings the commands log, so the test can check the reason nothing changed.
    TestSupport::WarningCollector warnings;
    m_services->pushUndoCommand(
        R"({"TYPE":"input_media_subtitle","Duration":1000000,"TrackLine":555,)"
        R"("TimeLineStartPos":0})");
    m_services->pushUndoCommand(R"({"TYPE":"Change_attribute","ItemID":12345,)"
                                R"("SDKInfo":"a","NewSDKInfo":"b","TimeLine":10001})");
    QCOMPARE(m_services->stack.count(), 2);
    m_services->stack.undo();
    m_services->stack.undo();
    m_services->stack.redo();
    QVERIFY(subtitles().isEmpty());
    QVERIFY(warnings.warnings().join("\n").contains("no track line 555"));
    QVERIFY(warnings.warnings().join("\n").contains("no item 12345"));
}

void UndoCommandsTest::refusedItemTextChangesNothing()
{
    m_timeline->setCursorTime(0);
    m_toolBar->addsButton_slots();
    CItemBaseInterface *item = onlyItem();
    const QList<Span> before = subtitles();

    // A deletion whose stored text the engine cannot read back.
    JsonRecord broken;
    broken.add("TYPE", "Delete_Item");
    broken.add("ItemID", qint64(item->id));
    broken.add("TLineID", TimeLineWidget::kSubtitleListId);
    // The engine cannot parse this JSON, so the delete still removes the item but its undo has
    // nothing to rebuild it from.
    broken.add("SDKInfo", "{not an item");
    m_services->pushUndoCommand(broken.print());
    QVERIFY(subtitles().isEmpty());
    m_services->stack.undo();
    QVERIFY(subtitles().isEmpty());

    // A change to a text the engine refuses leaves the item as it is.
    m_services->stack.clear();
    m_toolBar->addsButton_slots();
    CItemBaseInterface *other = onlyItem();
    JsonRecord change;
    change.add("TYPE", "Change_attribute");
    change.add("ItemID", qint64(other->id));
    change.add("SDKInfo", QString::fromStdString(other->getItem4Json()));
    // Malformed new JSON: applying the change must leave the item exactly as it was added.
    change.add("NewSDKInfo", "[1, 2");
    change.add("TimeLine", TimeLineWidget::kSubtitleListId);
    m_services->pushUndoCommand(change.print());
    QCOMPARE(subtitles(), before);
}

void UndoCommandsTest::stackKeepsFifty()
{
    // Starts step by 2000000 while each length is 1000000, so the 51 items never overlap: 0,
    // 2000000, up to 100000000.
    for (int i = 0; i < 51; ++i) {
        m_services->pushUndoCommand(
            QString(R"({"TYPE":"input_media_subtitle","Duration":1000000,"TrackLine":10001,)"
                    R"("TimeLineStartPos":%1})")
                .arg(qint64(i) * 2000000));
    }
    // The stack holds at most 50 commands here, so the first add's command is dropped while its
    // item stays.
    QCOMPARE(m_services->stack.count(), 50);
    QCOMPARE(subtitles().size(), 51);
    // The oldest command went; undoing everything left leaves its item.
    while (m_services->stack.canUndo())
        m_services->stack.undo();
    // The 50 newest items are undone; the first one, with no DefaultText, is left with empty text
    // from 0 to 1000000.
    QCOMPARE(subtitles(), QList<Span>({{"", 0, 1000000}}));
}

// The preview's threads draw the subtitle while the editor trims it, undoes
// and redoes the trim, types its words and gives it a translation. Built
// with the thread sanitizer, this shows every write waiting for the frame
// being drawn.
void UndoCommandsTest::editsWhileThePreviewPlays()
{
    VESDKManager::ScriptInfo script;
    VESDKManager::V4Style style;
    style.Fontsize = 40;
    std::vector<VESDKManager::V4Style *> styles{&style};
    // The script and style live in this function, so the renderer must stop using them before it
    // returns.
    VESDKManager::CLibassConvert_Interface::GetInstance()->setAssParams(1, &script, &styles);
    m_services->pushUndoCommand(
        R"({"TYPE":"input_media_subtitle","DefaultText":"Spoken","Duration":600000000,)"
        R"("TrackLine":10001,"TimeLineStartPos":0})");
    auto *subtitle = static_cast<CSubTitleItem *>(onlyItem());
    QVERIFY(subtitle);

    VESDKManager::CRenderInterface *renderer = VESDKManager::CRenderInterface::getInstance();
    // Stopped however the test ends: the style lives on this stack.
    const auto stop = qScopeGuard([renderer] {
        // The renderer is stopped before its callback is removed and before the style parameters
        // are cleared.
        renderer->Stop();
        renderer->setMsgCallBack(nullptr);
        renderer->Seek(0);
        VESDKManager::CLibassConvert_Interface::GetInstance()->setAssParams(0, nullptr, nullptr);
    });
    g_framesDrawn = 0;
    renderer->setMsgCallBack(&countFrames);
    // The test expects 0 from StartRender when the preview starts.
    QCOMPARE(renderer->StartRender(), 0);
    // Waiting for a first frame ensures the edits below overlap frames being drawn.
    QTRY_VERIFY(g_framesDrawn >= 1);
    // The edits do not wait for the frames (waiting would order them for
    // the sanitizer): the preview draws on while they run.
    const int rounds = 300;
    for (int round = 1; round <= rounds; ++round) {
        JsonRecord change;
        change.add("TYPE", "Change_attribute");
        change.add("ItemID", qint64(subtitle->id));
        change.add("SDKInfo", QString::fromStdString(subtitle->getItem4Json()));
        // Each round shortens the end by 1000, so after round 300 the end is 600000000 - 300000 =
        // 599700000.
        subtitle->setTimeLineEndPos(600000000 - round * 1000);
        change.add("NewSDKInfo", QString::fromStdString(subtitle->getItem4Json()));
        change.add("TimeLine", TimeLineWidget::kSubtitleListId);
        m_services->pushUndoCommand(change.print());
        // Text and translation are set outside any command, so the undo and redo below do not
        // revert them.
        subtitle->setText("Round " + std::to_string(round));
        subtitle->setTranslation("Ronda " + std::to_string(round), "es");
        m_services->stack.undo();
        m_services->stack.redo();
    }
    // A frame drawn after every edit shows the preview was still running through them.
    const int drawn = g_framesDrawn;
    QTRY_VERIFY(g_framesDrawn > drawn);

    const QString words = QString("Round %1").arg(rounds);
    // The final state must hold the last round's text and the last trimmed end, 599700000.
    QCOMPARE(subtitles(), QList<Span>({{words, 0, 600000000 - rounds * 1000}}));
    QCOMPARE(subtitle->transtate_text, "Ronda " + std::to_string(rounds));
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(UndoCommandsTest)
#include "tst_undocommands.moc"
