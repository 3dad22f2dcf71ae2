#include "TimelineTestSupport.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackDragData.h"
#include "timeline/TrackItem_Subtitle.h"
#include "timeline/TrackLine.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using TimelineTest::addMedia;
using TimelineTest::addSubtitle;
using TimelineTest::PanelFixture;
using TimelineTest::sendMouse;

namespace {

// One drag over a line, as the window system delivers it.
struct Drag
{
    // Both pointers are held raw. The caller keeps the target widget and the mime data alive for
    // as long as the Drag is used.
    explicit Drag(QWidget *target, const QMimeData *data) : target(target), data(data) {}

    // Each call builds its event on the stack and sends it synchronously, so the return value is
    // the target's verdict on that one event. The tests always call enter before move or drop, as
    // a real drag would.
    bool enter(QPoint pos)
    {
        QDragEnterEvent event(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    bool move(QPoint pos)
    {
        QDragMoveEvent event(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    bool drop(QPoint pos)
    {
        QDropEvent event(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    void leave()
    {
        // A leave event carries no position and no data. It only tells the target that the drag
        // has gone.
        QDragLeaveEvent event;
        QApplication::sendEvent(target, &event);
    }

    QWidget *target;
    const QMimeData *data;
};

// Durations here are in millionths of a second, like the timeline positions in this file. For
// example, 1000000 is 1 s, which is 30 px at the default scale.
QString subtitlePayload(const QString &text, qint64 duration)
{
    JsonRecord payload;
    payload.add("TYPE", "input_media_subtitle");
    payload.add("DefaultText", text);
    payload.add("Duration", duration);
    return payload.print();
}

// What a drop and a double-click choose on a row of subtitles.
struct Choices
{
    // Stays at -1 unless exactly two records were pushed, so a missed drop fails the comparison
    // instead of reading a wrong record.
    qint64 dropStart = -1;
    // Stays empty unless exactly one click signal was emitted.
    QString doubleClicked;
};

// The same drop and double-click on the same row, after the user scrolled
// through all of it first, or not.
Choices chooseOnARow(bool scrolledThroughAll)
{
    PanelFixture fixture;
    TrackLine *line = fixture.subtitleLine();
    // Subtitles every 2 s for 20 minutes, but around 700 s and 900 s: there a
    // long one from 699.8 s and a short one from 700.2 s; at 900 s three that
    // start together, added long, medium, short. At 30 px/s.
    QList<QString> jsons;
    // 600 starts, 2 s apart, cover 0 to 1198 s, and each regular subtitle lasts 1.5 s. The two
    // quiet windows keep regular subtitles away from the special ones.
    for (int i = 0; i < 600; ++i) {
        const qint64 start = i * 2000000LL;
        const bool quiet =
            (start >= 690000000 && start < 712000000) || (start >= 890000000 && start < 912000000);
        if (!quiet)
            jsons << TimelineTest::subtitleJson("regular", start, start + 1500000);
    }
    jsons << TimelineTest::subtitleJson("long", 699800000, 703000000)
          << TimelineTest::subtitleJson("short", 700200000, 700900000)
          << TimelineTest::subtitleJson("X", 900000000, 906000000)
          << TimelineTest::subtitleJson("Z", 900000000, 903000000)
          << TimelineTest::subtitleJson("Y", 900000000, 901000000);
    // Set past the end of the last regular subtitle, which ends at 1199.5 s.
    fixture.panel->setTimelineLength(1300000000);
    for (const QString &json : qAsConst(jsons))
        line->addItem4Json(json);
    QScrollBar *bar = fixture.panel->scrollArea->horizontalScrollBar();
    if (scrolledThroughAll) {
        // Pages through the whole row, then goes back to 0. Both runs therefore start from the
        // same scroll position and differ only in what was shown before.
        for (int value = 0; value < bar->maximum(); value += bar->pageStep())
            bar->setValue(value);
        bar->setValue(0);
    }
    TrackDragData data(TrackDragData::kMediaDrag, subtitlePayload("dropped", 1000000));
    // Each drop uses a fresh Drag with enter then drop and no move in between.
    const auto dropAt = [&](int x) {
        Drag drag(line, &data);
        drag.enter(QPoint(x, 20));
        drag.drop(QPoint(x, 20));
    };
    // A drop near the start of the row first.
    dropAt(5);
    // Then one 6 px right of the long subtitle's start and 6 px left of the
    // short one's (x 20994 and 21006).
    bar->setValue(21000 - 200);
    // At 30 px/s, 21000 px is 700 s, which lies between the long subtitle's start at 699.8 s and
    // the short one's at 700.2 s. The scroll bar is set first so that this spot is in view.
    dropAt(21000);
    Choices choices;
    // The drop near x 5 and this one should make two records, so only the last record is read.
    if (fixture.services.pushedRecords.size() == 2)
        choices.dropStart =
            GetJsonNumberValue(fixture.services.pushedRecords.last(), "TimeLineStartPos");
    // A double-click on the first of the three at 900 s, over all three.
    bar->setValue(27000 - 200);
    // Finds "X", the one added first of the three at 900 s, by its times and not by its text.
    VESDKManager::CItemBaseInterface *longest = nullptr;
    for (VESDKManager::CItemBaseInterface *item : *line->SDKTracklist->getItemList()) {
        if (item->TimeLineStartPos == 900000000 && item->TimeLineEndPos == 906000000)
            longest = item;
    }
    CTrackItem *clicked = line->getTrackItem4SDKItem(longest);
    QSignalSpy chosen(line, &TrackLine::TrackItem_clicked);
    if (clicked)
        sendMouse(clicked, QEvent::MouseButtonDblClick, QPoint(15, 10));
    if (chosen.size() == 1) {
        // The signal's second argument carries the chosen widget as a void pointer.
        const auto *widget = static_cast<CTrackItem *>(chosen.first().at(1).value<void *>());
        const auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(widget->sdkItem);
        choices.doubleClicked = subtitle ? QString::fromStdString(subtitle->text) : QString();
    }
    return choices;
}

// Used to build payloads of other media types, which the refused-drag rows expect a subtitle line
// to reject.
QString mediaPayload(const char *type)
{
    JsonRecord payload;
    payload.add("TYPE", type);
    payload.add("FILENAME", "/media/clip.mp4");
    return payload.print();
}

} // namespace

class tst_TrackDragDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void itemPayloadReadsBack();
    void payloadStopsAtZeroByte();
    void ownLineMoveSnapsAndRecordsOnce();
    void dropWhereTheItemWasIsRefused();
    void subtitlePayloadAddsAtDropPoint();
    void subtitlePayloadSnapsToLineStart();
    void leavingRemovesThePreview();
    void refusedDrags_data();
    void refusedDrags();
    void itemFromAnotherLine_data();
    void itemFromAnotherLine();
    void lineRecords_data();
    void lineRecords();
    void sameChoiceWhateverWasInView();
};

void tst_TrackDragDrop::initTestCase()
{
    TimelineTest::initResources();
}

void tst_TrackDragDrop::itemPayloadReadsBack()
{
    PanelFixture fixture;
    CTrackItem *item = addSubtitle(fixture.subtitleLine(), "drag me", 1000000, 3000000);
    std::unique_ptr<QMimeData> data(item->createDragData(QPoint(17, 9)));
    QVERIFY(TrackDragData::isOwnData(data.get()));
    // Item drags carry this fixed text alongside the payload.
    QCOMPARE(data->text(), QString("LINE-Drag-2LINE"));
    const QString payload = TrackDragData::payload(data.get());
    QCOMPARE(GetJsonNumberValue(payload, "ItemID"), qint64(item->sdkItem->id));
    QCOMPARE(GetJsonStringValue(payload, "SDKInfo"),
             QString::fromStdString(item->sdkItem->getItem4Json()));
    QCOMPARE(GetJsonNumberValue(payload, "POSX"), qint64(17));
    // 10001 is the list id of the fixture's subtitle line, the same id lineRecords expects for it.
    QCOMPARE(GetJsonNumberValue(payload, "TimeLine"), qint64(10001));
    // The keys must appear in this order in the printed payload, not merely be present.
    const QStringList keys = {"\"ItemID\"", "\"SDKInfo\"", "\"POSX\"", "\"TimeLine\""};
    for (int i = 1; i < keys.size(); ++i)
        QVERIFY(payload.indexOf(keys.at(i - 1)) < payload.indexOf(keys.at(i)));
}

void tst_TrackDragDrop::payloadStopsAtZeroByte()
{
    QMimeData data;
    // Sixteen bytes with a zero byte in the middle. The payload is read only up to that zero byte.
    data.setData(TrackDragData::kMimeType, QByteArray("{\"a\":1}\0garbage", 16));
    QCOMPARE(TrackDragData::payload(&data), QString("{\"a\":1}"));
    // Setting only the payload bytes on a plain QMimeData is not enough for the data to count as
    // own data.
    QVERIFY(!TrackDragData::isOwnData(&data));
}

void tst_TrackDragDrop::ownLineMoveSnapsAndRecordsOnce()
{
    PanelFixture fixture;
    // At 10 px/s, the fixed item spans x 100 to 199 and the moved item spans x 10 to 39.
    fixture.panel->setScale(10);
    TrackLine *line = fixture.subtitleLine();
    CTrackItem *fixed = addSubtitle(line, "fixed", 10000000, 20000000); // x 100..199
    CTrackItem *moved = addSubtitle(line, "moved", 1000000, 4000000);   // x 10..39
    QSignalSpy guide(line, &TrackLine::showAutoaglinLine);
    // The move and the press give the item a press position before its drag data is made at the
    // same point.
    sendMouse(moved, QEvent::MouseMove, QPoint(10, 20));
    sendMouse(moved, QEvent::MouseButtonPress, QPoint(10, 20));
    const QString before = QString::fromStdString(moved->sdkItem->getItem4Json());
    std::unique_ptr<QMimeData> data(moved->createDragData(QPoint(10, 20)));
    Drag drag(line, data.get());
    QVERIFY(drag.enter(QPoint(20, 20)));
    QCOMPARE(line->dragTrackItem, moved);
    // The left edge would land 5 px right of the fixed item's right edge.
    QVERIFY(drag.move(QPoint(215, 20)));
    QCOMPARE(moved->x(), 200);
    QCOMPARE(guide.last(), (QList<QVariant>{true, 200}));
    QVERIFY(drag.drop(QPoint(215, 20)));
    // Dropping switches the guide line off, with position 0.
    QCOMPARE(guide.last(), (QList<QVariant>{false, 0}));
    QCOMPARE(fixture.services.pushedRecords.size(), 1);
    const QString record = fixture.services.pushedRecords.first();
    QCOMPARE(GetJsonItemType(record), QString("Change_attribute"));
    QCOMPARE(
        TimelineTest::keysInOrder(record),
        QStringList({"TYPE", "ItemID", "SDKInfo", "NewSDKInfo", "TimeLine", "Rank", "NewRank"}));
    QCOMPARE(GetJsonNumberValue(record, "ItemID"), qint64(moved->sdkItem->id));
    QCOMPARE(GetJsonStringValue(record, "SDKInfo"), before);
    // The move keeps the length: 19 s later, still 3 s long.
    const QString after = GetJsonStringValue(record, "NewSDKInfo");
    const QString base = GetJsonStringValue(after, "CBaseContext");
    // 200 px at 10 px/s gives 20 s.
    QCOMPARE(GetJsonNumberValue(base, "TimeLineStartPos"), qint64(20000000));
    QCOMPARE(GetJsonNumberValue(base, "TimeLineEndPos"), qint64(23000000));
    QCOMPARE(qint64(moved->sdkItem->TimeLineStartPos), qint64(20000000));
    // The row's widgets stand in order of their right edges.
    QCOMPARE(line->trackItems, (QList<CTrackItem *>{fixed, moved}));
    // The drag reference is cleared once the drop has finished.
    QVERIFY(!line->dragTrackItem);
}

void tst_TrackDragDrop::dropWhereTheItemWasIsRefused()
{
    PanelFixture fixture;
    TrackLine *line = fixture.subtitleLine();
    // At the default 30 px/s, the item starts at x 30.
    CTrackItem *item = addSubtitle(line, "still", 1000000, 4000000);
    std::unique_ptr<QMimeData> data(item->createDragData(QPoint(10, 20)));
    Drag drag(line, data.get());
    // The item was grabbed 10 px in, so a cursor at 40 puts its left edge back at x 30, exactly
    // where it started. A drop there changes nothing and is refused.
    QVERIFY(drag.enter(QPoint(40, 20)));
    QVERIFY(drag.move(QPoint(40, 20)));
    QCOMPARE(item->x(), 30);
    QVERIFY(!drag.drop(QPoint(40, 20)));
    QVERIFY(fixture.services.pushedRecords.isEmpty());
    QCOMPARE(qint64(item->sdkItem->TimeLineStartPos), qint64(1000000));
}

void tst_TrackDragDrop::subtitlePayloadAddsAtDropPoint()
{
    PanelFixture fixture;
    TrackLine *line = fixture.subtitleLine();
    // 2.5 s at 30 px/s makes the preview 75 px wide.
    TrackDragData data(TrackDragData::kMediaDrag, subtitlePayload("dropped", 2500000));
    Drag drag(line, &data);
    QVERIFY(drag.enter(QPoint(150, 20)));
    auto *preview = qobject_cast<TrackItem_Subtitle *>(line->tmpTrackItem);
    QVERIFY(preview);
    // The preview is a temporary widget and is not yet one of the row's items.
    QVERIFY(!line->trackItems.contains(preview));
    QCOMPARE(preview->textLabel->text(), QString("dropped"));
    QCOMPARE(preview->width(), 75);
    QVERIFY(drag.move(QPoint(160, 20)));
    // The preview's left edge follows the cursor.
    QCOMPARE(preview->x(), 160);
    QVERIFY(drag.drop(QPoint(165, 20)));
    QVERIFY(!line->tmpTrackItem);
    QCOMPARE(fixture.services.pushedRecords.size(), 1);
    const QString record = fixture.services.pushedRecords.first();
    QCOMPARE(GetJsonItemType(record), QString("input_media_subtitle"));
    QCOMPARE(GetJsonStringValue(record, "DefaultText"), QString("dropped"));
    QCOMPARE(GetJsonNumberValue(record, "Duration"), qint64(2500000));
    QCOMPARE(GetJsonNumberValue(record, "TrackLine"), qint64(10001));
    // Dropped within 20 px of where the preview stood: it lands there, x / pps.
    QCOMPARE(GetJsonNumberValue(record, "TimeLineStartPos"), qint64(5333333));
    // The new keys follow the payload's own keys in the record.
    QVERIFY(record.indexOf("\"Duration\"") < record.indexOf("\"TrackLine\""));
    QVERIFY(record.indexOf("\"TrackLine\"") < record.indexOf("\"TimeLineStartPos\""));
}

void tst_TrackDragDrop::subtitlePayloadSnapsToLineStart()
{
    PanelFixture fixture;
    TrackLine *line = fixture.subtitleLine();
    TrackDragData data(TrackDragData::kMediaDrag, subtitlePayload("first", 1000000));
    Drag drag(line, &data);
    // Near the start of the line, the preview snaps to x 0.
    QVERIFY(drag.enter(QPoint(12, 20)));
    QVERIFY(drag.move(QPoint(12, 20)));
    QCOMPARE(line->tmpTrackItem->x(), 0);
    QVERIFY(drag.drop(QPoint(12, 20)));
    QCOMPARE(GetJsonNumberValue(fixture.services.pushedRecords.first(), "TimeLineStartPos"),
             qint64(0));
}

void tst_TrackDragDrop::leavingRemovesThePreview()
{
    PanelFixture fixture;
    TrackLine *line = fixture.subtitleLine();
    QSignalSpy guide(line, &TrackLine::showAutoaglinLine);
    TrackDragData data(TrackDragData::kMediaDrag, subtitlePayload("passing", 1000000));
    Drag drag(line, &data);
    QVERIFY(drag.enter(QPoint(300, 20)));
    // A QPointer becomes null when the preview object is deleted.
    QPointer<CTrackItem> preview = line->tmpTrackItem;
    QVERIFY(preview);
    drag.leave();
    QVERIFY(!line->tmpTrackItem);
    // Leaving hides the preview at once, but the widget itself goes through deferred deletion.
    QVERIFY(preview->isHidden());
    QCOMPARE(guide.last(), (QList<QVariant>{false, 0}));
    // Flushes the deferred deletes, so the preview is actually destroyed and the pointer goes
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(preview.isNull());
    QVERIFY(fixture.services.pushedRecords.isEmpty());
}

void tst_TrackDragDrop::refusedDrags_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("onVideoLine");
    // In this row, own is false, so the same kind text and payload bytes are set by hand on a
    // plain QMimeData instead of a TrackDragData.
    QTest::newRow("another program's drag")
        << QString(TrackDragData::kMediaDrag) << subtitlePayload("x", 1000000) << false << false;
    QTest::newRow("plain text") << "hello" << QString() << true << false;
    QTest::newRow("image payload")
        << QString(TrackDragData::kMediaDrag) << mediaPayload("input_media_image") << true << false;
    QTest::newRow("payload that is not JSON")
        << QString(TrackDragData::kMediaDrag) << "not json" << true << false;
    QTest::newRow("video payload on the subtitle line")
        << QString(TrackDragData::kMediaDrag) << mediaPayload("input_media_video") << true << false;
    QTest::newRow("subtitle payload on the video line")
        << QString(TrackDragData::kMediaDrag) << subtitlePayload("x", 1000000) << true << true;
    // The item id names no item on any line of the fixture.
    QTest::newRow("item that does not exist")
        << QString(TrackDragData::kItemDrag)
        << "{\"ItemID\": 987654, \"POSX\": 3, \"TimeLine\": 10001}" << true << false;
}

void tst_TrackDragDrop::refusedDrags()
{
    QFETCH(QString, kind);
    QFETCH(QString, payload);
    QFETCH(bool, own);
    QFETCH(bool, onVideoLine);
    PanelFixture fixture;
    TrackLine *line = onVideoLine ? fixture.videoLine() : fixture.subtitleLine();
    std::unique_ptr<QMimeData> data;
    if (own) {
        data = std::make_unique<TrackDragData>(kind, payload);
    } else {
        // Written by hand, with the same text and payload as a TrackDragData would carry, and yet
        // the test expects it to be refused.
        data = std::make_unique<QMimeData>();
        data->setText(kind);
        data->setData(TrackDragData::kMimeType, payload.toUtf8());
    }
    Drag drag(line, data.get());
    // Every row is refused as soon as it enters, leaves no preview, and is refused again on drop.
    QVERIFY(!drag.enter(QPoint(100, 10)));
    QVERIFY(!line->tmpTrackItem);
    QVERIFY(!drag.drop(QPoint(100, 10)));
    QVERIFY(fixture.services.pushedRecords.isEmpty());
}

void tst_TrackDragDrop::itemFromAnotherLine_data()
{
    QTest::addColumn<int>("targetType");
    // If false, the drag leaves the line instead of dropping on it.
    QTest::addColumn<bool>("dropped"); // else the drag leaves the line
    QTest::addColumn<bool>("accepted");
    QTest::newRow("dropped on an untyped line") << 0 << true << true;
    QTest::newRow("leaving an untyped line") << 0 << false << true;
    QTest::newRow("on a line of another kind") << 2 << true << false;
}

void tst_TrackDragDrop::itemFromAnotherLine()
{
    QFETCH(int, targetType);
    QFETCH(bool, dropped);
    QFETCH(bool, accepted);
    PanelFixture fixture;
    TrackLine *subtitles = fixture.subtitleLine();
    // The new line is laid out before the item is added to the subtitle line.
    TrackLine *target = fixture.panel->addTrackLine(targetType);
    fixture.panel->relayoutTrackLines(false);
    // 1 s at 30 px/s places the item at x 30.
    CTrackItem *item = addSubtitle(subtitles, "home", 1000000, 3000000);
    std::unique_ptr<QMimeData> data(item->createDragData(QPoint(5, 5)));
    Drag drag(target, data.get());
    QCOMPARE(drag.enter(QPoint(100, 10)), accepted);
    if (accepted) {
        // A preview of the item where it would land; the item itself hides.
        QVERIFY(target->tmpTrackItem);
        QCOMPARE(target->tmpTrackItem->sdkItem, item->sdkItem);
        // The item was grabbed 5 px in, so a cursor at 100 places the preview at 95, and a cursor
        // at 160 places it at 155.
        QCOMPARE(target->tmpTrackItem->x(), 95);
        // The line remembers the item it hid, so it can show it again when the drag ends.
        QCOMPARE(target->hiddenTrackItem.data(), item);
        QVERIFY(!item->isVisible());
        QVERIFY(drag.move(QPoint(160, 10)));
        QCOMPARE(target->tmpTrackItem->x(), 155);
    } else {
        QVERIFY(!target->tmpTrackItem);
        QVERIFY(item->isVisible());
    }
    if (dropped)
        QCOMPARE(drag.drop(QPoint(160, 10)), accepted);
    else
        drag.leave();
    // No command carries the move out: the item is back, visible, where it was.
    QVERIFY(item->isVisible());
    QCOMPARE(item->x(), 30);
    QCOMPARE(subtitles->trackItems, QList<CTrackItem *>{item});
    QVERIFY(!target->tmpTrackItem);
    QVERIFY(!target->hiddenTrackItem);
    QVERIFY(target->trackItems.isEmpty());
    QVERIFY(target->SDKTracklist->getItemList()->empty());
    // An untyped line shows the look of what hovers over it, and loses it again.
    if (targetType == 0)
        QCOMPARE(target->height(), TrackLine::heightForType(0));
    if (!(dropped && accepted)) {
        QVERIFY(fixture.services.pushedRecords.isEmpty());
        return;
    }
    // Only an accepted drop pushes the record that asks for the move.
    QCOMPARE(fixture.services.pushedRecords.size(), 1);
    const QString record = fixture.services.pushedRecords.first();
    QCOMPARE(GetJsonItemType(record), QString("Move2OtherLine"));
    QCOMPARE(GetJsonNumberValue(record, "ItemID"), qint64(item->sdkItem->id));
    QCOMPARE(GetJsonNumberValue(record, "TLineID"), qint64(10001));
    QCOMPARE(GetJsonNumberValue(record, "TLStart"), qint64(1000000));
    QCOMPARE(GetJsonNumberValue(record, "newTLineID"), qint64(target->listId()));
    // Where the preview stood: 155 px at 30 px/s.
    QCOMPARE(GetJsonNumberValue(record, "NewTLStart"), qint64(5166666));
    // The keys must appear in this order in the record.
    const QStringList keys = {"TYPE", "ItemID", "TLineID", "TLStart", "newTLineID", "NewTLStart"};
    for (int i = 1; i < keys.size(); ++i)
        QVERIFY(record.indexOf('"' + keys.at(i - 1) + '"') <
                record.indexOf('"' + keys.at(i) + '"'));
}

void tst_TrackDragDrop::lineRecords_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("videoLine");
    QTest::newRow("delete the subtitle line") << false << false;
    QTest::newRow("copy the subtitle line") << true << false;
    QTest::newRow("delete the video line") << false << true;
    QTest::newRow("copy the video line") << true << true;
}

void tst_TrackDragDrop::lineRecords()
{
    QFETCH(bool, copy);
    QFETCH(bool, videoLine);
    PanelFixture fixture;
    TrackLine *line = videoLine ? fixture.videoLine() : fixture.subtitleLine();
    if (copy)
        line->pushCopyTrackLineCommand();
    else
        line->pushDeleteTrackLineCommand();
    QCOMPARE(fixture.services.pushedRecords.size(), 1);
    const QString record = fixture.services.pushedRecords.first();
    // The record must match exactly, key order included. The video line's id is 100 and the
    // subtitle line's id is 10001.
    JsonRecord expected;
    expected.add("TYPE", copy ? "CopyTrackLine" : "DeleteTrackLine");
    expected.add("TLineID", videoLine ? 100 : 10001);
    QCOMPARE(record, expected.print());
}

// The first candidate wins in one order (by right edge, then the order of
// the row), whichever subtitles the user has had in view before.
void tst_TrackDragDrop::sameChoiceWhateverWasInView()
{
    // Each call builds its own fixture. Only the scrolling before the choices differs between the
    // two calls.
    const Choices seen = chooseOnARow(true);
    const Choices unseen = chooseOnARow(false);
    // The short subtitle ends first: the drop lands on its start.
    QCOMPARE(seen.dropStart, qint64(700200000));
    QCOMPARE(unseen.dropStart, seen.dropStart);
    // Of the two others under the point, the short one ends first.
    QCOMPARE(seen.doubleClicked, QString("Y"));
    QCOMPARE(unseen.doubleClicked, seen.doubleClicked);
}

// Creates the application object that the widgets and events in these tests need, then runs every
// private slot as a test.
QTEST_MAIN(tst_TrackDragDrop)
#include "tst_trackdragdrop.moc"
