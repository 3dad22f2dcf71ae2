/*
 * Tests for the timeline panel: its two default rows, the mapping between cursor x and time under
 * scrolling, zoom and resize, dragging the cursor, the timeline's length, selection signals,
 * delete and cut records, the empty-row hints, trimming items, reordering rows by dragging
 * headers, and item widgets for long subtitle rows. Every test builds its own PanelFixture, and
 * init stops the shared renderer and seeks it to 0 before each test. The helper functions turn
 * emissions of the selection signal into words and check that item widgets exist where the view
 * needs them and nowhere far from it.
 */
#include "TimelineTestSupport.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CRenderInterface.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/PlayWidget.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackHeader.h"
#include "timeline/TrackItem_Subtitle.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using TimelineTest::addMedia;
using TimelineTest::addSubtitle;
using TimelineTest::PanelFixture;
using TimelineTest::RecordingMedia;
using TimelineTest::sendMouse;

// The declarations, together with the qRegisterMetaType calls in initTestCase, let QSignalSpy keep
// these pointer arguments in QVariants.
Q_DECLARE_METATYPE(CTrackItem *)
Q_DECLARE_METATYPE(TrackLine *)

namespace {

VESDKManager::CRenderInterface *renderer()
{
    return VESDKManager::CRenderInterface::getInstance();
}

// One emission of the selection signal, as "item" / "none" / "line".
QStringList selections(const QSignalSpy &spy, CTrackItem *item, TrackLine *line)
{
    // Each emission becomes one word from its (item, line) arguments: "both" when both are set,
    // and "other item" or "other line" when the pointer is not the one passed in.
    QStringList seen;
    for (const QList<QVariant> &args : spy) {
        CTrackItem *emittedItem = args.at(0).value<CTrackItem *>();
        TrackLine *emittedLine = args.at(1).value<TrackLine *>();
        if (emittedItem && emittedLine)
            seen << "both";
        else if (emittedItem)
            seen << (emittedItem == item ? "item" : "other item");
        else if (emittedLine)
            seen << (emittedLine == line ? "line" : "other line");
        else
            seen << "none";
    }
    return seen;
}

// Once the row has settled: every subtitle on screen has its widget, shown,
// and none further than two screens either side has one. Empty when so, else
// the first subtitle that is not.
QString widgetsFollowTheView(TimeLineWidget *panel, TrackLine *line)
{
    // The scroll offset is the negated x of the content. Item spans come from engine times in µs
    // at the row's zoom, truncated to pixels. Items overlapping the view need a visible widget,
    // and items more than two screens beyond either edge must have none. Items between those bands
    // are not checked: with a 1000 px screen and left at 5000, a widget is required from 5000 to
    // 6000 and forbidden below 3000 and above 8000.
    const int screen = panel->scrollArea->viewport()->width();
    const int left = -panel->scrollContent->x();
    const int right = left + screen;
    const double pps = line->pixelsPerSecond();
    for (VESDKManager::CItemBaseInterface *item : line->items()) {
        const int x = int(qint64(item->TimeLineStartPos / 1e6 * pps));
        const int w = int(qint64((item->TimeLineEndPos - item->TimeLineStartPos) / 1e6 * pps));
        CTrackItem *widget = line->widgetOf(item);
        if (x + w > left && x < right && !(widget && widget->isVisible()))
            return QString("no widget on screen at x %1").arg(x);
        if ((x + w < left - 2 * screen || x > right + 2 * screen) && widget)
            return QString("a widget far out of view at x %1").arg(x);
    }
    return QString();
}

} // namespace

class tst_TimelineWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void freshPanelHasTwoRows();
    void lockedVideoRowTakesNoInput();
    void rulerReleaseSeeksAndPlacesCursor();
    void cursorTimeRoundTrip();
    void cursorFollowsTimeOutOfView();
    void cursorKeepsItsTimeAcrossZoomAndResize();
    void cursorDragStaysWithinTimeline();
    void cursorDragReleasedOffTheButtonEnds();
    void cursorLabelFlipsAtRightEdge();
    void lengthGrowsAndShrinks();
    void selectionSignalOrders();
    void releaseInRulerBandKeepsSelection();
    void deleteBuildsRecord();
    void cutRecord_data();
    void cutRecord();
    void removingSelectedItemClearsSelection();
    void hintsFollowTheSubtitleRow();
    void mediaHintFollowsTheRowInEitherLook_data();
    void mediaHintFollowsTheRowInEitherLook();
    void hintLinksAskForFiles();
    void trimMovesCursorAndPlayer();
    void headerDragSwapsRows();
    void zoomOfManyItemsLaysOutOnlyWhatShows();
    void selectedSubtitleKeepsItsWidgetOutOfView();

private:
    PlayWidget *m_player = nullptr;
};

void tst_TimelineWidget::initTestCase()
{
    TimelineTest::initResources();
    qRegisterMetaType<CTrackItem *>();
    qRegisterMetaType<TrackLine *>();
}

void tst_TimelineWidget::init()
{
    // A stop and a seek to 0 before each test keep a time from an earlier test out of checks such
    // as getCurrentTime.
    renderer()->Stop();
    renderer()->Seek(0);
}

void tst_TimelineWidget::freshPanelHasTwoRows()
{
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    QCOMPARE(panel->trackLines.size(), 2);
    TrackLine *video = panel->trackLines.at(0);
    TrackLine *subtitle = panel->trackLines.at(1);
    // Rows are looked up by id (100 video, 10001 subtitle) and by type (1 video, 3 subtitle); no
    // default row has id 5 or type 2.
    QCOMPARE(panel->GetTrackLine4ID(100), video);
    QCOMPARE(panel->GetTrackLine4ID(10001), subtitle);
    QVERIFY(!panel->GetTrackLine4ID(5));
    QCOMPARE(panel->GetTrackLine4Type(1), video);
    QCOMPARE(panel->GetTrackLine4Type(3), subtitle);
    QVERIFY(!panel->GetTrackLine4Type(2));
    // The video row is locked: flagged disabled, refusing drops and disabled as a widget.
    QVERIFY(video->lineDisabled);
    QVERIFY(!video->acceptDrops());
    QVERIFY(!video->isEnabled());
    QVERIFY(subtitle->acceptDrops());
    // The engine holds the video list before the subtitle list.
    std::list<VESDKManager::CItemlistInterface *> *lists =
        VESDKManager::CMediaManagerInterface::getInstance()->getTimeLineList();
    QList<int> ids;
    for (VESDKManager::CItemlistInterface *list : *lists)
        ids << list->getListID();
    // Only the last two lists are checked, since the engine's list may hold others before the
    // panel's.
    QCOMPARE(ids.mid(ids.size() - 2), (QList<int>{100, 10001}));
    // Rows: the video row takes what the 40 px subtitle row leaves.
    const int area = panel->scrollArea->height();
    // Both rows are 1800 s × 30 px/s wide. The subtitle row is 40 px high with 12 px left below
    // it, so the video row gets the area less 52.
    QCOMPARE(video->geometry(), QRect(0, 0, 1800 * 30, area - 40 - 12));
    QCOMPARE(subtitle->geometry(), QRect(0, area - 52, 1800 * 30, 40));
    QCOMPARE(subtitle->trackHeader->y(), subtitle->y());
    QCOMPARE(panel->graduation->geometry().height(), 30);
    QCOMPARE(panel->headerColumn->width(), 84);
}

void tst_TimelineWidget::lockedVideoRowTakesNoInput()
{
    PanelFixture fixture;
    // The fourth argument selects a video clip rather than a sound-only clip, as cutRecord also
    // uses it.
    CTrackItem *clip = addMedia(fixture.videoLine(), 0, 20000000, true, true);
    QSignalSpy selected(fixture.panel, &TimeLineWidget::currentSelectItem);
    sendMouse(clip, QEvent::MouseButtonPress, QPoint(100, 20));
    sendMouse(clip, QEvent::MouseButtonRelease, QPoint(100, 20));
    QVERIFY(!fixture.panel->selectedItem);
    QVERIFY(!selections(selected, clip, nullptr).contains("item"));
}

void tst_TimelineWidget::rulerReleaseSeeksAndPlacesCursor()
{
    PanelFixture fixture;
    PlayWidget player;
    fixture.services.playWidget = &player;
    sendMouse(fixture.panel->graduation, QEvent::MouseButtonPress, QPoint(95, 10));
    sendMouse(fixture.panel->graduation, QEvent::MouseButtonRelease, QPoint(95, 10));
    // The player receives the time of the released pixel, 95 / 30 s.
    QCOMPARE(player.seekTime, qint64(3166666));
    QCOMPARE(renderer()->getCurrentTime(), qint64(3166666));
    // The cursor line is drawn at 94, one pixel left, and reports 94 / 30 s; the cursor button
    // sits 11 px to its left.
    QCOMPARE(fixture.panel->cursorLine->x(), 94);
    QCOMPARE(fixture.panel->cursorButton->x(), 94 - 11);
    QCOMPARE(fixture.panel->getCursorTime(), qint64(3133333));
}

void tst_TimelineWidget::cursorTimeRoundTrip()
{
    PanelFixture fixture;
    fixture.panel->setCursorTime(2000000);
    // 2 s at the default 30 px/s is 60 px, already in view, so nothing scrolls.
    QCOMPARE(fixture.panel->cursorLine->x(), 60);
    QCOMPARE(fixture.panel->getCursorTime(), qint64(2000000));
    QCOMPARE(fixture.panel->scrollArea->horizontalScrollBar()->value(), 0);
}

void tst_TimelineWidget::cursorFollowsTimeOutOfView()
{
    PanelFixture fixture;
    QScrollBar *bar = fixture.panel->scrollArea->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // 900 s is 27,000 px, beyond the view, so setting it scrolls; the ruler must move with the
    // content.
    fixture.panel->setCursorTime(900000000);
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);
    QCOMPARE(fixture.panel->graduation->x(), fixture.panel->scrollContent->x());
    fixture.panel->setCursorTime(1000000);
    QVERIFY(bar->value() < scrolled);
    QVERIFY(bar->value() >= 0);
    // While the user drags the cursor, the player's time does not move it.
    const int x = fixture.panel->cursorLine->x();
    // While cursorDragging is set, setCursorTime leaves the line where it is.
    fixture.panel->cursorDragging = true;
    fixture.panel->setCursorTime(300000000);
    QCOMPARE(fixture.panel->cursorLine->x(), x);
}

void tst_TimelineWidget::cursorKeepsItsTimeAcrossZoomAndResize()
{
    PanelFixture fixture;
    QScrollBar *bar = fixture.panel->scrollArea->horizontalScrollBar();
    fixture.panel->setCursorTime(2000000);
    // The cursor is in view: its time stays where it shows, the content moves.
    fixture.panel->setScale(60);
    QCOMPARE(fixture.panel->cursorLine->x(), 60);
    QCOMPARE(bar->value(), 60);
    QCOMPARE(fixture.panel->getCursorTime(), qint64(2000000));
    // Zoomed out, the content cannot move right of its start.
    fixture.panel->setScale(7);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(fixture.panel->cursorLine->x(), 14);
    fixture.panel->setScale(30);
    QCOMPARE(fixture.panel->cursorLine->x(), 60);
    fixture.panel->resize(800, 300);
    QCOMPARE(fixture.panel->cursorLine->x(), 60);
    QCOMPARE(fixture.panel->getCursorTime(), qint64(2000000));
}

void tst_TimelineWidget::cursorDragStaysWithinTimeline()
{
    PanelFixture fixture;
    PlayWidget player;
    fixture.services.playWidget = &player;
    // A timeline shorter than the view lets the drag reach the end of the timeline before the edge
    // of the view.
    fixture.panel->setTimelineLength(20000000); // 600 px at 30 px/s, less than the view
    TimeLineWidget *panel = fixture.panel;
    sendMouse(panel->cursorButton, QEvent::MouseButtonPress, QPoint(11, 11));
    QVERIFY(panel->cursorDragging);
    QVERIFY(panel->cursorTimeLabel->isVisible());
    // Panel x is the 84 px header column plus the row's x, so 384 puts the line at 300.
    sendMouse(panel, QEvent::MouseMove, QPoint(84 + 300, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(panel->cursorLine->x(), 300);
    // x 40 lies in the header column; the line clamps to 0.
    sendMouse(panel, QEvent::MouseMove, QPoint(40, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(panel->cursorLine->x(), 0);
    // 984 would be 900 px, beyond the 600 px end; the line clamps to 600, and the release seeks
    // the player to the end, 20 s.
    sendMouse(panel, QEvent::MouseMove, QPoint(84 + 900, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(panel->cursorLine->x(), 600);
    sendMouse(panel->cursorButton, QEvent::MouseButtonRelease, QPoint(11, 11));
    QVERIFY(!panel->cursorDragging);
    QVERIFY(!panel->cursorTimeLabel->isVisible());
    QCOMPARE(player.seekTime, qint64(20000000));
}

void tst_TimelineWidget::cursorDragReleasedOffTheButtonEnds()
{
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    sendMouse(panel->cursorButton, QEvent::MouseButtonPress, QPoint(11, 11));
    QVERIFY(panel->cursorDragging);
    // The release point lies below the button's area, yet the drag must still end; QTRY_VERIFY
    // allows it a few turns of the event loop.
    sendMouse(panel->cursorButton, QEvent::MouseButtonRelease, QPoint(11, 120));
    QTRY_VERIFY(!panel->cursorDragging);
    // Once the drag is over, setCursorTime moves the line again: 5 s at 30 px/s is 150.
    fixture.panel->setCursorTime(5000000);
    QCOMPARE(panel->cursorLine->x(), 150);
}

void tst_TimelineWidget::cursorLabelFlipsAtRightEdge()
{
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    panel->cursorTimeLabel->show();
    panel->moveCursorTo(100);
    QCOMPARE(panel->cursorTimeLabel->x(), panel->cursorButton->x() + panel->cursorButton->width());
    // 100 px at 30 px/s is 3.333 s.
    QCOMPARE(panel->cursorTimeLabel->text(), QString("00:00:03.333"));
    // Five pixels from the right edge there is no room after the button, so the label moves before
    // it and right-aligns its text.
    panel->moveCursorTo(panel->rightArea->width() - 5);
    QCOMPARE(panel->cursorTimeLabel->x() + panel->cursorTimeLabel->width(),
             panel->cursorButton->x());
    QCOMPARE(panel->cursorTimeLabel->alignment(), Qt::AlignRight | Qt::AlignTop);
}

void tst_TimelineWidget::lengthGrowsAndShrinks()
{
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    TrackLine *line = fixture.subtitleLine();
    QCOMPARE(panel->graduation->lengthSeconds, 1800.0);
    addSubtitle(line, "late", 1890000000LL, 1900000000LL);
    emit line->updateTimelineLen(false);
    // An item ending at 1900 s lengthens the timeline to 1903 s, 3 s past its end.
    QCOMPARE(panel->graduation->lengthSeconds, 1903.0);
    QCOMPARE(panel->scrollContent->width(), 1903 * 30);
    line->removeAllTrackItems();
    QList<double> lengths;
    // With the row empty, each update shrinks the length by 7 s (1896, 1889, …) down to a floor of
    // 600 s; the 200-step cap covers the 187 updates this takes and stops a loop that never
    // shrinks.
    for (int i = 0; i < 200 && panel->graduation->lengthSeconds > 600; ++i) {
        emit line->updateTimelineLen(false);
        lengths << panel->graduation->lengthSeconds;
    }
    QCOMPARE(lengths.first(), 1896.0);
    QCOMPARE(lengths.at(1), 1889.0);
    QCOMPARE(lengths.last(), 600.0);
    emit line->updateTimelineLen(false);
    QCOMPARE(panel->graduation->lengthSeconds, 600.0);
    // Less than 10 s spare: the length stays.
    panel->setTimelineLength(650000000);
    // The item ends at 645 s, leaving 5 s of the 650 s length spare.
    addSubtitle(line, "near the end", 600000000, 645000000);
    emit line->updateTimelineLen(false);
    QCOMPARE(panel->graduation->lengthSeconds, 650.0);
}

void tst_TimelineWidget::selectionSignalOrders()
{
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    TrackLine *line = fixture.subtitleLine();
    CTrackItem *item = addSubtitle(line, "pick", 1000000, 3000000);
    QSignalSpy spy(panel, &TimeLineWidget::currentSelectItem);

    sendMouse(item, QEvent::MouseButtonPress, QPoint(30, 20));
    sendMouse(item, QEvent::MouseButtonRelease, QPoint(30, 20));
    QCOMPARE(selections(spy, item, line), QStringList{"item"});
    QCOMPARE(panel->selectedItem, item);
    QCOMPARE(panel->currentLine, line);

    spy.clear();
    sendMouse(line, QEvent::MouseButtonPress, QPoint(500, 20));
    sendMouse(line, QEvent::MouseButtonRelease, QPoint(500, 20));
    // Clicking empty space on the row emits a clear first and then the row, and resets the item's
    // selectState.
    QCOMPARE(selections(spy, item, line), (QStringList{"none", "line"}));
    QVERIFY(!panel->selectedItem);
    QCOMPARE(item->selectState, 0);

    spy.clear();
    sendMouse(item, QEvent::MouseButtonPress, QPoint(30, 20));
    sendMouse(item, QEvent::MouseButtonRelease, QPoint(30, 20));
    sendMouse(line->trackHeader, QEvent::MouseButtonPress, QPoint(20, 12));
    QCOMPARE(line->trackHeader->pressY, 12);
    sendMouse(line->trackHeader, QEvent::MouseButtonRelease, QPoint(20, 12));
    // The header press and release add two clears and then the row after the item's own selection.
    QCOMPARE(selections(spy, item, line), (QStringList{"item", "none", "none", "line"}));
    // A press and release on a header without a move leaves no dragged header.
    QVERIFY(!panel->draggedHeader);
}

void tst_TimelineWidget::releaseInRulerBandKeepsSelection()
{
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    CTrackItem *item = addSubtitle(fixture.subtitleLine(), "keep", 1000000, 3000000);
    sendMouse(item, QEvent::MouseButtonPress, QPoint(30, 20));
    sendMouse(item, QEvent::MouseButtonRelease, QPoint(30, 20));
    // The release is delivered to the ruler and must keep the selection; delivered to the panel
    // itself it clears it.
    sendMouse(panel->graduation, QEvent::MouseButtonRelease, QPoint(400, 20));
    QCOMPARE(panel->selectedItem, item);
    sendMouse(panel, QEvent::MouseButtonRelease, QPoint(400, 21));
    QVERIFY(!panel->selectedItem);
}

void tst_TimelineWidget::deleteBuildsRecord()
{
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    // With nothing selected, deleting pushes no record.
    panel->deleteTrackItem();
    QVERIFY(fixture.services.pushedRecords.isEmpty());
    CTrackItem *item = addSubtitle(fixture.subtitleLine(), "gone", 1000000, 3000000);
    // The id and the item's JSON are read before the delete, to compare with what the record
    // carries.
    const int id = int(item->sdkItem->id);
    const QString json = QString::fromStdString(item->sdkItem->getItem4Json());
    sendMouse(item, QEvent::MouseButtonPress, QPoint(30, 20));
    // The spy is created after the selecting press, so it sees only the clear that the delete
    // emits.
    QSignalSpy spy(panel, &TimeLineWidget::currentSelectItem);
    panel->deleteTrackItem();
    QCOMPARE(fixture.services.pushedRecords.size(), 1);
    const QString record = fixture.services.pushedRecords.first();
    QCOMPARE(GetJsonItemType(record), QString("Delete_Item"));
    QCOMPARE(GetJsonNumberValue(record, "ItemID"), qint64(id));
    QCOMPARE(GetJsonNumberValue(record, "TLineID"), qint64(10001));
    QCOMPARE(GetJsonStringValue(record, "SDKInfo"), json);
    QVERIFY(!panel->selectedItem);
    QCOMPARE(selections(spy, item, nullptr), QStringList{"none"});
}

void tst_TimelineWidget::cutRecord_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("nothing selected") << "none" << false;
    // A selected subtitle produces no cut record; video and sound-only clips do.
    QTest::newRow("a subtitle is not cut") << "subtitle" << false;
    QTest::newRow("a clip") << "clip" << true;
    QTest::newRow("a sound-only clip") << "sound" << true;
}

void tst_TimelineWidget::cutRecord()
{
    QFETCH(QString, selected);
    QFETCH(bool, recorded);
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    CTrackItem *item = nullptr;
    if (selected == "subtitle")
        item = addSubtitle(fixture.subtitleLine(), "s", 1000000, 4000000);
    else if (selected != "none")
        item = addMedia(fixture.videoLine(), 1000000, 4000000, selected == "clip", true);
    // Selecting through the engine item, or null for none, avoids a mouse click on the video row,
    // which is locked.
    panel->selectItem4SDKItem(item ? item->sdkItem : nullptr);
    QCOMPARE(panel->selectedItem, item);
    // 2.5 s lies inside the 1..4 s item.
    panel->setCursorTime(2500000);
    panel->pushCutItemCommand();
    if (!recorded) {
        QVERIFY(fixture.services.pushedRecords.isEmpty());
        return;
    }
    QCOMPARE(fixture.services.pushedRecords.size(), 1);
    JsonRecord expected;
    expected.add("TYPE", "Cut_Item");
    expected.add("ItemID", qint64(item->sdkItem->id));
    expected.add("TLCurTime", qint64(2500000));
    expected.add("TLineID", 100);
    // The record is compared as exact text, so the order of its keys and its number formatting
    // must match what JsonRecord prints for TYPE, ItemID, TLCurTime and TLineID.
    QCOMPARE(fixture.services.pushedRecords.first(), expected.print());
}

void tst_TimelineWidget::removingSelectedItemClearsSelection()
{
    PanelFixture fixture;
    TrackLine *line = fixture.subtitleLine();
    CTrackItem *item = addSubtitle(line, "x", 1000000, 3000000);
    sendMouse(item, QEvent::MouseButtonPress, QPoint(30, 20));
    QSignalSpy spy(fixture.panel, &TimeLineWidget::currentSelectItem);
    // The engine item is deleted and the pointer cleared before the widget is removed; the removal
    // must emit one clear.
    line->SDKTracklist->DeleteItem(item->sdkItem, true);
    item->sdkItem = nullptr;
    line->removeTrackItem(item);
    QCOMPARE(selections(spy, nullptr, line), QStringList{"none"});
    QVERIFY(!fixture.panel->selectedItem);
}

void tst_TimelineWidget::hintsFollowTheSubtitleRow()
{
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    TrackLine *line = fixture.subtitleLine();
    QVERIFY(panel->subtitleHintLabel->isVisible());
    QVERIFY(panel->subtitleHintLabel->text().contains("href=\"addSRT\""));
    QVERIFY(panel->videoHintLabel->text().contains("href=\"addVideo\""));
    QCOMPARE(panel->subtitleHintLabel->geometry(),
             QRect(84, line->y() + 30 + 1, panel->width() - 1 - 84, line->height() - 2));
    CTrackItem *item = addSubtitle(line, "x", 1000000, 3000000);
    QVERIFY(!panel->subtitleHintLabel->isVisible());
    // The video hint stays because the video row is still empty.
    QVERIFY(panel->videoHintLabel->isVisible());
    line->removeItem(item->sdkItem);
    QVERIFY(panel->subtitleHintLabel->isVisible());
    // Type 1 is the video row.
    panel->setTrackHintVisible(1, false);
    QVERIFY(!panel->videoHintLabel->isVisible());
}

void tst_TimelineWidget::mediaHintFollowsTheRowInEitherLook_data()
{
    QTest::addColumn<bool>("video");
    QTest::newRow("video row") << true;
    // An audio-only import turns the media row into a sound row.
    QTest::newRow("sound row") << false;
}

void tst_TimelineWidget::mediaHintFollowsTheRowInEitherLook()
{
    QFETCH(bool, video);
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    TrackLine *line = fixture.videoLine();
    QVERIFY(panel->videoHintLabel->isVisible());
    CTrackItem *item = addMedia(line, 0, 10000000, video, true);
    // Type 1 is a video row and 2 a sound row; the hint must track the row in either type.
    QCOMPARE(line->lineType, video ? 1 : 2);
    QVERIFY(!panel->videoHintLabel->isVisible());
    line->removeItem(item->sdkItem);
    QVERIFY(panel->videoHintLabel->isVisible());
}

void tst_TimelineWidget::hintLinksAskForFiles()
{
    PanelFixture fixture;
    RecordingMedia media;
    fixture.services.media = &media;
    emit fixture.panel->subtitleHintLabel->linkActivated("addSRT");
    emit fixture.panel->videoHintLabel->linkActivated("addVideo");
    // An unknown link must produce no request.
    emit fixture.panel->videoHintLabel->linkActivated("other");
    QCOMPARE(media.calls, (QStringList{"subtitle:", "media:"}));
}

void tst_TimelineWidget::trimMovesCursorAndPlayer()
{
    PanelFixture fixture;
    PlayWidget player;
    fixture.services.playWidget = &player;
    CTrackItem *item = addSubtitle(fixture.subtitleLine(), "trim", 1000000, 4500000);
    // The item spans 30..135 px at 30 px/s, so x 100 is near its right end; the move without
    // buttons comes before the press, as a hovering pointer would.
    sendMouse(item, QEvent::MouseMove, QPoint(100, 20));
    sendMouse(item, QEvent::MouseButtonPress, QPoint(100, 20));
    sendMouse(item, QEvent::MouseMove, QPoint(130, 20), Qt::NoButton, Qt::LeftButton);
    // Dragging 30 px moves the end by 1 s, from 4.5 to 5.5 s; the player seeks there and the
    // cursor shows at 5.5 × 30 = 165.
    QCOMPARE(player.seekTime, qint64(5500000));
    QCOMPARE(fixture.panel->cursorLine->x(), 165);
    sendMouse(item, QEvent::MouseMove, QPoint(130, 20));
    sendMouse(item, QEvent::MouseButtonRelease, QPoint(130, 20));
    sendMouse(item, QEvent::MouseMove, QPoint(5, 20));
    sendMouse(item, QEvent::MouseButtonPress, QPoint(5, 20));
    // Near the left end, the same 30 px drag moves the start from 1 to 2 s, and the cursor shows
    // at 60.
    sendMouse(item, QEvent::MouseMove, QPoint(35, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(player.seekTime, qint64(2000000));
    QCOMPARE(fixture.panel->cursorLine->x(), 60);
    sendMouse(item, QEvent::MouseButtonRelease, QPoint(35, 20));
}

void tst_TimelineWidget::headerDragSwapsRows()
{
    PanelFixture fixture;
    TimeLineWidget *panel = fixture.panel;
    TrackLine *video = fixture.videoLine();
    TrackLine *subtitle = fixture.subtitleLine();
    CTrackItem *item = addSubtitle(subtitle, "x", 1000000, 3000000);
    // The item is selected first, so the test can check that the header drag clears the selection.
    sendMouse(item, QEvent::MouseButtonPress, QPoint(30, 20));
    TrackHeader *header = subtitle->trackHeader;
    const QPoint grab(20, 10);
    sendMouse(header, QEvent::MouseButtonPress, grab);
    QCOMPARE(panel->draggedHeader, header);
    // The header's top must pass into the upper half of the video header.
    const int videoHeaderTop = video->trackHeader->y();
    // Mouse y on the panel = header y + the ruler's 30 px + the grab offset.
    sendMouse(panel, QEvent::MouseMove,
              QPoint(20, 30 + videoHeaderTop + video->height() / 2 + 5 + 10), Qt::NoButton,
              Qt::LeftButton);
    QCOMPARE(panel->trackLines.first(), video);
    // Five pixels below its top passes the upper half, and the rows swap.
    sendMouse(panel, QEvent::MouseMove, QPoint(20, 30 + videoHeaderTop + 5 + 10), Qt::NoButton,
              Qt::LeftButton);
    QCOMPARE(panel->trackLines.first(), subtitle);
    QCOMPARE(panel->trackLines.last(), video);
    sendMouse(panel, QEvent::MouseButtonRelease, QPoint(20, 40));
    QVERIFY(!panel->draggedHeader);
    QVERIFY(!panel->selectedItem);
    // After the release the subtitle row is laid out at the top and the video row below it.
    QCOMPARE(subtitle->y(), 0);
    QCOMPARE(video->y(), subtitle->height());
    QCOMPARE(subtitle->trackHeader->y(), 0);
}

void tst_TimelineWidget::zoomOfManyItemsLaysOutOnlyWhatShows()
{
    PanelFixture fixture;
    TrackLine *line = fixture.subtitleLine();
    for (int i = 0; i < 300; ++i)
        line->addSubtitle(QString::number(i), i * 3000000LL, i * 3000000LL + 2000000);
    const auto widgetsInView = [line] {
        // trackItems holds only the widgets that exist, and each one of them must be shown.
        for (CTrackItem *item : line->trackItems) {
            if (item->isHidden())
                return false;
        }
        return true;
    };
    // Widgets are given out over turns of the event loop: a loaded machine
    // takes more turns.
    QTRY_VERIFY(!line->widgetsPending());
    QCOMPARE(widgetsFollowTheView(fixture.panel, line), QString());
    QVERIFY(widgetsInView());
    fixture.panel->setScale(60);
    // The widgets left are placed for the new zoom; none lies out of view.
    QTRY_VERIFY(!line->widgetsPending());
    QCOMPARE(widgetsFollowTheView(fixture.panel, line), QString());
    QVERIFY(widgetsInView());
    for (CTrackItem *item : line->trackItems) {
        const qint64 start = item->sdkItem->TimeLineStartPos;
        // Whole seconds times 60; the starts are multiples of 3 s, so dividing them as integers
        // loses nothing.
        QCOMPARE(item->geometry(), QRect(int(start / 1000000 * 60), 0, 120, 40));
    }
    // Far along, the subtitles there get widgets laid out for their width.
    VESDKManager::CItemBaseInterface *farItem = line->items().at(160);
    VESDKManager::CItemBaseInterface *firstItem = line->items().front();
    QVERIFY(!line->widgetOf(farItem));
    // 27,000 px at 60 px/s is 450 s, the start of subtitle 150, so the far one at 480 s is brought
    // near.
    fixture.panel->scrollArea->horizontalScrollBar()->setValue(300 * 90);
    QTRY_VERIFY(!line->widgetsPending());
    QCOMPARE(widgetsFollowTheView(fixture.panel, line), QString());
    auto *far = qobject_cast<TrackItem_Subtitle *>(line->widgetOf(farItem));
    QVERIFY(far && far->isVisible());
    QCOMPARE(far->geometry(), QRect(160 * 180, 0, 120, 40));
    // The text label is inset 5 px at each side and 2 px at top and bottom.
    QCOMPARE(far->textLabel->geometry(), QRect(5, 2, 110, 36));
    QCOMPARE(far->textLabel->text(), QString("160"));
    QCOMPARE(far->bgWidget->geometry(), QRect(0, 2, 120, 36));
    // The first subtitle is now far out of view, so its widget must be gone.
    QVERIFY(!line->widgetOf(firstItem));
}

void tst_TimelineWidget::selectedSubtitleKeepsItsWidgetOutOfView()
{
    PanelFixture fixture;
    TrackLine *line = fixture.subtitleLine();
    for (int i = 0; i < 400; ++i)
        line->addSubtitle(QString::number(i), i * 2000000LL, i * 2000000LL + 1500000);
    // The third subtitle starts at 4 s, inside the first view.
    CTrackItem *item = line->getTrackItem4SDKItem(line->items().at(2));
    QVERIFY(item);
    VESDKManager::CItemBaseInterface *engineItem = item->sdkItem;
    sendMouse(item, QEvent::MouseButtonPress, QPoint(20, 20));
    sendMouse(item, QEvent::MouseButtonRelease, QPoint(20, 20));
    QCOMPARE(fixture.panel->selectedItem, item);
    QScrollBar *bar = fixture.panel->scrollArea->horizontalScrollBar();
    // Scrolling to the end takes the selected subtitle far out of view.
    bar->setValue(bar->maximum());
    // Out of view, the selected subtitle keeps its widget and its look.
    QCOMPARE(line->widgetOf(engineItem), item);
    QCOMPARE(item->sdkItem, engineItem);
    QVERIFY(item->isHidden());
    bar->setValue(0);
    QCOMPARE(line->widgetOf(engineItem), item);
    QVERIFY(item->isVisible());
    QCOMPARE(item->selectState, 1);
    QCOMPARE(fixture.panel->selectedItem, item);
    // Once it is no longer selected, it leaves its widget when it leaves the view.
    fixture.panel->clearSelection();
    // Cleared, the subtitle loses its widget when the view leaves it, like any other.
    bar->setValue(bar->maximum());
    QVERIFY(!line->widgetOf(engineItem));
}

QTEST_MAIN(tst_TimelineWidget)
#include "tst_timelinewidget.moc"
