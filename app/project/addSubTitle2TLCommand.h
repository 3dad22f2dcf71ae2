#pragma once

#include "app/project/MyUndoCommand.h"

// Adds a subtitle item to a line: the tool bar's add button and a dropped
// subtitle payload. Undo takes the item away again.
class addSubTitle2TLCommand : public MyUndoCommand
{
public:
    // A subtitle without a length lasts this long.
    static constexpr qint64 kDefaultLength = 4000000;

    addSubTitle2TLCommand(const QString &record, TimeLineWidget *timeline, QUndoStack *stack,
                          QUndoCommand *parent = nullptr);
    ~addSubTitle2TLCommand() override;

    void undo() override;
    void redo() override;

    qint64 start = 0;
    qint64 end = 0;
    QString text;
};
