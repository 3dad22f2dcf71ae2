/*
 * Qt Test cases for MyVerticalListWidget, which shows CBaseInfo records through a small pool of
 * row widgets that a factory makes. Fixture builds a shown 300 by 200 list of equal-height
 * records, and visibleRows reads the pool back in screen order. The cases check the scroll range
 * and row placement, wheel and page steps, and the warning paths when no factory is set. They also
 * check ownership of records on remove, clear and destruction, watched through QPointer once
 * deferred deletes are flushed, then scrolling to a record and the click signals a row emits.
 */
#include "widgets/CBaseInfo.h"
#include "widgets/ItemBaseWidget.h"
#include "widgets/MyVerticalListWidget.h"

#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace MyQtCustomLV;

namespace {

// Each CountingItem::updateItem call adds one; one counter for every row in every case.
int g_updates = 0;

class CountingItem : public ItemBaseWidget
{
public:
    using ItemBaseWidget::ItemBaseWidget;
    void updateItem() override { ++g_updates; }
};

// Row factory given to setItemWidgetFactory; it ignores its second argument and parents each row
// to the list.
ItemBaseWidget *makeRow(MyVerticalListWidget *list, QWidget *)
{
    return new CountingItem(list);
}

// A list 200 high, shown, with `count` records of `height` pixels.
struct Fixture
{
    // With withFactory false no factory is set before records arrive, which is the path
    // missingFactoryIsRefused checks. Otherwise the factory is set first, so rows can be made as
    // records are appended.
    Fixture(int count, int height, bool withFactory = true)
    {
        if (withFactory)
            list.setItemWidgetFactory(&makeRow);
        list.resize(300, 200);
        for (int i = 0; i < count; ++i) {
            auto *record = new CBaseInfo(height);
            records.append(record);
            list.append(record);
        }
        list.show();
        // Runs after show, so rows are laid out for the list's real 300 by 200 size before any
        // check.
        list.updateitems();
    }

    // rows() also returns pooled rows that are hidden, so only visible ones are kept. They are
    // sorted by y so that index k is the k-th row from the top, whatever the pool order.
    QList<ItemBaseWidget *> visibleRows() const
    {
        QList<ItemBaseWidget *> shown;
        for (ItemBaseWidget *row : list.rows()) {
            if (row->isVisible())
                shown.append(row);
        }
        std::sort(shown.begin(), shown.end(),
                  [](ItemBaseWidget *a, ItemBaseWidget *b) { return a->y() < b->y(); });
        return shown;
    }

    MyVerticalListWidget list;
    // QPointer turns null once the list deletes a record, which is how ownership is checked.
    QList<QPointer<CBaseInfo>> records;
};

void flushDeletes()
{
    // Runs pending deleteLater deletions at once, without an event loop, so the QPointer checks
    // that follow see them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestVerticalList : public QObject
{
    Q_OBJECT

private slots:
    void rowsStartFlushAtTheScrollValue();
    void shortContentHidesTheBar();
    void wheelMovesBy120();
    void emptyListIsAtTheBottom();
    void missingFactoryIsRefused();
    void removeReleasesOnlyHeldRecords();
    void clearAndDestructionReleaseRecords();
    void scrollToRecord();
    void rowReportsLeftClicks();
};

void TestVerticalList::rowsStartFlushAtTheScrollValue()
{
    Fixture f(10, 50);
    QVERIFY(f.list.verticalScrollBar()->isVisible());
    // Ten records of 50 px give 500 px of content in a 200 px view, so the maximum is 300.
    QCOMPARE(f.list.verticalScrollBar()->maximum(), 10 * 50 - 200);
    // At value 0, 200 / 50 = 4 rows fill the view.
    QCOMPARE(f.visibleRows().size(), 4);
    f.list.verticalScrollBar()->setValue(120);
    const QList<ItemBaseWidget *> rows = f.visibleRows();
    // At value 120 the shown rows hold records 3 to 6 at y 0, 50, 100 and 150, each starting flush
    // with the top.
    QCOMPARE(rows.size(), 4);
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(rows.at(k)->itemData(), f.records.at(3 + k).data());
        QCOMPARE(rows.at(k)->geometry(), QRect(0, 50 * k, 300, 50));
    }
    QCOMPARE(f.list.rows().size(), 4); // hidden rows were reused

    // From 120 a 200 px page would reach 320, which is clamped to the maximum of 300; pageUp then
    // goes back one page to 100.
    f.list.pageDown();
    QCOMPARE(f.list.verticalScrollBar()->value(), 300);
    QVERIFY(f.list.isscrollBottom());
    f.list.pageUp();
    QCOMPARE(f.list.verticalScrollBar()->value(), 100);
    QVERIFY(!f.list.isscrollBottom());
}

void TestVerticalList::shortContentHidesTheBar()
{
    Fixture f(4, 50);
    QVERIFY(!f.list.verticalScrollBar()->isVisible());
    QCOMPARE(f.list.verticalScrollBar()->maximum(), 10);
    QCOMPARE(f.list.verticalScrollBar()->value(), 0);
    QCOMPARE(f.visibleRows().size(), 4);
}

void TestVerticalList::wheelMovesBy120()
{
    Fixture f(10, 50);
    f.list.verticalScrollBar()->setValue(200);
    // One wheel notch up (angle delta 120) moves the value by 120, from 200 to 80; the second
    // notch clamps at 0.
    QWheelEvent notch(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.list, &notch);
    QCOMPARE(f.list.verticalScrollBar()->value(), 80);
    QApplication::sendEvent(&f.list, &notch);
    QCOMPARE(f.list.verticalScrollBar()->value(), 0);
}

void TestVerticalList::emptyListIsAtTheBottom()
{
    MyVerticalListWidget list;
    list.setItemWidgetFactory(&makeRow);
    // With no records the range is empty, and value 0 equals the maximum, so the list counts as at
    // the bottom.
    QCOMPARE(list.verticalScrollBar()->maximum(), 0);
    QVERIFY(list.isscrollBottom());
}

void TestVerticalList::missingFactoryIsRefused()
{
    // The expected warning must be registered before Fixture builds the list without a factory; a
    // missing or unexpected message fails the case.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no row factory"));
    Fixture f(3, 50, false);
    QVERIFY(f.list.rows().isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("row factory is required"));
    // A null factory is refused with a warning; the three records are kept, so setting a real
    // factory and calling updateitems then makes their rows.
    QVERIFY(!f.list.setItemWidgetFactory(nullptr));
    QVERIFY(f.list.setItemWidgetFactory(&makeRow));
    f.list.updateitems();
    QCOMPARE(f.visibleRows().size(), 3);
}

void TestVerticalList::removeReleasesOnlyHeldRecords()
{
    Fixture f(5, 50);
    // A record the list never held: remove must leave it alive, so it is deleted here by hand.
    QPointer<CBaseInfo> stranger = new CBaseInfo(50);
    f.list.remove(stranger);
    flushDeletes();
    QVERIFY(stranger);
    delete stranger;

    CBaseInfo *second = f.records.at(1);
    // A held record leaves records(), no row shows it any more, and it is destroyed once deferred
    // deletes run.
    f.list.remove(second);
    QCOMPARE(f.list.records().size(), 4);
    for (ItemBaseWidget *row : f.visibleRows())
        QVERIFY(row->itemData() != second);
    flushDeletes();
    QVERIFY(!f.records.at(1));
}

void TestVerticalList::clearAndDestructionReleaseRecords()
{
    QList<QPointer<CBaseInfo>> kept;
    {
        Fixture f(6, 50);
        f.list.clear();
        QVERIFY(f.list.records().isEmpty());
        QVERIFY(f.visibleRows().isEmpty());
        flushDeletes();
        for (const QPointer<CBaseInfo> &record : f.records)
            QVERIFY(!record);
        // Records appended after clear are owned by the list; they are checked after the scope
        // ends without flushing, so destroying the list deletes them at once.
        for (int i = 0; i < 3; ++i) {
            auto *record = new CBaseInfo(40);
            kept.append(record);
            f.list.append(record);
        }
    }
    for (const QPointer<CBaseInfo> &record : kept)
        QVERIFY(!record);
}

void TestVerticalList::scrollToRecord()
{
    Fixture f(20, 50);
    // Record 9 ends at 10 × 50 = 500, so bringing it to the bottom gives 500 - 200 = 300.
    f.list.scrollToBottom(f.records.at(9));
    QCOMPARE(f.list.verticalScrollBar()->value(), 500 - 200);
    QCOMPARE(f.visibleRows().last()->itemData(), f.records.at(9).data());
    // Record 15 starts at 750, which lies within the maximum of 1000 - 200 = 800, so it can sit at
    // the top.
    f.list.scrollToTop(f.records.at(15));
    QCOMPARE(f.list.verticalScrollBar()->value(), 750);
    QCOMPARE(f.visibleRows().first()->itemData(), f.records.at(15).data());
    f.list.scrollToTop(f.records.at(0));
    QCOMPARE(f.list.verticalScrollBar()->value(), 0);
    f.list.scrollToBottom();
    QCOMPARE(f.list.verticalScrollBar()->value(), 1000 - 200);
    QVERIFY(f.list.isscrollBottom());
}

void TestVerticalList::rowReportsLeftClicks()
{
    Fixture f(2, 50);
    ItemBaseWidget *row = f.visibleRows().first();
    QSignalSpy clicked(row, &ItemBaseWidget::clicked);
    QSignalSpy doubled(row, &ItemBaseWidget::doubleClicked);
    // Across these four gestures the row emits clicked once, with itself as the argument, and
    // doubleClicked once; right-button gestures count for neither.
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::mouseClick(row, Qt::RightButton);
    QTest::mouseDClick(row, Qt::LeftButton);
    QTest::mouseDClick(row, Qt::RightButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().value<QWidget *>(), static_cast<QWidget *>(row));
    QCOMPARE(doubled.count(), 1);
}

QTEST_MAIN(TestVerticalList)
#include "tst_verticallist.moc"
