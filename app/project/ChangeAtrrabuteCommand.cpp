#include "app/project/ChangeAtrrabuteCommand.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/EngineUtils.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/TrackLine.h"

#include <QCoreApplication>

ChangeAtrrabuteCommand::ChangeAtrrabuteCommand(const QString &record, TimeLineWidget *timeline,
                                               QUndoStack *stack, QUndoCommand *parent)
    : MyUndoCommand(timeline, stack, parent)
{
    kind = ChangedAttributes;
    itemId = int(GetJsonNumberValue(record, "ItemID"));
    lineId = int(GetJsonNumberValue(record, "TimeLine"));
    oldJson = GetJsonStringValue(record, "SDKInfo");
    newJson = GetJsonStringValue(record, "NewSDKInfo");
    setText(QCoreApplication::translate("QObject", "Change Attrabute"));
}

ChangeAtrrabuteCommand::~ChangeAtrrabuteCommand() = default;

void ChangeAtrrabuteCommand::redo()
{
    // The first redo, run by the push, applies what the edit already did.
    apply(newJson, "redo of a change");
}

void ChangeAtrrabuteCommand::undo()
{
    apply(oldJson, "undo of a change");
}

void ChangeAtrrabuteCommand::apply(const QString &json, const char *what)
{
    TrackLine *line = findLine(what);
    CTrackItem *widget = findItem(line, what);
    if (!widget)
        return;
    if (!widget->sdkItem->setItem4Json(json.toUtf8().toStdString())) {
        qWarning("%s: the engine refused the item's text", what);
        return;
    }
    // The item's times may have changed: its list stays in order of start and
    // the preview learns the new length.
    line->SDKTracklist->SortListItems();
    VESDKManager::RefreshTimelineDuration();
    line->updateAllItemsPos(true);
    subtitlesChanged();
    previewChanged();
}
