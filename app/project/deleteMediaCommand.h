#pragma once

#include "app/project/MyUndoCommand.h"

// Deletes an item from its line; undo makes it again from its item text.
class deleteMediaCommand : public MyUndoCommand
{
public:
    deleteMediaCommand(const QString &record, TimeLineWidget *timeline, QUndoStack *stack,
                       QUndoCommand *parent = nullptr);
    ~deleteMediaCommand() override;

    void undo() override;
    void redo() override;

    // The item's text as the engine wrote it before the deletion.
    QString itemJson;
    // How many items of the same start stood before it (-1: after them all).
    int rankAmongEqualStarts = -1;
};
