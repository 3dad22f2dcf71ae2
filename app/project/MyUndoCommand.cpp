/*
 * Picks the undo command for each timeline edit record and holds what its subclasses share:
 * finding the line and item by id on each run, logging whichever is gone, renumbering an item
 * across the stack, and telling the subtitle converter and renderer to refresh.
 */
#include "app/project/MyUndoCommand.h"

#include "app/project/ChangeAtrrabuteCommand.h"
#include "app/project/addSubTitle2TLCommand.h"
#include "app/project/deleteMediaCommand.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CRenderInterface.h"
#include "timeline/JsonRecord.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"

#include <QDebug>
#include <QUndoStack>

MyUndoCommand::MyUndoCommand(TimeLineWidget *timeline, QUndoStack *stack, QUndoCommand *parent)
    : QUndoCommand(parent), m_timeline(timeline), m_stack(stack)
{}

MyUndoCommand::~MyUndoCommand() = default;

MyUndoCommand *MyUndoCommand::create(const QString &record, TimeLineWidget *timeline,
                                     QUndoStack *stack)
{
    // An unknown type, like a change that moves nothing, yields null, so the caller must check
    // before pushing.
    const QString type = GetJsonItemType(record);
    if (type == "input_media_subtitle")
        return new addSubTitle2TLCommand(record, timeline, stack);
    if (type == "Delete_Item")
        return new deleteMediaCommand(record, timeline, stack);
    if (type == "Change_attribute") {
        // A press on an item's edge without a move changes nothing and must
        // not take one of the stack's places.
        if (GetJsonStringValue(record, "SDKInfo") == GetJsonStringValue(record, "NewSDKInfo"))
            return nullptr;
        return new ChangeAtrrabuteCommand(record, timeline, stack);
    }
    return nullptr;
}

void MyUndoCommand::undo() {}

void MyUndoCommand::redo() {}

TrackLine *MyUndoCommand::findLine(const char *what) const
{
    // m_timeline is a QPointer, so a timeline deleted since the command was made reads as null and
    // the lookup yields null.
    TrackLine *line = m_timeline ? m_timeline->GetTrackLine4ID(lineId) : nullptr;
    if (!line)
        qWarning("%s: no track line %d", what, lineId);
    return line;
}

VESDKManager::CItemBaseInterface *MyUndoCommand::findItem(TrackLine *line, const char *what) const
{
    // A null line passes through as a null item, and both lookups log, so one miss leaves two
    // warnings.
    VESDKManager::CItemBaseInterface *item = line ? line->findItem4ID(itemId) : nullptr;
    if (!item)
        qWarning("%s: no item %d on track line %d", what, itemId, lineId);
    return item;
}

void MyUndoCommand::rewriteItemId(int oldId, int newId)
{
    if (!m_stack)
        return;
    // Every command on the stack is checked, done or undone; others than MyUndoCommand fail the
    // cast and are skipped. Example: item 7 re-created as 12 turns each itemId 7 into 12.
    for (int i = 0; i < m_stack->count(); ++i) {
        auto *command =
            dynamic_cast<MyUndoCommand *>(const_cast<QUndoCommand *>(m_stack->command(i)));
        if (command && command->itemId == oldId)
            command->itemId = newId;
    }
}

void MyUndoCommand::subtitlesChanged()
{
    VESDKManager::CLibassConvert_Interface::GetInstance()->SetParamChange();
}

void MyUndoCommand::previewChanged()
{
    VESDKManager::CRenderInterface::getInstance()->froceUpdateRender();
}
