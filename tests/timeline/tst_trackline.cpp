#include "TimelineTestSupport.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "timeline/CTrackItem.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TrackHeader.h"
#include "timeline/TrackItem_Audio.h"
#include "timeline/TrackItem_Subtitle.h"
#include "timeline/TrackItem_Video.h"
#include "timeline/TrackLine.h"
#include "widgets/LoadingWidget.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using TimelineTest::addMedia;
using TimelineTest::addSubtitle;
using TimelineTest::subtitleJson;

namespace {

// A line on its own, with a ruler of its own at the given zoom.
struct LineFixture
{
    explicit LineFixture(int type, double pps = 30.0)
    {
        headers.resize(84, 400);
        line = std::make_unique<TrackLine>(type, &headers, &content);
        // As many widgets a turn as on a fast machine, and no clock that ends
        // a turn early on a slow one.
        line->setWidgetsPerTurn(TrackLine::kWidgetsPerTurn);
        ruler.pixelsPerSecond = pps;
        line->graduation = &ruler;
        line->resize(4000, line->height());
        content.resize(4000, 400);
        window.resize(200, 200);
    }

    QWidget window;
    QWidget headers;
    QWidget content;
    TimeLineGraduation ruler;
    std::unique_ptr<TrackLine> line;
};

// The busy overlays over the window (the class has no meta object of its own,
// so children are matched by their C++ type).
QList<MyQtCustom::LoadingWidget *> overlays(QWidget *cover)
{
    QList<MyQtCustom::LoadingWidget *> found;
    for (QWidget *child : cover->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto *overlay = dynamic_cast<MyQtCustom::LoadingWidget *>(child))
            found << overlay;
    }
    return found;
}

// Items from a text such as "10-20 0-15 s5-30": spans in seconds on the
// line, in list order; "s" marks a subtitle, the others are media items.
QList<CTrackItem *> addSpans(TrackLine *line, const QString &spans)
{
    QList<CTrackItem *> items;
    for (QString span : spans.split(' ', Qt::SkipEmptyParts)) {
        const bool subtitle = span.startsWith('s');
        if (subtitle)
            span.remove(0, 1);
        const QStringList edges = span.split('-');
        const qint64 start = qRound64(edges.at(0).toDouble() * 1e6);
        const qint64 end = qRound64(edges.at(1).toDouble() * 1e6);
        items << (subtitle ? addSubtitle(line, "s", start, end)
                           : addMedia(line, start, end - start, true, true));
    }
    return items;
}

// The items' engine times in the form addSpans reads.
QString spansOf(const QList<CTrackItem *> &items)
{
    QStringList spans;
    for (CTrackItem *item : items) {
        const VESDKManager::CItemBaseInterface *engineItem = item->sdkItem;
        spans << QString("%1%2-%3")
                     .arg(engineItem->MediaType == 2 ? "s" : "")
                     .arg(engineItem->TimeLineStartPos / 1e6)
                     .arg(engineItem->TimeLineEndPos / 1e6);
    }
    return spans.join(' ');
}

// Every item stands where its engine times put it.
void verifyPlaced(const QList<CTrackItem *> &items, double pps)
{
    for (CTrackItem *item : items) {
        const qint64 start = item->sdkItem->TimeLineStartPos;
        const qint64 end = item->sdkItem->TimeLineEndPos;
        QCOMPARE(item->x(), int(qint64(start / 1e6 * pps)));
        QCOMPARE(item->width(), int(qint64((end - start) / 1e6 * pps)));
    }
}

// The subtitle a user's click at `at` (line coordinates) selects: a press
// and a release on whatever lies there; null when no item takes the click.
const VESDKManager::CItemBaseInterface *itemClickedAt(TrackLine *line, QPoint at)
{
    QWidget *hit = line->childAt(at);
    if (!hit)
        return nullptr;
    QSignalSpy chosen(line, &TrackLine::TrackItem_clicked);
    const QPoint local = hit->mapFrom(line, at);
    TimelineTest::sendMouse(hit, QEvent::MouseButtonPress, local);
    TimelineTest::sendMouse(hit, QEvent::MouseButtonRelease, local);
    if (chosen.isEmpty() || !chosen.last().at(1).value<void *>())
        return nullptr;
    return static_cast<CTrackItem *>(chosen.last().at(1).value<void *>())->sdkItem;
}

// The places in the row's list of the items that have widgets.
QSet<int> placesWithWidgets(const TrackLine *line)
{
    QSet<int> places;
    const std::vector<VESDKManager::CItemBaseInterface *> &items = line->items();
    for (const CTrackItem *widget : line->trackItems)
        places.insert(int(std::find(items.begin(), items.end(), widget->sdkItem) - items.begin()));
    return places;
}

} // namespace

class tst_TrackLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heightsAndLabelsByType_data();
    void heightsAndLabelsByType();
    void subtitleTurnsUntypedLineIntoSubtitleLine();
    void lineFollowsItsLastItem();
    void mediaWithoutStreamsShowsAsAudio();
    void refusedJsonMakesNoWidget();
    void createPlacesByWholeSecondsUntilAdded();
    void widthComesFromTheLength();
    void snapping_data();
    void snapping();
    void sortsByRightEdge();
    void removeAllReleasesEngineItems();
    void visibleRangeGivesWidgetsToWhatIsInView();
    void commitKeepsDurationOverRepeatedMoves();
    void adjustOverlaps_data();
    void adjustOverlaps();
    void shiftItems_data();
    void shiftItems();
    void doubleClickCyclesThroughStackedItems();
    void aPileOfSubtitlesGetsFewWidgets();
    void aPileGivesItsWidgetsToWhatLiesOnTop_data();
    void aPileGivesItsWidgetsToWhatLiesOnTop();
    void aPileShowsWhatReachesPastItsTop_data();
    void aPileShowsWhatReachesPastItsTop();
    void aPileNeverMakesMoreThanTheMostWidgets();
    void aPileGivesWidgetsOnlyToWhatShowsInTheView_data();
    void aPileGivesWidgetsOnlyToWhatShowsInTheView();
    void aWideViewGetsItsWidgetsAFewAtATime();
    void savedItemsTenAtOnceElevenThroughTheLoader_data();
    void savedItemsTenAtOnceElevenThroughTheLoader();
    void secondLoadJoinsTheRunningLoader();
    void emptyLoadOnlyReplaces();
    void loaderWorksInSlicesAndShowsProgress();
    void subtitlesOutOfViewAreTheRowsAllTheSame();
    void shiftKeepsTheOrderOfEqualStarts();
    void clearingDuringALoadDropsWhatItHolds();
};

void tst_TrackLine::initTestCase()
{
    TimelineTest::initResources();
}

void tst_TrackLine::heightsAndLabelsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("label");
    QTest::newRow("untyped") << 0 << 60 << "";
    QTest::newRow("video") << 1 << 90 << "Video";
    QTest::newRow("audio") << 2 << 60 << "Audio";
    QTest::newRow("subtitle") << 3 << 40 << "Subtitle";
    QTest::newRow("unknown") << 7 << 60 << "";
}

void tst_TrackLine::heightsAndLabelsByType()
{
    QFETCH(int, type);
    QFETCH(int, height);
    QFETCH(QString, label);
    LineFixture fixture(type);
    QCOMPARE(fixture.line->lineType, type);
    QCOMPARE(fixture.line->height(), height);
    QCOMPARE(fixture.line->trackHeader->height(), height);
    QCOMPARE(fixture.line->trackHeader->width(), 84);
    QCOMPARE(fixture.line->trackHeader->titleLabel()->text(), label);
    QCOMPARE(fixture.line->trackHeader->trackLine, fixture.line.get());
    QVERIFY(fixture.line->SDKTracklist);
    QVERIFY(fixture.line->acceptDrops());
}

void tst_TrackLine::subtitleTurnsUntypedLineIntoSubtitleLine()
{
    LineFixture fixture(0);
    QSignalSpy relayouts(fixture.line.get(), &TrackLine::updatelayout_onlyTimeline);
    VESDKManager::CItemBaseInterface *item =
        fixture.line->addItem4Json(subtitleJson("Hello", 1000000, 2000000));
    QVERIFY(item);
    QCOMPARE(fixture.line->lineType, 3);
    QCOMPARE(fixture.line->height(), 40);
    QCOMPARE(fixture.line->trackHeader->titleLabel()->text(), QString("Subtitle"));
    QVERIFY(relayouts.count() >= 1);
    CTrackItem *widget = fixture.line->widgetOf(item);
    QVERIFY(qobject_cast<TrackItem_Subtitle *>(widget));
    QCOMPARE(fixture.line->trackItems, QList<CTrackItem *>{widget});
    QCOMPARE(widget->sdkItem, item);
    QCOMPARE(fixture.line->SDKTracklist->getItemList()->size(), size_t(1));
}

void tst_TrackLine::lineFollowsItsLastItem()
{
    LineFixture fixture(1);
    addMedia(fixture.line.get(), 0, 10000000, true, true);
    QCOMPARE(fixture.line->lineType, 1);
    CTrackItem *audio = addMedia(fixture.line.get(), 20000000, 10000000, false, true);
    QVERIFY(qobject_cast<TrackItem_Audio *>(audio));
    QCOMPARE(fixture.line->lineType, 2);
    QCOMPARE(fixture.line->height(), 60);
    QCOMPARE(fixture.line->trackHeader->titleLabel()->text(), QString("Audio"));
}

void tst_TrackLine::mediaWithoutStreamsShowsAsAudio()
{
    LineFixture fixture(2);
    CTrackItem *item = addMedia(fixture.line.get(), 0, 10000000, false, false);
    QVERIFY(qobject_cast<TrackItem_Audio *>(item));
    QCOMPARE(TrackLine::getLineType4Item(item->sdkItem), 0);
    QCOMPARE(fixture.line->lineType, 0);
}

void tst_TrackLine::refusedJsonMakesNoWidget()
{
    LineFixture fixture(3);
    QVERIFY(!fixture.line->addItem4Json("not json"));
    QVERIFY(!fixture.line->addItem4Json("{\"MediaType\": 7}"));
    QVERIFY(fixture.line->trackItems.isEmpty());
    QVERIFY(fixture.line->SDKTracklist->getItemList()->empty());
}

void tst_TrackLine::createPlacesByWholeSecondsUntilAdded()
{
    LineFixture fixture(3);
    VESDKManager::CItemBaseInterface *item =
        fixture.line->SDKTracklist->AddSubTitleItem("x", 2700000, 4000000);
    CTrackItem *widget = fixture.line->createTrackItem(item);
    QCOMPARE(widget->x(), 60);
    QVERIFY(fixture.line->trackItems.isEmpty());
    fixture.line->addTrackItem(widget);
    QCOMPARE(widget->x(), 81);
    QCOMPARE(widget->width(), 39);
    QCOMPARE(widget->height(), 40);
    QCOMPARE(fixture.line->trackItems, QList<CTrackItem *>{widget});
}

void tst_TrackLine::widthComesFromTheLength()
{
    // 0.05 s .. 1.0 s at 30 px/s: x = 1.5 -> 1, width = 0.95 x 30 = 28.5 -> 28,
    // not the 29 px between the two truncated edges.
    LineFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "x", 50000, 1000000);
    QCOMPARE(item->geometry(), QRect(1, 0, 28, 40));
}

void tst_TrackLine::snapping_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("movingWidth");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<int>("result");
    QTest::newRow("near the start") << 19 << 0 << 0 << false << 0;
    QTest::newRow("negative") << -40 << 0 << 0 << false << 0;
    QTest::newRow("empty line") << 20 << 0 << 0 << false << -10000;
    QTest::newRow("left edge to right edge") << 215 << 0 << 0 << true << 200;
    QTest::newRow("left edge to left edge") << 90 << 0 << 0 << true << 100;
    QTest::newRow("too far for mode 0") << 240 << 0 << 0 << true << -10000;
    QTest::newRow("right edge to left edge") << 45 << 50 << 1 << true << 50;
    QTest::newRow("right edge to right edge") << 140 << 50 << 1 << true << 150;
    QTest::newRow("exactly 20 away") << 120 << 0 << 0 << true << -10000;
    QTest::newRow("unknown mode") << 215 << 50 << 2 << true << -10000;
}

void tst_TrackLine::snapping()
{
    QFETCH(int, x);
    QFETCH(int, movingWidth);
    QFETCH(int, mode);
    QFETCH(bool, withItem);
    QFETCH(int, result);
    // At 10 px/s an item from 10 s to 20 s spans x 100..199 (width 100).
    LineFixture fixture(3, 10.0);
    if (withItem)
        addSubtitle(fixture.line.get(), "fixed", 10000000, 20000000);
    std::unique_ptr<CTrackItem> moving;
    if (movingWidth > 0) {
        moving = std::make_unique<TrackItem_Subtitle>(fixture.line.get());
        moving->resize(movingWidth, 40);
    }
    QCOMPARE(fixture.line->getAutoAlignPos(x, moving.get(), mode), result);
}

void tst_TrackLine::sortsByRightEdge()
{
    LineFixture fixture(3);
    CTrackItem *late = addSubtitle(fixture.line.get(), "late", 0, 9000000);
    CTrackItem *early = addSubtitle(fixture.line.get(), "early", 4000000, 5000000);
    CTrackItem *middle = addSubtitle(fixture.line.get(), "middle", 1000000, 6000000);
    fixture.line->sortItemsByPos();
    QCOMPARE(fixture.line->trackItems, (QList<CTrackItem *>{early, middle, late}));
    QCOMPARE(fixture.line->getItemsRightEdge(), 270);
}

void tst_TrackLine::removeAllReleasesEngineItems()
{
    LineFixture fixture(3);
    for (int i = 0; i < 4; ++i)
        addSubtitle(fixture.line.get(), "s", i * 2000000, i * 2000000 + 1000000);
    QList<QPointer<CTrackItem>> widgets;
    for (CTrackItem *item : fixture.line->trackItems)
        widgets << item;
    fixture.line->removeAllTrackItems();
    QVERIFY(fixture.line->trackItems.isEmpty());
    QVERIFY(fixture.line->SDKTracklist->getItemList()->empty());
    // The widgets go hidden at once and are deleted a slice at a time.
    for (const QPointer<CTrackItem> &widget : widgets)
        QVERIFY(widget.isNull() || widget->isHidden());
    for (const QPointer<CTrackItem> &widget : widgets)
        QTRY_VERIFY(widget.isNull());
}

void tst_TrackLine::visibleRangeGivesWidgetsToWhatIsInView()
{
    LineFixture fixture(3);
    fixture.content.show();
    TrackLine *line = fixture.line.get();
    VESDKManager::CItemBaseInterface *a = line->addSubtitle("a", 0, 2000000);           // 0..60
    VESDKManager::CItemBaseInterface *b = line->addSubtitle("b", 10000000, 12000000);   // 300..360
    VESDKManager::CItemBaseInterface *c = line->addSubtitle("c", 100000000, 102000000); // 3000..
    QVERIFY(line->widgetOf(a) && line->widgetOf(b) && line->widgetOf(c));
    line->setVisibleRange(200, 1000);
    QVERIFY(!line->widgetOf(a));
    QVERIFY(!line->widgetOf(c));
    CTrackItem *middle = line->widgetOf(b);
    QVERIFY(middle && middle->isVisible());
    QCOMPARE(line->trackItems, QList<CTrackItem *>{middle});
    QCOMPARE(line->itemCount(), 3);
    // An item held hidden by a drag keeps its widget out of view, hidden.
    middle->setHeldHidden(true);
    line->setVisibleRange(2900, 4000);
    QCOMPARE(line->widgetOf(b), middle);
    QVERIFY(!middle->isVisible());
    CTrackItem *far = line->widgetOf(c);
    QVERIFY(far && far->isVisible());
    QCOMPARE(far->geometry(), QRect(3000, 0, 60, 40));
    middle->setHeldHidden(false);
    line->setVisibleRange(0, 4000);
    for (VESDKManager::CItemBaseInterface *item : {a, b, c}) {
        QVERIFY(line->widgetOf(item) && line->widgetOf(item)->isVisible());
        QCOMPARE(line->widgetOf(item)->sdkItem, item);
    }
    // The widgets that left the view served those that came into it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(line->findChildren<CTrackItem *>().size(), 3);
}
void tst_TrackLine::commitKeepsDurationOverRepeatedMoves()
{
    LineFixture fixture(3);
    QSignalSpy lengthUpdates(fixture.line.get(), &TrackLine::updateTimelineLen);
    CTrackItem *item = addSubtitle(fixture.line.get(), "m", 1000000, 3500000);
    QCOMPARE(item->x(), 30);
    fixture.line->dragTrackItem = item;
    item->move(37, 0);
    QCOMPARE(fixture.line->commitDraggedItem(), item);
    QCOMPARE(qint64(item->sdkItem->TimeLineStartPos), qint64(1233333));
    QCOMPARE(qint64(item->sdkItem->TimeLineEndPos), qint64(3733333));
    item->move(item->x() - 7, 0);
    fixture.line->commitDraggedItem();
    QCOMPARE(qint64(item->sdkItem->TimeLineStartPos), qint64(1000000));
    QCOMPARE(qint64(item->sdkItem->TimeLineEndPos), qint64(3500000));
    for (int i = 0; i < 20; ++i) {
        item->move(item->x() + 1, 0);
        fixture.line->commitDraggedItem();
    }
    QCOMPARE(qint64(item->sdkItem->TimeLineEndPos - item->sdkItem->TimeLineStartPos),
             qint64(2500000));
    // Dropped at the line start, it starts at 0.
    item->move(0, 0);
    fixture.line->commitDraggedItem();
    QCOMPARE(qint64(item->sdkItem->TimeLineStartPos), qint64(0));
    QCOMPARE(qint64(item->sdkItem->TimeLineEndPos), qint64(2500000));
    QCOMPARE(lengthUpdates.count(), 23);
    fixture.line->dragTrackItem = nullptr;
    QVERIFY(!fixture.line->commitDraggedItem());
}

void tst_TrackLine::adjustOverlaps_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QString>("adjusted");
    // The first item is the one adjusted.
    QTest::newRow("alone") << "10-20"
                           << "10-20";
    QTest::newRow("other ends within a second of it") << "10-20 0-15"
                                                      << "5-15 0-15";
    QTest::newRow("other ends a second after it") << "10-20 12-21"
                                                  << "10-20 12-21";
    QTest::newRow("other covers it") << "10-12 5-30"
                                     << "28-30 5-30";
    QTest::newRow("not before the other's start") << "10-20 12-18"
                                                  << "12-18 12-18";
    QTest::newRow("times read afresh after a match") << "10-20 0-15 0-6"
                                                     << "0-6 0-15 0-6";
    QTest::newRow("next item half a second on is pulled to its start") << "10-20 0-15 15.5-25"
                                                                       << "5-15 0-15 5-14.5";
    QTest::newRow("next item a second on is pulled") << "10-20 0-15 16-25"
                                                     << "5-15 0-15 5-14";
    QTest::newRow("next item further on stays") << "10-20 0-15 16.5-25"
                                                << "5-15 0-15 16.5-25";
    QTest::newRow("stops at the first item after the matches") << "10-20 0-15 40-50 0-14"
                                                               << "5-15 0-15 40-50 0-14";
    QTest::newRow("items before any match are passed") << "10-20 40-50 0-15"
                                                       << "5-15 40-50 0-15";
    QTest::newRow("subtitles are passed over") << "10-20 s0-15"
                                               << "10-20 s0-15";
}

void tst_TrackLine::adjustOverlaps()
{
    QFETCH(QString, spans);
    QFETCH(QString, adjusted);
    LineFixture fixture(1);
    const QList<CTrackItem *> items = addSpans(fixture.line.get(), spans);
    fixture.line->adjustOverlaps(items.first());
    QCOMPARE(spansOf(items), adjusted);
    verifyPlaced(items, 30.0);
}

void tst_TrackLine::shiftItems_data()
{
    QTest::addColumn<int>("pivot"); // index of the pivot item, -1 for none
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("offset"); // seconds
    QTest::addColumn<QString>("shifted");
    // The line holds "0-2 5-7 10-12".
    QTest::newRow("mode 1: items after the pivot") << 1 << 1 << 3.0 << "0-2 5-7 13-15";
    QTest::newRow("mode -1: items before the pivot") << 1 << -1 << 3.0 << "3-5 5-7 10-12";
    QTest::newRow("other modes: every item") << 1 << 0 << 3.0 << "3-5 8-10 13-15";
    QTest::newRow("without pivot: every item") << -1 << 1 << 1.0 << "1-3 6-8 11-13";
    QTest::newRow("a pivot at 0 counts") << 0 << 1 << 1.0 << "0-2 6-8 11-13";
    QTest::newRow("nothing before a pivot at 0") << 0 << -1 << 1.0 << "0-2 5-7 10-12";
    QTest::newRow("to the left") << 1 << 1 << -2.0 << "0-2 5-7 8-10";
    QTest::newRow("past a later item") << 1 << -1 << 8.0 << "8-10 5-7 10-12";
    QTest::newRow("offset 0") << -1 << 0 << 0.0 << "0-2 5-7 10-12";
}

void tst_TrackLine::shiftItems()
{
    QFETCH(int, pivot);
    QFETCH(int, mode);
    QFETCH(double, offset);
    QFETCH(QString, shifted);
    LineFixture fixture(3);
    const QList<CTrackItem *> items = addSpans(fixture.line.get(), "s0-2 s5-7 s10-12");
    fixture.line->shiftItems(qRound64(offset * 1e6), pivot < 0 ? nullptr : items.at(pivot), mode);
    QCOMPARE(spansOf(items).remove('s'), shifted);
    verifyPlaced(items, 30.0);
    // The engine keeps its list in order of start.
    qint64 previous = -1;
    for (const VESDKManager::CItemBaseInterface *item :
         *fixture.line->SDKTracklist->getItemList()) {
        QVERIFY(item->TimeLineStartPos >= previous);
        previous = item->TimeLineStartPos;
    }
}

void tst_TrackLine::doubleClickCyclesThroughStackedItems()
{
    LineFixture fixture(3);
    CTrackItem *a = addSubtitle(fixture.line.get(), "a", 1000000, 4000000);
    CTrackItem *b = addSubtitle(fixture.line.get(), "b", 1000000, 4000000);
    CTrackItem *c = addSubtitle(fixture.line.get(), "c", 1000000, 4000000);
    QSignalSpy chosen(fixture.line.get(), &TrackLine::TrackItem_clicked);
    CTrackItem *top = a;
    QList<CTrackItem *> order;
    for (int i = 0; i < 3; ++i) {
        TimelineTest::sendMouse(top, QEvent::MouseButtonDblClick, QPoint(20, 10));
        QCOMPARE(chosen.count(), i + 1);
        top = static_cast<CTrackItem *>(chosen.last().at(1).value<void *>());
        QCOMPARE(top->selectState, 1);
        order << top;
    }
    QCOMPARE(order, (QList<CTrackItem *>{b, c, a}));
    // A point on the exact left edge of the others does not count for them.
    chosen.clear();
    emit a->doubleclicked(a, QPoint(0, 10));
    QCOMPARE(chosen.count(), 0);
}

void tst_TrackLine::aPileOfSubtitlesGetsFewWidgets()
{
    LineFixture fixture(3);
    TrackLine *line = fixture.line.get();
    // Thousands of subtitles over the same second: those beneath the first
    // few could not be seen anyway.
    QVector<TrackLine::Subtitle> pile;
    for (int i = 0; i < 5000; ++i)
        pile.append({QString("cue %1").arg(i), 1000000, 2000000});
    line->replaceWithSubtitles(pile);
    QCOMPARE(line->itemCount(), 5000);
    // The eight on top have widgets, the rest none.
    const auto widgetItems = [line] {
        QSet<const VESDKManager::CItemBaseInterface *> items;
        for (CTrackItem *widget : line->trackItems)
            items.insert(widget->sdkItem);
        return items;
    };
    QSet<const VESDKManager::CItemBaseInterface *> topEight;
    for (size_t i = 5000 - 8; i < 5000; ++i)
        topEight.insert(line->items().at(i));
    QCOMPARE(widgetItems(), topEight);
    // A double-click still brings up what lies beneath, one after another.
    QSignalSpy chosen(line, &TrackLine::TrackItem_clicked);
    CTrackItem *top = line->widgetOf(line->items().back());
    QVERIFY(top);
    QSet<const VESDKManager::CItemBaseInterface *> seen{top->sdkItem};
    for (int i = 0; i < 30; ++i) {
        TimelineTest::sendMouse(top, QEvent::MouseButtonDblClick, QPoint(10, 10));
        top = static_cast<CTrackItem *>(chosen.last().at(1).value<void *>());
        seen.insert(top->sdkItem);
        QCOMPARE(top->selectState, 1);
    }
    QCOMPARE(seen.size(), 31);
    // Those passed over give their widgets back; the one chosen keeps its own.
    line->updateAllItemsPos(false);
    QCOMPARE(widgetItems(),
             topEight + QSet<const VESDKManager::CItemBaseInterface *>{top->sdkItem});
}

void tst_TrackLine::aPileGivesItsWidgetsToWhatLiesOnTop_data()
{
    QTest::addColumn<QList<int>>("piles");
    QTest::newRow("eight, each with its widget") << QList<int>{8};
    QTest::newRow("twelve") << QList<int>{12};
    QTest::newRow("twelve, then ten") << QList<int>{12, 10};
}

void tst_TrackLine::aPileGivesItsWidgetsToWhatLiesOnTop()
{
    QFETCH(QList<int>, piles);
    LineFixture fixture(3);
    fixture.content.show();
    TrackLine *line = fixture.line.get();
    // Pile p starts at 1 + 4p s (x 30 + 120p) and lasts 2 s; a subtitle
    // alone lies between the piles.
    QVector<TrackLine::Subtitle> subtitles;
    for (int p = 0; p < piles.size(); ++p) {
        const qint64 start = 1000000 + p * 4000000LL;
        for (int i = 0; i < piles.at(p); ++i)
            subtitles.append({QString("pile %1 cue %2").arg(p).arg(i), start, start + 2000000});
        subtitles.append({QString("alone %1").arg(p), start + 2500000, start + 3000000});
    }
    line->replaceWithSubtitles(subtitles);
    const std::vector<VESDKManager::CItemBaseInterface *> &items = line->items();
    QCOMPARE(line->itemCount(), subtitles.size());

    // The widgets go to the last eight of each pile in the row's order, and
    // to each subtitle alone: what a row drawn in full shows on top.
    QSet<const VESDKManager::CItemBaseInterface *> expected;
    QList<VESDKManager::CItemBaseInterface *> tops;
    size_t first = 0;
    for (int depth : piles) {
        for (int i = std::max(0, depth - 8); i < depth; ++i)
            expected.insert(items.at(first + size_t(i)));
        expected.insert(items.at(first + size_t(depth)));
        tops << items.at(first + size_t(depth) - 1);
        first += size_t(depth) + 1;
    }
    QSet<const VESDKManager::CItemBaseInterface *> shown;
    for (CTrackItem *widget : line->trackItems)
        shown.insert(widget->sdkItem);
    QCOMPARE(shown, expected);

    // A click on a pile selects the subtitle a row drawn in full has on top:
    // the pile's last.
    for (int p = 0; p < piles.size(); ++p) {
        const VESDKManager::CItemBaseInterface *picked =
            itemClickedAt(line, QPoint(30 + 120 * p + 20, 20));
        QVERIFY2(picked, qPrintable(QString("nothing under pile %1").arg(p)));
        QCOMPARE(picked, tops.at(p));
    }
}

void tst_TrackLine::aPileShowsWhatReachesPastItsTop_data()
{
    // A pile: subtitles that all start at 1 s, lasting so many seconds each,
    // in the row's order (the last lies on top). The places (in that order)
    // that get widgets, and clicks: where (s) and the place each selects.
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QList<int>>("withWidgets");
    QTest::addColumn<QList<double>>("clickTimes");
    QTest::addColumn<QList<int>>("selected");
    const auto repeated = [](int count, int length) {
        QList<int> lengths;
        for (int i = 0; i < count; ++i)
            lengths << length;
        return lengths;
    };
    const auto places = [](int from, int to) {
        QList<int> range;
        for (int i = from; i <= to; ++i)
            range << i;
        return range;
    };
    QList<int> downStairs;
    QList<int> upStairs;
    for (int i = 0; i < 12; ++i) {
        downStairs << 12 - i;
        upStairs << i + 1;
    }

    QTest::newRow("one long under nine short")
        << QList<int>{10} + repeated(9, 1) << QList<int>{0} + places(2, 9) << QList<double>{1.5, 6}
        << QList<int>{9, 0};
    QTest::newRow("a long one in the middle")
        << repeated(9, 1) + QList<int>{10} + repeated(9, 1) << QList<int>{9} + places(11, 18)
        << QList<double>{1.5, 6} << QList<int>{18, 9};
    QTest::newRow("stairs of twelve, the longest at the bottom")
        << downStairs << places(0, 11) << QList<double>{1.5, 10.5, 12.5} << QList<int>{11, 2, 0};
    QTest::newRow("stairs of twelve, the longest on top")
        << upStairs << places(4, 11) << QList<double>{1.5, 12.5} << QList<int>{11, 11};
    QTest::newRow("one long under 5000 equal")
        << QList<int>{10} + repeated(5000, 1) << QList<int>{0} + places(4993, 5000)
        << QList<double>{1.5, 6} << QList<int>{5000, 0};
}

// Whatever a row drawn in full shows of a pile has a widget and takes the
// click there, and nothing it hides gets one.
void tst_TrackLine::aPileShowsWhatReachesPastItsTop()
{
    QFETCH(QList<int>, lengths);
    QFETCH(QList<int>, withWidgets);
    QFETCH(QList<double>, clickTimes);
    QFETCH(QList<int>, selected);
    LineFixture fixture(3);
    fixture.content.show();
    TrackLine *line = fixture.line.get();
    QVector<TrackLine::Subtitle> pile;
    for (int length : lengths)
        pile.append({QString("%1 s").arg(length), 1000000, 1000000 + length * 1000000LL});
    line->replaceWithSubtitles(pile);
    QCOMPARE(line->itemCount(), lengths.size());
    QTRY_VERIFY(!line->widgetsPending());

    for (int i = 0; i < clickTimes.size(); ++i) {
        const QPoint at(int(clickTimes.at(i) * 30), 20);
        const VESDKManager::CItemBaseInterface *picked = itemClickedAt(line, at);
        QVERIFY2(picked,
                 qPrintable(QString("nothing takes a click at %1 s").arg(clickTimes.at(i))));
        QCOMPARE(int(std::find(line->items().begin(), line->items().end(), picked) -
                     line->items().begin()),
                 selected.at(i));
    }
    // The clicks made no widget of their own: the clicked ones had theirs.
    const QList<int> expected = withWidgets;
    QCOMPARE(placesWithWidgets(line), QSet<int>(expected.begin(), expected.end()));
}

// However many subtitles of a pile show a part of themselves, the row makes
// no more widgets than it may hold; the top of the pile keeps its own.
void tst_TrackLine::aPileNeverMakesMoreThanTheMostWidgets()
{
    // 1,000 pixels a second: a stair of 5,000 a millisecond apart, the
    // longest at the bottom, shows a pixel of each.
    LineFixture fixture(3, 1000.0);
    TrackLine *line = fixture.line.get();
    QVector<TrackLine::Subtitle> stairs;
    for (int i = 0; i < 5000; ++i)
        stairs.append({QString::number(i), 1000000, 1000000 + (5000 - i) * 1000LL + 500});
    line->replaceWithSubtitles(stairs);
    QTRY_VERIFY(!line->widgetsPending());
    QCOMPARE(line->trackItems.size(), 4000);
    QVERIFY(line->widgetOf(line->items().back()));
}

void tst_TrackLine::aPileGivesWidgetsOnlyToWhatShowsInTheView_data()
{
    // The pile below at 3 px a second: place i ends at 3 (50000 - i) px and
    // shows from where place i + 1 ends, 3 (49999 - i), to there.
    QTest::addColumn<int>("viewLeft");
    QTest::addColumn<int>("viewRight");
    QTest::addColumn<int>("firstShown");
    QTest::addColumn<int>("lastShown");
    QTest::newRow("the pile's start in view") << 0 << 1999 << 49333 << 49999;
    QTest::newRow("the pile's top left of the view") << 1000 << 2999 << 49000 << 49666;
}

// 50,000 subtitles that all start at 0 s, each a second shorter than the one
// before: a view shows a few pixels of each of some hundreds. Those whose
// part lies right of the view get no widget, and each part in view takes
// its click.
void tst_TrackLine::aPileGivesWidgetsOnlyToWhatShowsInTheView()
{
    QFETCH(int, viewLeft);
    QFETCH(int, viewRight);
    QFETCH(int, firstShown);
    QFETCH(int, lastShown);
    LineFixture fixture(3, 3.0);
    fixture.content.show();
    TrackLine *line = fixture.line.get();
    line->setVisibleRange(viewLeft, viewRight);
    const int count = 50000;
    QVector<TrackLine::Subtitle> pile;
    for (int i = 0; i < count; ++i)
        pile.append({QString::number(i), 0, (count - i) * 1000000LL});
    line->replaceWithSubtitles(pile);
    QTRY_VERIFY(!line->widgetsPending());
    QSet<int> expected;
    for (int place = firstShown; place <= lastShown; ++place)
        expected.insert(place);
    QCOMPARE(placesWithWidgets(line), expected);
    // From the top down: a subtitle clicked is raised over those above it,
    // whose parts lie left of its own.
    for (int place = lastShown; place >= firstShown; --place) {
        const int shownFrom = std::max(viewLeft, 3 * (count - 1 - place));
        const VESDKManager::CItemBaseInterface *picked = itemClickedAt(line, QPoint(shownFrom, 20));
        QVERIFY2(picked, qPrintable(QString("nothing takes a click at x %1").arg(shownFrom)));
        QCOMPARE(picked, line->items().at(size_t(place)));
    }
    QCOMPARE(placesWithWidgets(line), expected);
}

void tst_TrackLine::aWideViewGetsItsWidgetsAFewAtATime()
{
    LineFixture fixture(3);
    TrackLine *line = fixture.line.get();
    // A thousand subtitles 3 px apart, as a view zoomed far out shows them.
    line->setVisibleRange(0, 2999);
    QVector<TrackLine::Subtitle> subtitles;
    for (int i = 0; i < 1000; ++i)
        subtitles.append({QString::number(i), i * 100000LL, i * 100000LL + 80000});
    line->replaceWithSubtitles(subtitles);
    // The middle of the range first; the rest at the next turns of the
    // event loop, so no one step holds the window for them all.
    QCOMPARE(line->trackItems.size(), TrackLine::kWidgetsPerTurn);
    QVERIFY(line->widgetsPending());
    for (CTrackItem *item : line->trackItems)
        QVERIFY2(item->x() + item->width() >= 1000 && item->x() < 2000,
                 qPrintable(QString::number(item->x())));
    QTRY_VERIFY(!line->widgetsPending());
    QCOMPARE(line->trackItems.size(), 1000);
}

void tst_TrackLine::savedItemsTenAtOnceElevenThroughTheLoader_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("10 at once") << 10;
    QTest::newRow("11 through the loader") << 11;
}

void tst_TrackLine::savedItemsTenAtOnceElevenThroughTheLoader()
{
    QFETCH(int, count);
    TestMainWindowServices services;
    LineFixture fixture(3);
    QList<QString> jsons;
    for (int i = 0; i < count; ++i)
        jsons << subtitleJson(QString("line %1").arg(i), i * 2000000, i * 2000000 + 1500000);
    fixture.line->loadItems(jsons);
    if (count <= TrackLine::kAtOnceLimit) {
        QVERIFY(!fixture.line->isLoading());
        QCOMPARE(fixture.line->itemCount(), count);
        QVERIFY(overlays(&services.window).isEmpty());
        return;
    }
    QVERIFY(fixture.line->isLoading());
    QCOMPARE(fixture.line->itemCount(), 0);
    const QList<MyQtCustom::LoadingWidget *> shown = overlays(&services.window);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->textLabel()->text(), QString("Loading..."));
    QVERIFY(!shown.first()->darkLayer()->isVisible());
    QTRY_VERIFY(!fixture.line->isLoading());
    QCOMPARE(fixture.line->itemCount(), count);
    QCOMPARE(fixture.line->widgetOf(fixture.line->items().back())->x(), 600);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(overlays(&services.window).isEmpty());
}
void tst_TrackLine::secondLoadJoinsTheRunningLoader()
{
    TestMainWindowServices services;
    LineFixture fixture(3);
    QList<QString> first;
    QList<QString> second;
    for (int i = 0; i < 12; ++i)
        (i < 6 ? first : second) << subtitleJson(QString::number(i), i * 1000000,
                                                 i * 1000000 + 900000);
    fixture.line->delayAddItems(first);
    fixture.line->delayAddItems(second);
    QCOMPARE(overlays(&services.window).size(), 1);
    QTRY_VERIFY(!fixture.line->isLoading());
    QCOMPARE(fixture.line->trackItems.size(), 12);
    QCOMPARE(fixture.line->SDKTracklist->getItemList()->size(), size_t(12));
    // No timer of the line goes on adding anything.
    const auto idle = [&] {
        for (QTimer *timer : fixture.line->findChildren<QTimer *>()) {
            if (timer->isActive())
                return false;
        }
        return true;
    };
    QTRY_VERIFY(idle());
    QCOMPARE(fixture.line->pendingCount(), 0);
}

void tst_TrackLine::emptyLoadOnlyReplaces()
{
    TestMainWindowServices services;
    LineFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "x", 1000000, 2000000);
    fixture.ruler.pixelsPerSecond = 60;
    fixture.line->delayAddItems({});
    QVERIFY(fixture.line->isLoading());
    QTRY_VERIFY(!fixture.line->isLoading());
    QCOMPARE(item->geometry(), QRect(60, 0, 60, 40));
}

void tst_TrackLine::loaderWorksInSlicesAndShowsProgress()
{
    TestMainWindowServices services;
    LineFixture fixture(3);
    TrackLine *line = fixture.line.get();
    // The first 200 px are in view; every item is 45 px wide, 60 px apart.
    line->setVisibleRange(0, 200);
    line->setLoaderSliceItems(10);
    const int count = 25;
    QList<QString> jsons;
    for (int i = 0; i < count; ++i)
        jsons << subtitleJson(QString("cue %1").arg(i), i * 2000000LL, i * 2000000LL + 1500000);
    const QString odd = "{\"MediaType\": 7}";
    jsons.insert(7, odd);
    QSignalSpy refused(line, &TrackLine::itemRefused);
    QSignalSpy finished(line, &TrackLine::delayedLoadFinished);
    line->delayAddItems(jsons);
    QCOMPARE(line->pendingItemJsons(), jsons);
    QCOMPARE(line->pendingCount(), count + 1);
    const QList<MyQtCustom::LoadingWidget *> shown = overlays(&services.window);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->textLabel()->text(), QString("Loading..."));

    // Each slice takes ten texts and leaves the next one to a turn of the
    // event loop; the cover says how far the load got, and what still waits
    // is what a save writes besides the row.
    const struct
    {
        int taken;
        int items;
        QString text;
    } slices[] = {{10, 9, "Loading... 38%"}, {20, 19, "Loading... 76%"}, {26, count, QString()}};
    for (const auto &slice : slices) {
        line->delayAddItems_slots();
        QCOMPARE(line->itemCount(), slice.items);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(line->pendingItemJsons(), jsons.mid(slice.taken));
        if (!slice.text.isEmpty()) {
            QCOMPARE(shown.first()->textLabel()->text(), slice.text);
            QVERIFY(line->isLoading());
        }
    }
    QVERIFY(finished.count() == 1 || finished.wait(TestSupport::kHangLimitMs));
    QVERIFY(!line->isLoading());
    QCOMPARE(refused.first().first().toString(), odd);
    QCOMPARE(line->pendingCount(), 0);
    // Only the items in view have widgets; the others are engine items only.
    QCOMPARE(line->trackItems.size(), 4);
    auto *first = qobject_cast<TrackItem_Subtitle *>(line->widgetOf(line->items().front()));
    QVERIFY(first && first->isRealized() && first->textLabel && first->bgWidget);
    QCOMPARE(first->textLabel->text(), QString("cue 0"));
    // Scrolling to the end gives what comes into view its widgets.
    const int farX = (count - 1) * 60;
    line->setVisibleRange(farX, farX + 200);
    auto *far = qobject_cast<TrackItem_Subtitle *>(line->widgetOf(line->items().back()));
    QCOMPARE(line->trackItems, QList<CTrackItem *>{far});
    QVERIFY(far->isRealized() && !far->isHidden());
    QCOMPARE(far->textLabel->text(), QString("cue %1").arg(count - 1));
    QCOMPARE(far->geometry(), QRect(farX, 0, 45, 40));
    QCOMPARE(far->bgWidget->geometry(), QRect(0, 2, 45, 36));
    // A selection the program makes of an item out of view gets it a widget,
    // and the selection reaches the line.
    VESDKManager::CItemBaseInterface *middleItem = line->items().at(size_t(count / 2));
    QCOMPARE(line->findItem4ID(int(middleItem->id)), middleItem);
    QVERIFY(!line->widgetOf(middleItem));
    CTrackItem *middle = line->getTrackItem4SDKItem(middleItem);
    QVERIFY(middle && middle->sdkItem == middleItem);
    QSignalSpy clicks(line, &TrackLine::TrackItem_clicked);
    middle->selectItem();
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first().at(1).value<void *>(), static_cast<void *>(middle));
    QCOMPARE(middle->selectState, 1);
    QCOMPARE(line->getTrackItem4ID(int(middleItem->id)), middle);
}
void tst_TrackLine::subtitlesOutOfViewAreTheRowsAllTheSame()
{
    TestMainWindowServices services;
    LineFixture fixture(3);
    TrackLine *line = fixture.line.get();
    QSignalSpy extent(line, &TrackLine::extentChanged);
    // Subtitle i spans 2i .. 2i + 1.5 s: x = 60 i, 45 px wide.
    line->setVisibleRange(600, 800);
    std::vector<VESDKManager::CItemBaseInterface *> items;
    for (int i = 0; i < 20; ++i)
        items.push_back(
            line->addSubtitle(QString("cue %1").arg(i), i * 2000000LL, i * 2000000LL + 1500000));
    const auto widgetStarts = [&] {
        QList<qint64> starts;
        for (CTrackItem *item : line->trackItems)
            starts << item->sdkItem->TimeLineStartPos / 1000000;
        std::sort(starts.begin(), starts.end());
        return starts;
    };
    QCOMPARE(widgetStarts(), (QList<qint64>{20, 22, 24, 26}));
    QCOMPARE(line->itemCount(), 20);
    QVERIFY(!line->isEmpty());
    // Each subtitle took the row further, and the panel was told each time.
    QCOMPARE(extent.count(), 20);

    // The row's right edge and its snapping reach the last subtitle.
    QCOMPARE(line->getItemsRightEdge(), 1185);
    QCOMPARE(line->getAutoAlignPos(1195, nullptr, 0), 1185);
    QCOMPARE(line->getAutoAlignPos(65, nullptr, 0), 60);

    // A shift moves every item, and what it brings into view gets a widget.
    line->shiftItems(6000000, line->getTrackItem4SDKItem(items[10]), -1);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(qint64(items[size_t(i)]->TimeLineStartPos),
                 (i < 10 ? 2 * i + 6 : 2 * i) * 1000000LL);
    QCOMPARE(widgetStarts(), (QList<qint64>{20, 20, 22, 22, 24, 24, 26}));
    verifyPlaced(line->trackItems, 30);

    // So does a zoom: until told otherwise, the row keeps the same times in view.
    fixture.ruler.pixelsPerSecond = 60;
    line->updateLayout(true);
    QCOMPARE(widgetStarts(), (QList<qint64>{20, 20, 22, 22, 24, 24, 26}));
    verifyPlaced(line->trackItems, 60);
    line->setVisibleRange(600, 800);
    QCOMPARE(widgetStarts(), (QList<qint64>{10, 12}));
    verifyPlaced(line->trackItems, 60);

    // Clearing the row releases every item from the engine, seen or not.
    extent.clear();
    line->removeAllTrackItems();
    QVERIFY(line->SDKTracklist->getItemList()->empty());
    QCOMPARE(line->itemCount(), 0);
    QVERIFY(line->isEmpty());
    QCOMPARE(extent.count(), 1);
    line->setVisibleRange(0, 4000);
    QVERIFY(line->trackItems.isEmpty());
}

void tst_TrackLine::shiftKeepsTheOrderOfEqualStarts()
{
    LineFixture fixture(3);
    TrackLine *line = fixture.line.get();
    const QStringList texts = {"before", "first", "second", "third", "after"};
    const qint64 starts[] = {0, 5000000, 5000000, 5000000, 9000000};
    for (int i = 0; i < texts.size(); ++i)
        line->addSubtitle(texts.at(i), starts[i], starts[i] + 1000000);
    const auto order = [line] {
        QStringList shown;
        for (VESDKManager::CItemBaseInterface *item : line->items())
            shown << QString::fromStdString(static_cast<VESDKManager::CSubTitleItem *>(item)->text);
        return shown;
    };
    // The three move past the item after them, then back past the one
    // before them.
    CTrackItem *after = line->getTrackItem4SDKItem(line->items().back());
    line->shiftItems(6000000, after, -1);
    QCOMPARE(order(), QStringList({"before", "after", "first", "second", "third"}));
    line->shiftItems(-6000000, after, 1);
    QCOMPARE(order(), QStringList({"first", "second", "third", "before", "after"}));
    QCOMPARE(qint64(line->items().front()->TimeLineStartPos), qint64(5000000));
}
void tst_TrackLine::clearingDuringALoadDropsWhatItHolds()
{
    TestMainWindowServices services;
    LineFixture fixture(3);
    QList<QString> jsons;
    for (int i = 0; i < 50; ++i)
        jsons << subtitleJson("held", i * 1000000LL, i * 1000000LL + 900000);
    fixture.line->delayAddItems(jsons);
    QVERIFY(fixture.line->isLoading());
    QCOMPARE(fixture.line->pendingCount(), 50);
    QCOMPARE(fixture.line->pendingItemJsons(), jsons);
    QVERIFY(!fixture.line->isEmpty());
    fixture.line->removeAllTrackItems();
    QVERIFY(!fixture.line->isLoading());
    QCOMPARE(fixture.line->pendingCount(), 0);
    QVERIFY(fixture.line->SDKTracklist->getItemList()->empty());
    QVERIFY(fixture.line->isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(overlays(&services.window).isEmpty());
    for (QTimer *timer : fixture.line->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());
}
QTEST_MAIN(tst_TrackLine)
#include "tst_trackline.moc"
