#pragma once

#include <QPointer>
#include <QString>
#include <QUndoCommand>

class QUndoStack;
class TimeLineWidget;
class TrackLine;

namespace VESDKManager {
class CItemBaseInterface;
}

// Base of the undo commands that the timeline's edit records become. A
// command finds its line and item again by their engine ids each time it
// runs, so it outlives the widgets that were on screen when it was made. A
// command that re-creates an item gets a new engine id from the engine and
// writes it into every command on the stack that named the old one.
//
// A command that finds its line or item gone, or whose item text the engine
// refuses, changes nothing and says so in the log.
class MyUndoCommand : public QUndoCommand
{
public:
    enum Kind { AddedSubtitle = 0, DeletedItem = 1, ChangedAttributes = 3 };

    MyUndoCommand(TimeLineWidget *timeline, QUndoStack *stack, QUndoCommand *parent = nullptr);
    ~MyUndoCommand() override;

    // The command for a record, or null for a record of a type without one
    // and for a change whose new state equals its old state.
    static MyUndoCommand *create(const QString &record, TimeLineWidget *timeline,
                                 QUndoStack *stack);

    void undo() override;
    void redo() override;

    int kind = -1;
    int lineId = -1;
    int itemId = -1;

protected:
    // The line of `lineId`, or null (logged with `what`).
    TrackLine *findLine(const char *what) const;
    // The engine item of `itemId` on that line, or null (logged with `what`).
    // Commands change items through their line and need no widget.
    VESDKManager::CItemBaseInterface *findItem(TrackLine *line, const char *what) const;
    void rewriteItemId(int oldId, int newId);
    static void subtitlesChanged();
    static void previewChanged();

private:
    QPointer<TimeLineWidget> m_timeline;
    QPointer<QUndoStack> m_stack;
};
