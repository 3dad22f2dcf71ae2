/*
 * Builds an add-subtitle undo command from a JSON record and, through TrackLine, adds the subtitle
 * item to the line named by lineId or removes it again.
 */
#include "app/project/addSubTitle2TLCommand.h"

#include "engine/CItemBaseInterface.h"
#include "timeline/JsonRecord.h"
#include "timeline/TrackLine.h"

#include <QCoreApplication>

addSubTitle2TLCommand::addSubTitle2TLCommand(const QString &record, TimeLineWidget *timeline,
                                             QUndoStack *stack, QUndoCommand *parent)
    : MyUndoCommand(timeline, stack, parent)
{
    kind = AddedSubtitle;
    text = GetJsonStringValue(record, "DefaultText");
    lineId = int(GetJsonNumberValue(record, "TrackLine"));
    start = GetJsonNumberValue(record, "TimeLineStartPos");
    // Absent keys read as 0, so a record without Duration gives an end equal to its start.
    end = start + GetJsonNumberValue(record, "Duration");
    setText(QCoreApplication::translate("QObject", "Add Subtitle"));
}

addSubTitle2TLCommand::~addSubTitle2TLCommand() = default;

void addSubTitle2TLCommand::redo()
{
    TrackLine *line = findLine("redo of an added subtitle");
    if (!line)
        return;
    // A record without a length (or a negative one) still gives a subtitle
    // that can be seen and grabbed.
    if (end <= start)
        end = start + kDefaultLength;
    VESDKManager::CItemBaseInterface *item = line->addSubtitle(text, start, end);
    if (!item) {
        qWarning("redo of an added subtitle: the engine made no item");
        return;
    }
    const int newId = int(item->id);
    // Each redo makes a new engine item. When an earlier redo gave an id, rewriteItemId receives
    // the old and the new id before itemId is replaced.
    if (itemId != -1)
        rewriteItemId(itemId, newId);
    itemId = newId;
    subtitlesChanged();
}

void addSubTitle2TLCommand::undo()
{
    TrackLine *line = findLine("undo of an added subtitle");
    VESDKManager::CItemBaseInterface *item = findItem(line, "undo of an added subtitle");
    if (!item)
        return;
    line->removeItem(item);
    subtitlesChanged();
}
