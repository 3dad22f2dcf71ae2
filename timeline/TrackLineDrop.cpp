// The drag and drop half of TrackLine: moves of the line's own items, items
// of other lines and drops of media descriptions, and the edit records they
// and the line itself build.
#include "timeline/TrackLine.h"

#include "app/services/MainWindowServices.h"
#include "engine/CItemBaseInterface.h"
#include "skin/UiScale.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackDragData.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QtDebug>

using MyQtCustom::UiScale;

namespace {

// Value of getAutoAlignPos that the drag and drop handlers below read as "no alignment found";
// they then fall back to the pointer position or the preview's place.
constexpr int kNoSnap = -10000;

// The mime text only tells the two kinds of drag apart; the data itself is read through
// TrackDragData::payload.
bool isItemDrag(const QMimeData *data)
{
    return data->text() == TrackDragData::kItemDrag;
}

bool isMediaDrag(const QMimeData *data)
{
    return data->text() == TrackDragData::kMediaDrag;
}

} // namespace

void TrackLine::dragEnterEvent(QDragEnterEvent *event)
{
    qDebug("TrackLine::dragEnterEvent...");
    // Cleared first, so every refused path below leaves dragMoveEvent and dropEvent ignoring this
    // drag.
    m_dragAccepted = false;
    const QMimeData *data = event->mimeData();
    // Only timeline data made by this process is taken; anything else, and
    // any drop that would neither change nor record anything, is refused so
    // the pointer shows it.
    if (lineDisabled || !data || !data->hasText() || !TrackDragData::isOwnData(data)) {
        event->ignore();
        return;
    }
    // Other lines are asked to drop their temporary preview items before this line builds its own.
    emit cleanOtherTmpTrackItem(this);
    const QString payload = TrackDragData::payload(data);
    if (isMediaDrag(data)) {
        if (!isAcceptType(GetJsonItemType(payload))) {
            event->ignore();
            return;
        }
        // Any earlier preview is removed before tmpTrackItem is replaced.
        removeTmpTrackItem();
        tmpTrackItem = createTmpTrackItem(payload, qRound(event->posF().x()));
        // Images and transitions make no item here: their drop changes nothing.
        if (!tmpTrackItem) {
            event->ignore();
            return;
        }
    } else if (isItemDrag(data)) {
        // dragMoveEvent and previewItemOfOtherLine subtract this from the pointer x to get the
        // item's left edge.
        dragPosX = int(GetJsonNumberValue(payload, "POSX"));
        // The item counts as this line's own only when the payload's line id equals this line's;
        // any other item is looked up on its own line and previewed here.
        CTrackItem *own = GetJsonNumberValue(payload, "TimeLine") == listId()
                              ? getTrackItem4ID(int(GetJsonNumberValue(payload, "ItemID")))
                              : nullptr;
        dragTrackItem = own;
        if (own) {
            // An own item dragged back onto its line after dragLeaveEvent shows again.
            own->setHeldHidden(false);
        } else if (!previewItemOfOtherLine(payload, qRound(event->posF().x()))) {
            event->ignore();
            return;
        }
    } else {
        event->ignore();
        return;
    }
    m_dragAccepted = true;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TrackLine::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!m_dragAccepted || !data || !data->hasText()) {
        event->ignore();
        QWidget::dragMoveEvent(event);
        return;
    }
    CTrackItem *moving = nullptr;
    // For a media drag, x is the pointer itself; for an item drag it becomes the item's left edge
    // once dragPosX is taken off.
    int x = qRound(event->posF().x());
    CTrackItem *firstSkip = nullptr;
    if (isMediaDrag(data)) {
        moving = tmpTrackItem;
        firstSkip = tmpTrackItem;
    } else if (isItemDrag(data)) {
        x -= dragPosX;
        // An item from another line is moved as its preview copy, tmpTrackItem, which is then also
        // the item skipped by the right-edge alignment.
        moving = dragTrackItem ? dragTrackItem : tmpTrackItem;
        firstSkip = dragTrackItem;
    }
    if (moving) {
        // The left edge is aligned first (mode 0), and only when that finds nothing is mode 1
        // tried. Mode 1's result is still used as the item's x, but the guide line is drawn at its
        // right edge. Example: snappedRight 200 and width 80 put the guide at 280.
        const int snapped = getAutoAlignPos(x, firstSkip, 0);
        const int snappedRight = snapped == kNoSnap ? getAutoAlignPos(x, moving, 1) : kNoSnap;
        if (snapped != kNoSnap) {
            moving->move(snapped, moving->y());
            emit showAutoaglinLine(true, snapped);
        } else if (snappedRight != kNoSnap) {
            moving->move(snappedRight, moving->y());
            emit showAutoaglinLine(true, snappedRight + moving->width());
        } else {
            moving->move(x, moving->y());
            emit showAutoaglinLine(false, 0);
        }
    }
    // Accepted even when no item moved, so the drop still reaches dropEvent.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    QWidget::dragMoveEvent(event);
}

void TrackLine::dragLeaveEvent(QDragLeaveEvent *)
{
    qDebug("TrackLine::dragLeaveEvent...");
    clearDragPreview();
    // An item dragged off its line goes back to where it was until the drop.
    if (dragTrackItem && dragTrackItem->sdkItem) {
        placeItem(dragTrackItem);
        dragTrackItem = nullptr;
    }
    m_dragAccepted = false;
}

bool TrackLine::previewItemOfOtherLine(const QString &payload, int pointerX)
{
    removeTmpTrackItem();
    CTrackItem *item = payloadItem(payload);
    // A line of another kind would take nothing from the drop: refused.
    if (!item || !isAcceptItem(item->sdkItem))
        return false;
    // The preview is a new item for the same engine item, placed at the grabbed left edge.
    tmpTrackItem = createTrackItem(item->sdkItem, pointerX - dragPosX);
    if (!tmpTrackItem)
        return false;
    // Any item already held hidden is shown first, so only the current source item stays hidden.
    showHiddenTrackItem();
    hiddenTrackItem = item;
    item->setHeldHidden(true);
    return true;
}

CTrackItem *TrackLine::payloadItem(const QString &payload) const
{
    // The payload's line id is resolved through the timeline widget, then its item id on that
    // line; an unknown line or item gives null.
    TrackLine *line =
        timeLineWidget
            ? timeLineWidget->GetTrackLine4ID(int(GetJsonNumberValue(payload, "TimeLine")))
            : nullptr;
    return line ? line->getTrackItem4ID(int(GetJsonNumberValue(payload, "ItemID"))) : nullptr;
}

void TrackLine::showHiddenTrackItem()
{
    CTrackItem *item = hiddenTrackItem;
    // Cleared before use, so a second call finds nothing and returns.
    hiddenTrackItem = nullptr;
    if (!item)
        return;
    item->setHeldHidden(false);
    // Back to what its own line shows: it may lie out of view there.
    if (item->trackLine)
        item->trackLine->updateTrackItemPos(item, false);
}

void TrackLine::clearDragPreview()
{
    emit showAutoaglinLine(false, 0);
    removeTmpTrackItem();
    showHiddenTrackItem();
    // Only lines of type 0 get their height reset and the timeline layout redone when a preview
    // ends.
    if (lineType == 0) {
        resize(width(), heightForType(0));
        emit updatelayout_onlyTimeline();
    }
}

void TrackLine::dropEvent(QDropEvent *event)
{
    qDebug("TrackLine::dropEvent...");
    const QMimeData *data = event->mimeData();
    bool accepted = false;
    if (m_dragAccepted && data && data->hasText()) {
        const QString payload = TrackDragData::payload(data);
        if (isMediaDrag(data)) {
            const int x = qRound(event->posF().x());
            // A media drop aligns with no item skipped. Failing that, it takes the preview's x
            // when that is within 20 scaled px of the pointer, else the pointer x. Example:
            // preview at 300 and pointer at 310 give 300.
            int position = getAutoAlignPos(x, nullptr, 0);
            if (position == kNoSnap) {
                position = tmpTrackItem && std::abs(tmpTrackItem->x() - x) < UiScale::scaled(20)
                               ? tmpTrackItem->x()
                               : x;
            }
            pushAddMediaCommand(payload, position);
            accepted = true;
        } else if (isItemDrag(data) && dragTrackItem && dragTrackItem->sdkItem) {
            // Pixel x of the item's stored start: microseconds / 1e6 × pixelsPerSecond. Example:
            // 2,500,000 at 40 px a second gives 100.
            const int placedX = int(qint64(double(dragTrackItem->sdkItem->TimeLineStartPos) /
                                           1000000.0 * pixelsPerSecond()));
            // A drop where the item already was changes nothing and records nothing.
            if (dragTrackItem->x() != placedX) {
                CTrackItem *moved = dragTrackItem;
                // The item is committed first; its attribute command is pushed after that.
                commitDraggedItem();
                moved->pushChangeAttributeCommand();
                accepted = true;
            }
        } else if (isItemDrag(data) && !dragTrackItem && tmpTrackItem) {
            // No command carries such a move out, so the record changes
            // nothing: the item shows again where it was (clearDragPreview).
            pushMoveItemCommand(payload, tmpTrackItem->x());
            accepted = true;
        }
    }
    if (accepted) {
        // Only an accepted drop re-sorts the items and asks for the timeline length to be updated.
        sortItemsByPos();
        emit updateTimelineLen(false);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        // On a refused drop, an own item goes back to its stored start.
        if (dragTrackItem && dragTrackItem->sdkItem)
            placeItem(dragTrackItem);
        event->ignore();
    }
    // Reset on both paths; clearDragPreview also removes the preview and shows any hidden source
    // item.
    dragTrackItem = nullptr;
    m_dragAccepted = false;
    clearDragPreview();
}

void TrackLine::pushMoveItemCommand(const QString &json, int x)
{
    CTrackItem *item = payloadItem(json);
    if (!item)
        return;
    JsonRecord record;
    record.add("TYPE", "Move2OtherLine");
    // The record holds the item's present line and start next to the target line and the start
    // taken from x.
    record.add("ItemID", qint64(item->sdkItem->id));
    record.add("TLineID", item->trackLine ? item->trackLine->listId() : -1);
    record.add("TLStart", qint64(item->sdkItem->TimeLineStartPos));
    record.add("newTLineID", listId());
    // timeOfX turns pixels back into microseconds: 100 px at 40 px a second gives 2,500,000.
    record.add("NewTLStart", timeOfX(x));
    pushRecord(record);
}

void TrackLine::pushDeleteTrackLineCommand()
{
    pushLineRecord("DeleteTrackLine");
}

void TrackLine::pushCopyTrackLineCommand()
{
    pushLineRecord("CopyTrackLine");
}

// Shared by the delete and copy records, which carry only their type and this line's id.
void TrackLine::pushLineRecord(const char *type)
{
    JsonRecord record;
    record.add("TYPE", type);
    record.add("TLineID", listId());
    pushRecord(record);
}

qint64 TrackLine::timeOfX(int x) const
{
    return qint64(double(x) / pixelsPerSecond() * 1e6);
}

void TrackLine::pushRecord(const JsonRecord &record)
{
    // The record is pushed as printed JSON only when the main window services exist; otherwise
    // nothing is recorded.
    if (MainWindowServices *services = MainWindowServices::instance())
        services->pushUndoCommand(record.print());
}
