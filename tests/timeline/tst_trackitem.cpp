/*
 * Qt Test cases for a single timeline item, driven the way a user or the row would drive it. Each
 * test builds an ItemFixture around a fresh row of one type. It adds a subtitle or media item
 * through the shared helpers, then sends synthetic mouse and context-menu events or calls trimEdge
 * directly. It checks the item's pixel geometry, the engine item's times, the signals emitted and
 * the undo records collected by the test services. The expected figures follow from the ruler's 30
 * px a second: a 3.5 s subtitle is 105 px wide.
 */
#include "TimelineTestSupport.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CVideoItemInterface.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TrackItem_Subtitle.h"
#include "timeline/TrackLine.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using TimelineTest::addMedia;
using TimelineTest::addSubtitle;
using TimelineTest::sendMouse;

namespace {

// Owns everything one row needs. The row is declared last, so it is destroyed first, before the
// header and content widgets and the ruler it holds pointers to.
struct ItemFixture
{
    explicit ItemFixture(int type)
    {
        // Header column 84 px wide, matching the header width the row tests expect.
        headers.resize(84, 400);
        // Wide enough for a 10,000 s subtitle at 30 px a second (300,000 px), so the longest trim
        // stays inside the content.
        content.resize(400000, 400);
        line = std::make_unique<TrackLine>(type, &headers, &content);
        // The ruler is attached before any item is added, and the row is widened to the content's
        // width after it.
        line->graduation = &ruler;
        line->resize(400000, line->height());
    }

    TestMainWindowServices services;
    QWidget headers;
    QWidget content;
    TimeLineGraduation ruler;
    std::unique_ptr<TrackLine> line;
};

// Presses at `from`, moves to `to` with the left button held, releases there.
void dragWithin(CTrackItem *item, QPoint from, QPoint to)
{
    // The first move carries no button and picks the edit mode from the zone under the cursor. The
    // press then starts a trim or a move as that zone says.
    sendMouse(item, QEvent::MouseMove, from);
    sendMouse(item, QEvent::MouseButtonPress, from);
    // The move reports the left button as held, as during a real drag; without it the item would
    // treat the move as a plain hover.
    sendMouse(item, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(item, QEvent::MouseButtonRelease, to);
}

// Engine times are in microseconds: 1000000 is one second.
qint64 startOf(CTrackItem *item)
{
    return item->sdkItem->TimeLineStartPos;
}

qint64 endOf(CTrackItem *item)
{
    return item->sdkItem->TimeLineEndPos;
}

// The visible entries of the item's context menu, read while it is open.
QStringList menuEntries(CTrackItem *item)
{
    QStringList entries;
    // sendEvent below blocks while the menu runs its own loop. This zero-delay timer fires inside
    // that loop, reads the visible entries and closes the menu so sendEvent returns. If no popup
    // is active, the list comes back empty.
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions()) {
                // Hidden actions are skipped; a clip without sound keeps its audio and video
                // entries hidden.
                if (action->isVisible())
                    entries << action->text();
            }
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            item->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(item, &event);
    return entries;
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot of the same
// name, which runs once per row.
class tst_TrackItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hoverZones_data();
    void hoverZones();
    void pressSelects();
    void selectionLook();
    void rightTrimOfSubtitle_data();
    void rightTrimOfSubtitle();
    void leftTrimOfSubtitle_data();
    void leftTrimOfSubtitle();
    void subtitleGrowsToTenThousandSeconds();
    void clipGrowsLeftOnlyToItsFirstFrame();
    void clipGrowsLeftOnlyToTimeZero();
    void clipAtSourceEndCannotGrowRight();
    void trimRecordHoldsBothStates();
    void pressAndReleaseOnEdgeRecordsNoChange();
    void shortMoveDoesNothing();
    void subtitleShowsItsWordsAsPlainText();
    void subtitleLabelFillsTheBox();
    void subtitleMenuOffersRemoveOnly();
    void clipMenuSwitchesSoundAndPicture();
    void removeEntryAsksForDeletion();
};

void tst_TrackItem::initTestCase()
{
    TimelineTest::initResources();
}

void tst_TrackItem::hoverZones_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("cursor");
    // The item is 105 px wide; the edges are 15 px.
    QTest::newRow("left edge") << 0 << 0 << int(Qt::SizeHorCursor);
    QTest::newRow("15 px from the left") << 15 << 0 << int(Qt::SizeHorCursor);
    QTest::newRow("16 px from the left") << 16 << 2 << int(Qt::SizeAllCursor);
    QTest::newRow("middle") << 52 << 2 << int(Qt::SizeAllCursor);
    QTest::newRow("16 px from the right") << 89 << 2 << int(Qt::SizeAllCursor);
    QTest::newRow("15 px from the right") << 90 << 1 << int(Qt::SizeHorCursor);
    QTest::newRow("right edge") << 104 << 1 << int(Qt::SizeHorCursor);
}

void tst_TrackItem::hoverZones()
{
    QFETCH(int, x);
    QFETCH(int, mode);
    QFETCH(int, cursor);
    ItemFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "hover", 1000000, 4500000);
    QCOMPARE(item->width(), 105);
    // Before any mouse move no zone is chosen, so the mode is -1.
    QCOMPARE(item->editMode, -1);
    sendMouse(item, QEvent::MouseMove, QPoint(x, 20));
    QCOMPARE(item->editMode, mode);
    QCOMPARE(int(item->cursor().shape()), cursor);
}

void tst_TrackItem::pressSelects()
{
    ItemFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "p", 1000000, 4500000);
    QSignalSpy clicks(item, &CTrackItem::clicked);
    // A right-button press also selects the item and emits clicked with the item itself as the
    // first argument. Releasing without a move pushes no undo record.
    sendMouse(item, QEvent::MouseButtonPress, QPoint(50, 20), Qt::RightButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first().first().value<void *>(), static_cast<void *>(item));
    QCOMPARE(item->selectState, 1);
    sendMouse(item, QEvent::MouseButtonRelease, QPoint(50, 20), Qt::RightButton);
    QVERIFY(fixture.services.pushedRecords.isEmpty());
}

void tst_TrackItem::selectionLook()
{
    ItemFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "s", 1000000, 4500000);
    // The row's style sheet draws the box (from y 2): a 1 px border, then the
    // fill; selected, 3 px borders left and right and 1 px at the top.
    const int middle = item->height() / 2;
    const QImage normal = item->grab().toImage();
    QCOMPARE(normal.pixelColor(0, middle), QColor("#2d4e60"));
    QCOMPARE(normal.pixelColor(1, middle), QColor("#253f4c"));
    QCOMPARE(normal.pixelColor(item->width() / 2, 2), QColor("#2d4e60"));
    // Selected drawing comes from the row's style sheet; setting the state back to 0 must restore
    // the exact same pixels.
    item->setSelected(1);
    const QImage selected = item->grab().toImage();
    for (int x : {0, 2, item->width() - 3, item->width() - 1})
        QCOMPARE(selected.pixelColor(x, middle), QColor("#e7e7e7"));
    QCOMPARE(selected.pixelColor(3, middle), QColor("#253f4c"));
    QCOMPARE(selected.pixelColor(item->width() / 2, 2), QColor("#e7e7e7"));
    QCOMPARE(selected.pixelColor(item->width() / 2, 3), QColor("#253f4c"));
    item->setSelected(0);
    QCOMPARE(item->grab().toImage(), normal);
    // The look comes from the row: the items carry no style sheet of their own.
    QVERIFY(item->styleSheet().isEmpty() && item->bgWidget->styleSheet().isEmpty());
    // A clip looks the same whether selected or not.
    ItemFixture video(1);
    // Arguments after the row: start, length, whether the media has picture, whether it has sound.
    CTrackItem *clip = addMedia(video.line.get(), 0, 10000000, true, true);
    const QString before = clip->bgWidget->styleSheet();
    clip->setSelected(1);
    QCOMPARE(clip->bgWidget->styleSheet(), before);
    QVERIFY(before.contains("rgba(33,31,42,150)"));
}

void tst_TrackItem::rightTrimOfSubtitle_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("width");
    QTest::addColumn<qint64>("end");
    // 1 s .. 4.5 s at 30 px/s: x 30, 105 px wide.
    QTest::newRow("grow 30 px") << 30 << 135 << qint64(5500000);
    QTest::newRow("shrink 45 px") << -45 << 60 << qint64(3000000);
    // 20 px is the shortest width allowed: 1 s + 20/30 s gives 1.6666… s, truncated to 1666666 µs.
    QTest::newRow("shrink to 20 px") << -85 << 20 << qint64(1666666);
    // A width of 19 px would fall under the minimum, so the whole trim is dropped. No change and
    // no signal follow.
    QTest::newRow("below 20 px is ignored") << -86 << 105 << qint64(4500000);
}

void tst_TrackItem::rightTrimOfSubtitle()
{
    QFETCH(int, dx);
    QFETCH(int, width);
    QFETCH(qint64, end);
    ItemFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "r", 1000000, 4500000);
    QSignalSpy changes(item, &CTrackItem::timeValueChanged);
    // x 100 lies in the right-edge zone (90 or more), so the drag trims the end.
    dragWithin(item, QPoint(100, 20), QPoint(100 + dx, 20));
    QCOMPARE(item->x(), 30);
    QCOMPARE(item->width(), width);
    QCOMPARE(startOf(item), qint64(1000000));
    QCOMPARE(endOf(item), end);
    // A trim that changes nothing emits nothing. A right-edge trim reports 1, a left-edge trim -1.
    QCOMPARE(changes.count(), width == 105 ? 0 : 1);
    if (!changes.isEmpty())
        QCOMPARE(changes.first().first().toInt(), 1);
}

void tst_TrackItem::leftTrimOfSubtitle_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<qint64>("start");
    // A subtitle's start does not move left of where it was, even though its end may grow right.
    QTest::newRow("cannot grow left") << -20 << 30 << 105 << qint64(1000000);
    QTest::newRow("shorten 30 px") << 30 << 60 << 75 << qint64(2000000);
    // Moving the left edge 85 px gives x 115, width 20, and a start of 115 / 30 = 3.8333 s, stored
    // as 3833333 µs.
    QTest::newRow("shorten to 20 px") << 85 << 115 << 20 << qint64(3833333);
    QTest::newRow("below 20 px is ignored") << 86 << 30 << 105 << qint64(1000000);
}

void tst_TrackItem::leftTrimOfSubtitle()
{
    QFETCH(int, dx);
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(qint64, start);
    ItemFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "l", 1000000, 4500000);
    QSignalSpy changes(item, &CTrackItem::timeValueChanged);
    // x 5 lies in the left-edge zone, so the drag moves the start.
    dragWithin(item, QPoint(5, 20), QPoint(5 + dx, 20));
    QCOMPARE(item->x(), x);
    QCOMPARE(item->width(), width);
    QCOMPARE(startOf(item), start);
    QCOMPARE(endOf(item), qint64(4500000));
    QCOMPARE(changes.count(), x == 30 ? 0 : 1);
    if (!changes.isEmpty())
        QCOMPARE(changes.first().first().toInt(), -1);
}

void tst_TrackItem::subtitleGrowsToTenThousandSeconds()
{
    ItemFixture fixture(3);
    // 9999 s at 30 px a second gives 299970 px.
    CTrackItem *item = addSubtitle(fixture.line.get(), "long", 0, 9999000000LL);
    QCOMPARE(item->width(), 299970);
    item->editMode = 1;
    // Growing 60 px would reach 10001 s. The end is capped at 10000 s (300000 px), and a second
    // attempt leaves it there.
    item->trimEdge(60);
    QCOMPARE(item->width(), 300000);
    QCOMPARE(endOf(item), qint64(10000000000LL));
    item->trimEdge(60);
    QCOMPARE(item->width(), 300000);
    QCOMPARE(endOf(item), qint64(10000000000LL));
}

void tst_TrackItem::clipGrowsLeftOnlyToItsFirstFrame()
{
    ItemFixture fixture(1);
    CTrackItem *item = addMedia(fixture.line.get(), 10000000, 60000000, true, true);
    VESDKManager::CVideoItemInterface *media = item->mediaItem();
    QVERIFY(media);
    // A start offset of 2 s means the source holds 2 s before the clip's first frame, so the clip
    // can grow left by at most that much.
    media->setMediaStartOffset(2000000);
    QCOMPARE(item->x(), 300);
    item->editMode = 0;
    // 100 px asks for about 3.33 s to the left, but only 2 s of source is available. The start
    // goes from 10 s to 8 s (x 240), the end stays at 70 s and the offset drops to 0.
    item->trimEdge(-100);
    QCOMPARE(item->x(), 240);
    QCOMPARE(startOf(item), qint64(8000000));
    QCOMPARE(endOf(item), qint64(70000000));
    QCOMPARE(media->getMediaStartOffset(), qint64(0));
    item->trimEdge(-10);
    QCOMPARE(item->x(), 240);
    QCOMPARE(media->getMediaStartOffset(), qint64(0));
    // Shortening from the left moves the offset into the source.
    item->trimEdge(30);
    QCOMPARE(item->x(), 270);
    QCOMPARE(startOf(item), qint64(9000000));
    QCOMPARE(media->getMediaStartOffset(), qint64(1000000));
}

void tst_TrackItem::clipGrowsLeftOnlyToTimeZero()
{
    ItemFixture fixture(1);
    CTrackItem *item = addMedia(fixture.line.get(), 1000000, 60000000, true, true);
    item->mediaItem()->setMediaStartOffset(5000000);
    item->editMode = 0;
    // Here time zero limits the trim before the source does: the start moves 1 s to 0 and the
    // offset falls from 5 s to 4 s.
    item->trimEdge(-100);
    QCOMPARE(item->x(), 0);
    QCOMPARE(startOf(item), qint64(0));
    QCOMPARE(item->mediaItem()->getMediaStartOffset(), qint64(4000000));
}

void tst_TrackItem::clipAtSourceEndCannotGrowRight()
{
    ItemFixture fixture(1);
    CTrackItem *item = addMedia(fixture.line.get(), 0, 10000000, true, true);
    QSignalSpy changes(item, &CTrackItem::timeValueChanged);
    item->editMode = 1;
    // The clip already plays its source to the end, so growing right does nothing and emits no
    // signal.
    item->trimEdge(40);
    QCOMPARE(item->width(), 300);
    QCOMPARE(endOf(item), qint64(10000000));
    QCOMPARE(changes.count(), 0);
    // Shortened first, it grows back only up to the source end.
    item->trimEdge(-60);
    QCOMPARE(endOf(item), qint64(8000000));
    // 100 px asks for about 3.33 s more, but the end stops at the 10 s the source holds.
    item->trimEdge(100);
    QCOMPARE(item->width(), 300);
    QCOMPARE(endOf(item), qint64(10000000));
}

void tst_TrackItem::trimRecordHoldsBothStates()
{
    ItemFixture fixture(3);
    // The list id comes back in the record under "TimeLine".
    fixture.line->SDKTracklist->setListID(10001);
    CTrackItem *item = addSubtitle(fixture.line.get(), "t", 1000000, 4500000);
    const QString before = QString::fromStdString(item->sdkItem->getItem4Json());
    dragWithin(item, QPoint(100, 20), QPoint(130, 20));
    QCOMPARE(fixture.services.pushedRecords.size(), 1);
    const QString record = fixture.services.pushedRecords.first();
    QCOMPARE(GetJsonItemType(record), QString("Change_attribute"));
    QCOMPARE(GetJsonNumberValue(record, "ItemID"), qint64(item->sdkItem->id));
    QCOMPARE(GetJsonStringValue(record, "SDKInfo"), before);
    QCOMPARE(GetJsonStringValue(record, "NewSDKInfo"),
             QString::fromStdString(item->sdkItem->getItem4Json()));
    // The end time sits one level down: the item's JSON holds a "CBaseContext" string, which holds
    // "TimeLineEndPos".
    auto endIn = [](const QString &itemJson) {
        return GetJsonNumberValue(GetJsonStringValue(itemJson, "CBaseContext"), "TimeLineEndPos");
    };
    QCOMPARE(endIn(GetJsonStringValue(record, "SDKInfo")), qint64(4500000));
    QCOMPARE(endIn(GetJsonStringValue(record, "NewSDKInfo")), qint64(5500000));
    QCOMPARE(GetJsonNumberValue(record, "TimeLine"), qint64(10001));
    // The record's own keys first, in their order; the place among equal
    // starts comes after them.
    QCOMPARE(
        TimelineTest::keysInOrder(record),
        QStringList({"TYPE", "ItemID", "SDKInfo", "NewSDKInfo", "TimeLine", "Rank", "NewRank"}));
}

void tst_TrackItem::pressAndReleaseOnEdgeRecordsNoChange()
{
    ItemFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "t", 1000000, 4500000);
    // A press and release on an edge still push one record, whose old and new engine JSON are
    // equal.
    sendMouse(item, QEvent::MouseMove, QPoint(3, 20));
    sendMouse(item, QEvent::MouseButtonPress, QPoint(3, 20));
    sendMouse(item, QEvent::MouseButtonRelease, QPoint(3, 20));
    QCOMPARE(fixture.services.pushedRecords.size(), 1);
    const QString record = fixture.services.pushedRecords.first();
    QCOMPARE(GetJsonStringValue(record, "SDKInfo"), GetJsonStringValue(record, "NewSDKInfo"));
}

void tst_TrackItem::shortMoveDoesNothing()
{
    ItemFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "m", 1000000, 4500000);
    const QRect before = item->geometry();
    // A press in the body followed by a 1 px move is too small to start a move. The item neither
    // moves nor records anything.
    dragWithin(item, QPoint(50, 20), QPoint(51, 21));
    QCOMPARE(item->geometry(), before);
    QCOMPARE(startOf(item), qint64(1000000));
    QVERIFY(fixture.services.pushedRecords.isEmpty());
}

void tst_TrackItem::subtitleShowsItsWordsAsPlainText()
{
    ItemFixture fixture(3);
    // SRT markup shows as the words it marks up; anything else, never as HTML.
    const QList<QPair<QString, QString>> cases{
        {"<b>x</b>", "x"},
        {"<i>Italic</i> &amp; <font color=\"red\">red</font>", "Italic & red"},
        {"<img src=\"/etc/x.png\">", "<img src=\"/etc/x.png\">"}};
    for (const auto &text : cases) {
        auto *item = qobject_cast<TrackItem_Subtitle *>(
            addSubtitle(fixture.line.get(), text.first, 0, 2000000));
        QVERIFY(item);
        QCOMPARE(item->textLabel->text(), text.second);
        // Plain-text format keeps the label from rendering any tag as rich text.
        QCOMPARE(item->textLabel->textFormat(), Qt::PlainText);
    }
}

void tst_TrackItem::subtitleLabelFillsTheBox()
{
    ItemFixture fixture(3);
    auto *item = qobject_cast<TrackItem_Subtitle *>(
        addSubtitle(fixture.line.get(), "first line\nsecond", 1000000, 4500000));
    QCOMPARE(item->size(), QSize(105, 40));
    // The label is inset 5 px left and right and 2 px top and bottom: 105 − 10 = 95 and 40 − 4 =
    // 36.
    QCOMPARE(item->textLabel->geometry(), QRect(5, 2, 95, 36));
    QVERIFY(!item->textLabel->wordWrap());
    // Edited in the engine and bound again, the item shows the new text.
    auto *subtitle = item->sdkItem;
    // Clearing the cached text before binding again makes the check pass only if setSDKItem reads
    // the text from the engine item.
    item->subtitleText.clear();
    item->setSDKItem(subtitle);
    QCOMPARE(item->textLabel->text(), QString("first line\nsecond"));
}

void tst_TrackItem::subtitleMenuOffersRemoveOnly()
{
    ItemFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "menu", 0, 2000000);
    QCOMPARE(menuEntries(item), QStringList{"Remove"});
}

void tst_TrackItem::clipMenuSwitchesSoundAndPicture()
{
    ItemFixture fixture(1);
    CTrackItem *clip = addMedia(fixture.line.get(), 0, 10000000, true, true);
    QCOMPARE(menuEntries(clip), (QStringList{"Disable Audio", "Disable Video", "Remove"}));
    // The slot toggles sound. getMediaDisable reports 1 for a disabled stream and 0 for an enabled
    // one.
    clip->disableAudioAction_slots();
    int video = -1;
    int audio = -1;
    clip->mediaItem()->getMediaDisable(&video, &audio);
    QCOMPARE(video, 0);
    QCOMPARE(audio, 1);
    // Once sound is disabled, its entry offers to enable it again.
    QCOMPARE(menuEntries(clip), (QStringList{"Enable Audio", "Disable Video", "Remove"}));
    clip->disableVideoAction_slots();
    clip->mediaItem()->getMediaDisable(&video, &audio);
    QCOMPARE(video, 1);
    QCOMPARE(audio, 1);
    QCOMPARE(menuEntries(clip), (QStringList{"Enable Audio", "Enable Video", "Remove"}));
    // A clip with picture but no sound offers removal only.
    CTrackItem *silent = addMedia(fixture.line.get(), 20000000, 10000000, true, false);
    QCOMPARE(menuEntries(silent), QStringList{"Remove"});
}

void tst_TrackItem::removeEntryAsksForDeletion()
{
    ItemFixture fixture(3);
    CTrackItem *item = addSubtitle(fixture.line.get(), "r", 0, 2000000);
    // The menu is made when it is first asked for, not with every item.
    QVERIFY(!item->itemMenu);
    QSignalSpy deletions(fixture.line.get(), &TrackLine::TrackItem_deleteItem);
    // Runs inside the menu's loop, as in menuEntries, but triggers "Remove" before closing.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions()) {
                if (action->isVisible() && action->text() == "Remove")
                    action->trigger();
            }
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            item->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(item, &event);
    QCOMPARE(deletions.count(), 1);
    // The row's deletion signal carries the item as its first argument.
    QCOMPARE(deletions.first().first().value<void *>(), static_cast<void *>(item));
}

// QTEST_MAIN creates the application the widgets need. The moc include is required because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_TrackItem)
#include "tst_trackitem.moc"
