#include "app/project/deleteMediaCommand.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "timeline/CTrackItem.h"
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
    if (CTrackItem *widget = findItem(line, "redo of a deletion")) {
        VESDKManager::CItemBaseInterface *item = widget->sdkItem;
        line->removeTrackItem(widget);
        widget->sdkItem = nullptr;
        line->SDKTracklist->DeleteItem(item, true);
    } else {
        qDebug("error....");
    }
    subtitlesChanged();
    previewChanged();
}

void deleteMediaCommand::undo()
{
    TrackLine *line = findLine("undo of a deletion");
    if (!line || !line->SDKTracklist)
        return;
    VESDKManager::CItemBaseInterface *item =
        line->SDKTracklist->AddItem(itemJson.toUtf8().toStdString());
    if (!item) {
        qWarning("undo of a deletion: the engine refused the item's text");
        return;
    }
    CTrackItem *widget = line->createTrackItem(item);
    if (!widget) {
        // An item the line cannot show is not left behind in the engine.
        qWarning("undo of a deletion: no widget for the item's kind");
        line->SDKTracklist->DeleteItem(item, true);
        return;
    }
    line->addTrackItem(widget);
    const int newId = int(item->id);
    if (itemId != -1)
        rewriteItemId(itemId, newId);
    itemId = newId;
    subtitlesChanged();
    previewChanged();
}
