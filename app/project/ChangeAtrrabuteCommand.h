#pragma once

#include "app/project/MyUndoCommand.h"

// An item's trim or move on its own line: its item text before and after.
// Undo and redo set the item's times from those texts and nothing else.
class ChangeAtrrabuteCommand : public MyUndoCommand
{
public:
    ChangeAtrrabuteCommand(const QString &record, TimeLineWidget *timeline, QUndoStack *stack,
                           QUndoCommand *parent = nullptr);
    ~ChangeAtrrabuteCommand() override;

    void undo() override;
    void redo() override;

    QString oldJson;
    QString newJson;
    // Places among the items of equal start before and after the edit.
    int oldRank = -1;
    int newRank = -1;

private:
    void apply(const QString &json, int rank, const char *what);
};
