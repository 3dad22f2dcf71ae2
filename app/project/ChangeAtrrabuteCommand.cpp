#include "app/project/ChangeAtrrabuteCommand.h"

#include "engine/CItemBaseInterface.h"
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
    const JsonRecord fields(record);
    if (fields.hasNumber("Rank"))
        oldRank = int(GetJsonNumberValue(record, "Rank"));
    if (fields.hasNumber("NewRank"))
        newRank = int(GetJsonNumberValue(record, "NewRank"));
    setText(QCoreApplication::translate("QObject", "Change Attrabute"));
}

ChangeAtrrabuteCommand::~ChangeAtrrabuteCommand() = default;

void ChangeAtrrabuteCommand::redo()
{
    // The first redo, run by the push, applies what the edit already did.
    apply(newJson, newRank, "redo of a change");
}

void ChangeAtrrabuteCommand::undo()
{
    apply(oldJson, oldRank, "undo of a change");
}

void ChangeAtrrabuteCommand::apply(const QString &json, int rank, const char *what)
{
    TrackLine *line = findLine(what);
    VESDKManager::CItemBaseInterface *item = findItem(line, what);
    if (!item)
        return;
    // Only what a move or a trim changes goes back: the item's times. Words
    // typed and translations made since belong to later edits and stay. The
    // engine keeps its list in order of start and refreshes the preview's
    // length.
    if (!line->setItemTimes4Json(item, json, rank)) {
        qWarning("%s: the engine refused the item's text", what);
        return;
    }
    subtitlesChanged();
    previewChanged();
}
