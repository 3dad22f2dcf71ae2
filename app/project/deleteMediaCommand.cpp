/*
 * Builds a delete undo command from a JSON record holding the item's id, its line and its engine
 * text. Redo removes the item, and undo rebuilds it from that text.
 */
#include "app/project/deleteMediaCommand.h"

#include "engine/CItemBaseInterface.h"
#include "timeline/JsonRecord.h"
#include "timeline/TrackLine.h"

#include <QCoreApplication>
#include <QDebug>

deleteMediaCommand::deleteMediaCommand(const QString &record, TimeLineWidget *timeline,
                                       QUndoStack *stack, QUndoCommand *parent)
    : MyUndoCommand(timeline, stack, parent)
{
    kind = DeletedItem;
    itemId = int(GetJsonNumberValue(record, "ItemID"));
    lineId = int(GetJsonNumberValue(record, "TLineID"));
    itemJson = GetJsonStringValue(record, "SDKInfo");
    setText(QCoreApplication::translate("QObject", "Delete Item"));
}

deleteMediaCommand::~deleteMediaCommand() = default;

void deleteMediaCommand::redo()
{
    TrackLine *line = findLine("redo of a deletion");
    if (!line)
        return;
    // The rank is read before removal, since it cannot be measured once the item is gone. When the
    // item is not found, the stored rank is kept.
    if (VESDKManager::CItemBaseInterface *item = findItem(line, "redo of a deletion")) {
        // Undo puts the item back where it stood among the items of its start.
        rankAmongEqualStarts = line->rankAmongEqualStarts(item);
        line->removeItem(item);
    } else {
        qDebug("error....");
    }
    // Both notifications are sent even when nothing was removed.
    subtitlesChanged();
    previewChanged();
}

void deleteMediaCommand::undo()
{
    TrackLine *line = findLine("undo of a deletion");
    if (!line)
        return;
    VESDKManager::CItemBaseInterface *item = line->restoreItem4Json(itemJson, rankAmongEqualStarts);
    if (!item) {
        qWarning("undo of a deletion: the engine refused the item's text");
        return;
    }
    const int newId = int(item->id);
    // Restoring makes a new engine item with a new id, so the old id is handed to rewriteItemId
    // along with the new one.
    if (itemId != -1)
        rewriteItemId(itemId, newId);
    itemId = newId;
    subtitlesChanged();
    previewChanged();
}
