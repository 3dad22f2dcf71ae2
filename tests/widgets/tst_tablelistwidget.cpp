/*
 * Qt Test suite for MyTableListWidget, which shows many entries, given as void pointers, through a
 * small fixed pool of row widgets that it rebinds as the content scrolls. Fixture sets the list up
 * in a fixed order: set the pitch, lay out, park the pool rows above the content, flush once, then
 * add entries. CountingRow counts each updateStatus so tests can tell how many rows were rebound,
 * and optionally runs a callback inside the list's own pass. verifyConsistent checks the list's
 * invariant after each step, reading internal members such as m_itemWidgets, m_privateDatas and
 * m_index directly.
 */
#include "widgets/MyTableListWidget.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <vector>

namespace {

// A row that counts its refreshes and remembers what it was bound to.
class CountingRow : public MyTableItemWidget
{
public:
    using MyTableItemWidget::MyTableItemWidget;

    // Called when the row is bound to an entry; the count lets tests bound rebinding work.
    void updateStatus() override
    {
        ++refreshes;
        if (onRefresh)
            onRefresh(this);
    }
    // Remembers the last highlight state so clear() can be checked to reset it.
    void setHighlighted(bool on) override { highlighted = on; }

    int refreshes = 0;
    bool highlighted = false;
    // Optional hook run inside updateStatus, used to call back into the list during its own pass.
    std::function<void(CountingRow *)> onRefresh;
};

// Rows are placed 78 px apart (they are 72 px tall), the pool has 10 rows, and the list's viewport
// is 400 px tall.
constexpr int kPitch = 78;
constexpr int kPool = 10;
constexpr int kViewport = 400;

// The owner's pattern: list, pitch, pool of rows parked above, one flush.
struct Fixture
{
    explicit Fixture(int entryCount, int pool = kPool)
    {
        // Two pixels taller than the viewport; the viewport is expected at (0, 1, 299, 400).
        list.resize(300, kViewport + 2);
        list.m_itemHeight = kPitch;
        list.Layout();
        for (int k = 0; k < pool; ++k) {
            auto *row = new CountingRow(list.contentWidget());
            // Each row starts parked two pitches above the content, at y -156, until the list
            // binds it.
            row->setGeometry(0, -2 * kPitch, 290, 72);
            rows.push_back(row);
            list.addMyTableItemWidget(row);
        }
        // One flush with no entries, before any addPrivateData, as the list's owner does.
        list.flushTableItems();
        // The vector is sized once before any address is taken and never resized, so every entry
        // pointer stays valid and maps back to its index.
        entries.resize(100000);
        for (int i = 0; i < entryCount; ++i)
            list.addPrivateData(entry(i));
    }

    void *entry(int i) { return &entries[i]; }
    int indexOf(void *data) const
    {
        // Recovers the entry number by pointer difference: entry(7) gives 7.
        return static_cast<int>(static_cast<const int *>(data) - entries.data());
    }
    int totalRefreshes() const
    {
        int total = 0;
        for (CountingRow *row : rows)
            total += row->refreshes;
        return total;
    }
    void resetRefreshes()
    {
        for (CountingRow *row : rows)
            row->refreshes = 0;
    }
    void wheel(int delta)
    {
        // The wheel's angle delta is (0, delta) at local point (10, 10); a negative delta scrolls
        // down, raising the scroll offset by 24 px per 120 notch.
        QWheelEvent event(QPointF(10, 10), list.mapToGlobal(QPoint(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&list, &event);
    }
    CountingRow *poolRow(int k) const
    {
        // The k-th row in the list's current order, which rotates as rows are recycled, so it is
        // not always f.rows[k].
        return static_cast<CountingRow *>(list.m_itemWidgets.at(k));
    }

    MyTableListWidget list;
    std::vector<CountingRow *> rows;
    std::vector<int> entries;
};

// The pool shows consecutive entries in order, each at index x pitch, and
// covers the visible part of the content.
void verifyConsistent(Fixture &f)
{
    MyTableListWidget &list = f.list;
    const int count = list.m_privateDatas.size();
    // The offset must lie between 0 and the content height minus the viewport, or 0 when the
    // content fits.
    const int offset = list.scrollOffset();
    QVERIFY(offset >= 0);
    QVERIFY(offset <= qMax(0, count * kPitch - kViewport));
    int previous = -1;
    int covered = offset;
    for (MyTableItemWidget *row : qAsConst(list.m_itemWidgets)) {
        // Unbound rows carry no data and stay hidden.
        if (row->m_index < 0) {
            QVERIFY(!row->m_privateData);
            QVERIFY(!row->isVisibleTo(&list));
            continue;
        }
        QVERIFY(row->isVisibleTo(&list));
        QVERIFY(row->m_index < count);
        QCOMPARE(row->m_privateData, list.m_privateDatas.at(row->m_index));
        QCOMPARE(row->y(), row->m_index * kPitch);
        // Bound rows are kept in consecutive entry order.
        if (previous >= 0)
            QCOMPARE(row->m_index, previous + 1);
        previous = row->m_index;
        // covered walks down from the offset: a row whose top is at or above covered extends it to
        // that row's bottom, so a gap stops the walk. At offset 240 with rows at 78..780, covered
        // grows to 858, past 640.
        if (row->y() <= covered)
            covered = qMax(covered, row->y() + kPitch);
    }
    QVERIFY2(covered >= qMin(offset + kViewport, count * kPitch),
             "the pool leaves part of the view empty");
}

} // namespace

class TestTableListWidget : public QObject
{
    Q_OBJECT

private slots:
    void initialLayoutBindsThePool();
    void fewerEntriesThanRows();
    void workedScrollingExample();
    void wheelSteps_data();
    void wheelSteps();
    void scrollBarShowsOnceContentIsTaller_data();
    void scrollBarShowsOnceContentIsTaller();
    void scrollingStopsAtBothEnds();
    void scrollBarSliderArrowsAndGrooveScroll();
    void moveFirstUpAndLastDownKeepOrder();
    void moveRebindsOnlyTheSwappedRows();
    void deleteKeepsScrollPosition_data();
    void deleteKeepsScrollPosition();
    void unknownEntriesAreIgnored();
    void prependOnScrolledListShowsNewEntryOnTop();
    void clearLeavesRowsUnboundAndHidden();
    void flushTextRefreshesOnlyUnboundRows();
    void rowMayCallBackIntoTheList();
    void tenThousandEntriesEndToEnd();
};

void TestTableListWidget::initialLayoutBindsThePool()
{
    Fixture f(50);
    QSignalSpy loaded(&f.list, &MyTableListWidget::loadDataSingal);
    // The 10 px bar sits at x 289, over the right edge of the viewport, and spans its full height.
    QCOMPARE(f.list.viewport()->geometry(), QRect(0, 1, 299, kViewport));
    QCOMPARE(f.list.verticalScrollBar()->geometry(), QRect(299 - 10, 0, 10, kViewport));
    // Shown, the bar has the skin's look.
    QVERIFY(f.list.verticalScrollBar()->isVisibleTo(&f.list));
    QVERIFY(f.list.verticalScrollBar()->styleSheet().contains("QScrollBar"));
    for (int k = 0; k < kPool; ++k) {
        QCOMPARE(f.poolRow(k)->m_index, k);
        QCOMPARE(f.poolRow(k)->m_privateData, f.entry(k));
        // Row k was bound when entry k arrived, while the list held k + 1 entries.
        QCOMPARE(f.poolRow(k)->m_dataCount, k + 1); // bound while the entries arrived
        QCOMPARE(f.poolRow(k)->refreshes, 1);
    }
    // Content height is entries times pitch: 50 x 78 = 3900.
    QCOMPARE(f.list.contentWidget()->height(), 50 * kPitch);
    // A second flush with nothing changed emits no loadDataSingal.
    f.list.flushTableItems();
    QCOMPARE(loaded.count(), 0); // nothing changed, nothing rebound
    verifyConsistent(f);
}

void TestTableListWidget::fewerEntriesThanRows()
{
    // Three entries: rows 3 to 9 stay unbound, and the content height is held at the viewport's
    // 400 although 3 x 78 is only 234.
    Fixture f(3);
    for (int k = 0; k < 3; ++k)
        QVERIFY(f.poolRow(k)->isVisibleTo(&f.list));
    for (int k = 3; k < kPool; ++k) {
        QVERIFY(!f.poolRow(k)->isVisibleTo(&f.list));
        QCOMPARE(f.poolRow(k)->m_index, -1);
    }
    QCOMPARE(f.list.contentWidget()->height(), kViewport);
    QVERIFY(!f.list.verticalScrollBar()->isVisibleTo(&f.list));
    // Nothing to scroll, so the wheel leaves the offset at 0.
    f.wheel(-120);
    QCOMPARE(f.list.scrollOffset(), 0);
    verifyConsistent(f);
}

void TestTableListWidget::workedScrollingExample()
{
    Fixture f(50);
    MyTableItemWidget *rowOfEntry0 = f.poolRow(0);
    MyTableItemWidget *rowOfEntry1 = f.poolRow(1);
    // Nine notches of 24 px each give 216.
    for (int notch = 0; notch < 9; ++notch)
        f.wheel(-120);
    QCOMPARE(f.list.scrollOffset(), 216);
    QCOMPARE(f.list.m_itemWidgets.first(), rowOfEntry0); // gap 216 <= 234: kept above

    // At 240 the top row is more than three pitches (234) above the offset, so it is recycled to
    // the bottom as entry 10 at 10 x 78 = 780.
    f.wheel(-120);
    QCOMPARE(f.list.scrollOffset(), 240);
    QCOMPARE(rowOfEntry0->y(), 780);
    QCOMPARE(rowOfEntry0->m_index, 10);
    QCOMPARE(rowOfEntry0->m_privateData, f.entry(10));
    QCOMPARE(f.list.m_itemWidgets.last(), rowOfEntry0);
    QCOMPARE(f.list.m_itemWidgets.first(), rowOfEntry1);
    QCOMPARE(rowOfEntry1->y(), 78);
    verifyConsistent(f);

    // Back at 216, entry 0 is within 234 again, so the row showing entry 10 returns to the top as
    // entry 0 at y 0.
    f.wheel(120);
    QCOMPARE(f.list.scrollOffset(), 216);
    QCOMPARE(f.list.m_itemWidgets.first(), rowOfEntry0);
    QCOMPARE(rowOfEntry0->y(), 0);
    QCOMPARE(rowOfEntry0->m_index, 0);
    QCOMPARE(rowOfEntry0->m_privateData, f.entry(0));
    verifyConsistent(f);
}

void TestTableListWidget::wheelSteps_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("moved");
    // Deltas up to 16 move by the delta itself; 17 and a full notch of 120 move by less, as the
    // rows record. Positive deltas move the content down, towards the top.
    QTest::newRow("16 moves 16 pixels") << 16 << 16;
    QTest::newRow("17 moves 3") << 17 << 3;
    QTest::newRow("notch up moves 24") << 120 << 24;
    QTest::newRow("notch down moves -24") << -120 << -24;
    QTest::newRow("-16 moves -16") << -16 << -16;
    QTest::newRow("-17 moves -3") << -17 << -3;
}

void TestTableListWidget::wheelSteps()
{
    QFETCH(int, delta);
    QFETCH(int, moved);
    Fixture f(50);
    // Content y -500 is an offset of 500, far from both ends, so clamping cannot cut the step
    // short.
    f.list.updateMoveLayout(-500, true);
    const int before = f.list.contentWidget()->y();
    QCOMPARE(before, -500);
    f.wheel(delta);
    QCOMPARE(f.list.contentWidget()->y() - before, moved);
    QCOMPARE(f.list.verticalScrollBar()->value(), f.list.scrollOffset());
    verifyConsistent(f);
}

void TestTableListWidget::scrollBarShowsOnceContentIsTaller_data()
{
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("maximumOffset");
    QTest::newRow("shorter than the view") << kViewport - 1 << false << 0;
    QTest::newRow("exactly the view") << kViewport << false << 0;
    QTest::newRow("one pixel taller") << kViewport + 1 << true << 1;
    QTest::newRow("twice the view") << 2 * kViewport << true << kViewport;
}

void TestTableListWidget::scrollBarShowsOnceContentIsTaller()
{
    QFETCH(int, contentHeight);
    QFETCH(bool, shown);
    QFETCH(int, maximumOffset);
    // Pitch 1 makes the content exactly as tall as the entry count.
    MyTableListWidget list;
    list.resize(300, kViewport + 2);
    list.m_itemHeight = 1;
    auto *row = new CountingRow(list.contentWidget());
    list.addMyTableItemWidget(row);
    std::vector<int> entries(contentHeight);
    for (int &entry : entries)
        list.addPrivateData(&entry);
    QCOMPARE(list.verticalScrollBar()->isVisibleTo(&list), shown);
    QCOMPARE(list.verticalScrollBar()->maximum(), qMax(0, contentHeight - kViewport));
    for (int notch = 0; notch < 40; ++notch) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&list, &event);
    }
    QCOMPARE(list.scrollOffset(), maximumOffset);
}

void TestTableListWidget::scrollingStopsAtBothEnds()
{
    Fixture f(50);
    // 300 notches (7200 px) go well past the bottom offset, 50 x 78 - 400 = 3500.
    for (int notch = 0; notch < 300; ++notch)
        f.wheel(-120);
    const int bottom = 50 * kPitch - kViewport;
    QCOMPARE(f.list.scrollOffset(), bottom);
    QCOMPARE(f.list.m_itemWidgets.last()->m_index, 49);
    // The last row's bottom meets the viewport's bottom: 49 x 78 + 78 - 3500 = 400.
    QCOMPARE(f.list.m_itemWidgets.last()->y() + kPitch - f.list.scrollOffset(), kViewport);
    QCOMPARE(f.list.verticalScrollBar()->value(), bottom);
    verifyConsistent(f);

    for (int notch = 0; notch < 300; ++notch)
        f.wheel(120);
    QCOMPARE(f.list.scrollOffset(), 0);
    QCOMPARE(f.list.m_itemWidgets.first()->m_index, 0);
    QCOMPARE(f.list.verticalScrollBar()->value(), 0);
    verifyConsistent(f);
}

void TestTableListWidget::scrollBarSliderArrowsAndGrooveScroll()
{
    Fixture f(50);
    QScrollBar *bar = f.list.verticalScrollBar();
    QVERIFY(bar->isVisibleTo(&f.list));
    QCOMPARE(bar->maximum(), 50 * kPitch - kViewport);
    QCOMPARE(bar->pageStep(), kViewport);

    // Dragging the slider moves the rows while it is held.
    bar->setSliderDown(true);
    // While the slider is held, its position moves the rows at once.
    bar->setSliderPosition(300);
    QCOMPARE(f.list.scrollOffset(), 300);
    verifyConsistent(f);
    f.resetRefreshes();
    // A jump from 300 to 3500 is longer than the pool, so rows are rebound straight to their new
    // entries rather than walked through every entry in between.
    bar->setSliderPosition(bar->maximum());
    QCOMPARE(f.list.scrollOffset(), bar->maximum());
    QCOMPARE(f.list.m_itemWidgets.last()->m_index, 49);
    QVERIFY(f.totalRefreshes() <= kPool); // each row refreshed at most once
    bar->setSliderDown(false);
    verifyConsistent(f);

    // The arrows and the groove.
    const int before = f.list.scrollOffset();
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(f.list.scrollOffset(), before - bar->singleStep());
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // From 3500 the single step and then a 400 page step are both taken off, and the result stays
    // above 0.
    QCOMPARE(f.list.scrollOffset(), before - bar->singleStep() - kViewport);
    verifyConsistent(f);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(f.list.scrollOffset(), 0);
    verifyConsistent(f);
}

void TestTableListWidget::moveFirstUpAndLastDownKeepOrder()
{
    Fixture f(12);
    const QList<void *> order = f.list.m_privateDatas;
    f.resetRefreshes();
    // Moving the first entry up or the last one down leaves the order untouched and rebinds
    // nothing.
    f.list.moveupPrivateData(f.entry(0));
    f.list.movedownPrivateData(f.entry(11));
    QCOMPARE(f.list.m_privateDatas, order);
    QCOMPARE(f.totalRefreshes(), 0);
    verifyConsistent(f);
}

void TestTableListWidget::moveRebindsOnlyTheSwappedRows()
{
    Fixture f(30);
    f.resetRefreshes();
    // Entry 9 is shown by the last pool row: it takes its successor's place.
    f.list.movedownPrivateData(f.entry(9));
    QCOMPARE(f.list.m_privateDatas.at(9), f.entry(10));
    QCOMPARE(f.list.m_privateDatas.at(10), f.entry(9));
    QCOMPARE(f.poolRow(9)->m_privateData, f.entry(10));
    QCOMPARE(f.poolRow(9)->refreshes, 1);
    QCOMPARE(f.totalRefreshes(), 1);
    verifyConsistent(f);

    f.resetRefreshes();
    // Moving 5 up swaps entries 4 and 5, and both rows showing them are rebound, once each.
    f.list.moveupPrivateData(f.entry(5));
    QCOMPARE(f.list.m_privateDatas.at(4), f.entry(5));
    QCOMPARE(f.poolRow(4)->m_privateData, f.entry(5));
    QCOMPARE(f.poolRow(5)->m_privateData, f.entry(4));
    QCOMPARE(f.poolRow(4)->refreshes + f.poolRow(5)->refreshes, 2);
    QCOMPARE(f.totalRefreshes(), 2);
    verifyConsistent(f);

    // Moving up the entry of the topmost row keeps the view where it is.
    f.list.updateMoveLayout(-240, true);
    MyTableItemWidget *top = f.list.m_itemWidgets.first();
    const int offset = f.list.scrollOffset();
    f.list.moveupPrivateData(top->m_privateData);
    QCOMPARE(f.list.scrollOffset(), offset);
    verifyConsistent(f);
}

void TestTableListWidget::deleteKeepsScrollPosition_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("expectedOffset");
    // At offset 500, entry 8 (y 624) is shown, entry 0 lies above the pool, and entry 40 (y 3120)
    // has no row.
    QTest::newRow("shown entry") << 500 << 8 << 500;
    QTest::newRow("entry above the view") << 500 << 0 << 500;
    QTest::newRow("entry no row shows") << 500 << 40 << 500;
    QTest::newRow("topmost pool row") << 240 << 1 << 240;
    // Deleting the last entry at the bottom shrinks the content, so the offset is clamped to the
    // new maximum, 49 x 78 - 400 = 3422.
    QTest::newRow("at the bottom") << 50 * kPitch - kViewport << 49 << 49 * kPitch - kViewport;
}

void TestTableListWidget::deleteKeepsScrollPosition()
{
    QFETCH(int, offset);
    QFETCH(int, deleted);
    QFETCH(int, expectedOffset);
    Fixture f(50);
    f.list.updateMoveLayout(-offset, true);
    QCOMPARE(f.list.scrollOffset(), offset);
    f.list.deletePrivateData(f.entry(deleted));
    QCOMPARE(f.list.m_privateDatas.size(), 49);
    QVERIFY(!f.list.m_privateDatas.contains(f.entry(deleted)));
    QVERIFY(!f.list.searchMyTableItemWidget(f.entry(deleted)));
    QCOMPARE(f.list.scrollOffset(), expectedOffset);
    QCOMPARE(f.list.verticalScrollBar()->value(), expectedOffset);
    verifyConsistent(f);
}

void TestTableListWidget::unknownEntriesAreIgnored()
{
    // Pointers the list does not hold are ignored by delete, moveup and movedown, and lookup
    // returns null for them.
    Fixture f(20);
    int stranger = 0;
    const QList<void *> order = f.list.m_privateDatas;
    f.list.deletePrivateData(&stranger);
    f.list.moveupPrivateData(&stranger);
    f.list.movedownPrivateData(&stranger);
    QCOMPARE(f.list.m_privateDatas, order);
    QVERIFY(!f.list.searchMyTableItemWidget(&stranger));
    QCOMPARE(f.list.searchMyTableItemWidget(f.entry(3)), f.poolRow(3));
    verifyConsistent(f);
}

void TestTableListWidget::prependOnScrolledListShowsNewEntryOnTop()
{
    Fixture f(50);
    // Scrolled to 1000, prepending jumps back to the top and shows the new entry first, at y 0.
    f.list.updateMoveLayout(-1000, true);
    int newcomer = 0;
    f.list.prependPrivateData(&newcomer);
    QCOMPARE(f.list.scrollOffset(), 0);
    QCOMPARE(f.list.m_itemWidgets.first()->m_privateData, static_cast<void *>(&newcomer));
    QCOMPARE(f.list.m_itemWidgets.first()->y(), 0);
    verifyConsistent(f);
}

void TestTableListWidget::clearLeavesRowsUnboundAndHidden()
{
    Fixture f(50);
    f.list.updateMoveLayout(-700, true);
    for (CountingRow *row : f.rows)
        row->highlighted = true;
    // clear() drops every entry but keeps the ten pool rows, resetting each one to unbound, hidden
    // and not highlighted.
    f.list.clear();
    QVERIFY(f.list.m_privateDatas.isEmpty());
    QCOMPARE(f.list.m_itemWidgets.size(), kPool);
    for (CountingRow *row : f.rows) {
        QVERIFY(!row->isVisibleTo(&f.list));
        QVERIFY(!row->highlighted);
        QCOMPARE(row->m_index, -1);
        QVERIFY(!row->m_privateData);
    }
    QVERIFY(!f.list.verticalScrollBar()->isVisibleTo(&f.list));
    QCOMPARE(f.list.scrollOffset(), 0);

    // The pool is reused for new entries.
    f.list.addPrivateData(f.entry(7));
    QCOMPARE(f.poolRow(0)->m_privateData, f.entry(7));
    verifyConsistent(f);
}

void TestTableListWidget::flushTextRefreshesOnlyUnboundRows()
{
    Fixture f(4);
    f.resetRefreshes();
    QSignalSpy loaded(&f.list, &MyTableListWidget::loadDataSingal);
    // With four entries, only the six unbound rows are refreshed, each seeing the count 4, with
    // one loadDataSingal per row.
    f.list.FlushText();
    for (int k = 0; k < 4; ++k)
        QCOMPARE(f.poolRow(k)->refreshes, 0);
    for (int k = 4; k < kPool; ++k) {
        QCOMPARE(f.poolRow(k)->refreshes, 1);
        QCOMPARE(f.poolRow(k)->m_dataCount, 4);
    }
    QCOMPARE(loaded.count(), kPool - 4);
}

void TestTableListWidget::rowMayCallBackIntoTheList()
{
    Fixture f(30);
    // When entry 12 comes into view, its row deletes entry 20 and looks
    // itself up: both run inside the list's own pass.
    bool ran = false;
    for (CountingRow *row : f.rows) {
        // Every row gets the hook, but ran makes it act only once, on the first bind of entry 12,
        // then delete and search from inside updateStatus.
        row->onRefresh = [&f, &ran](CountingRow *self) {
            if (self->m_privateData != f.entry(12) || ran)
                return;
            ran = true;
            f.list.deletePrivateData(f.entry(20));
            QCOMPARE(f.list.searchMyTableItemWidget(f.entry(12)),
                     static_cast<MyTableItemWidget *>(self));
        };
    }
    // Scrolls until entry 12 is bound, giving up after 40 notches (960 px).
    for (int notch = 0; notch < 40 && !ran; ++notch)
        f.wheel(-120);
    QVERIFY(ran);
    QCOMPARE(f.list.m_privateDatas.size(), 29);
    QVERIFY(!f.list.m_privateDatas.contains(f.entry(20)));
    verifyConsistent(f);
}

void TestTableListWidget::tenThousandEntriesEndToEnd()
{
    const int count = 10000;
    Fixture f(0);
    // Entries go straight into m_privateDatas and a single flush binds the pool, skipping
    // addPrivateData for each entry.
    for (int i = 0; i < count; ++i)
        f.list.m_privateDatas.append(f.entry(i));
    f.list.flushTableItems();
    f.resetRefreshes();

    int steps = 0;
    // 10000 x 78 - 400 = 779600.
    const int bottom = count * kPitch - kViewport;
    while (f.list.scrollOffset() < bottom) {
        const int before = f.totalRefreshes();
        f.wheel(-120);
        // A 24 pixel step rebinds at most one row.
        QVERIFY(f.totalRefreshes() - before <= 1);
        ++steps;
        // Caps the loop at 780000 / 24 + 10 = 32510 steps so a wheel that stops moving ends the
        // test.
        QVERIFY(steps < count * kPitch / 24 + 10);
    }
    QCOMPARE(f.list.m_itemWidgets.last()->m_index, count - 1);
    verifyConsistent(f);
    // Only the pool exists as widgets, and each entry was bound about once.
    QCOMPARE(f.list.contentWidget()->findChildren<MyTableItemWidget *>().size(), kPool);
    QVERIFY(f.totalRefreshes() <= count);
    // Entries 0 to 9 were bound before the reset, so every later entry is bound at least once,
    // giving at least 9990 refreshes.
    QVERIFY(f.totalRefreshes() >= count - kPool);

    // Back to the top with the slider: one jump rebinds just the pool.
    f.resetRefreshes();
    // A direct jump to 0 rebinds at most each pool row once.
    f.list.verticalScrollBar()->setValue(0);
    QCOMPARE(f.list.scrollOffset(), 0);
    QVERIFY(f.totalRefreshes() <= kPool);
    verifyConsistent(f);
}

QTEST_MAIN(TestTableListWidget)
#include "tst_tablelistwidget.moc"
