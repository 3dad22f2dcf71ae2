// Moves of several items of a TrackLine at once: lining an item up with the
// media items it overlaps, and shifting the items on one side of another.
#include "timeline/TrackLine.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "timeline/CTrackItem.h"

#include <algorithm>
#include <vector>

using VESDKManager::CItemBaseInterface;

namespace {

constexpr qint64 kOneSecond = 1000000;

bool isMediaItem(const CItemBaseInterface *item)
{
    return item && (item->MediaType == 0 || item->MediaType == 1);
}

// The engine re-sorts its list when a start changes, so every move writes the
// start first and the end after it.
void setTimes(CItemBaseInterface *item, qint64 start, qint64 end)
{
    item->setTimeLineStartPos(start);
    item->setTimeLineEndPos(end);
}

} // namespace

void TrackLine::adjustOverlaps(CTrackItem *item)
{
    if (!item || !item->sdkItem || trackItems.isEmpty())
        return;
    CItemBaseInterface *moving = item->sdkItem;
    bool matched = false;
    for (CTrackItem *other : qAsConst(trackItems)) {
        if (other == item || !isMediaItem(other->sdkItem))
            continue;
        CItemBaseInterface *fixed = other->sdkItem;
        // The item's times change with every match, so they are read afresh.
        const qint64 start = moving->TimeLineStartPos;
        const qint64 end = moving->TimeLineEndPos;
        const qint64 otherStart = fixed->TimeLineStartPos;
        const qint64 otherEnd = fixed->TimeLineEndPos;
        const bool endsNearby = start - kOneSecond < otherEnd && otherEnd < end + kOneSecond;
        const bool covers = otherStart < start && otherEnd > end;
        if (endsNearby || covers) {
            // The item ends where the other one ends, keeping its length
            // unless that would take it before the other one's start.
            setTimes(moving, std::max(otherEnd - (end - start), otherStart), otherEnd);
            updateTrackItemPos(item, false);
            matched = true;
            continue;
        }
        if (!matched)
            continue;
        // The first media item after the matches: one that begins within a
        // second of the item's end is pulled to the item's start.
        if (otherStart - end <= kOneSecond) {
            setTimes(fixed, start, otherEnd - otherStart + start);
            updateTrackItemPos(other, false);
        }
        return;
    }
}

void TrackLine::shiftItems(qint64 offset, CTrackItem *pivot, int mode)
{
    if (offset == 0 || !SDKTracklist)
        return;
    const qint64 pivotTime =
        pivot && pivot->sdkItem ? qint64(pivot->sdkItem->TimeLineStartPos) : -1;
    std::vector<VESDKManager::CItemlistInterface::ItemTimes> moved;
    for (CItemBaseInterface *item : items()) {
        const qint64 start = item->TimeLineStartPos;
        if (pivotTime >= 0 && mode == 1 && start <= pivotTime)
            continue;
        if (pivotTime >= 0 && mode == -1 && start >= pivotTime)
            continue;
        moved.push_back({item, start + offset, item->TimeLineEndPos + offset});
    }
    // All at once, with one sort of the list: subtitles that share a start
    // move together and keep their order.
    SDKTracklist->SetItemsTimes(moved);
    updateAllItemsPos(false);
    rowChanged();
}
