#pragma once

#include <QString>

class AttrabuteWidget;
class MediaOperations;
class PlayWidget;
class ProjectConfig;
class QUndoStack;
class QWidget;
class TimeLineToolsBarWidget;
class TimeLineWidget;

// Parent of the dialogs that menus, timers and panels open: the main window's
// parent when it has one, else the main window; null before it exists.
extern QWidget *g_DialogParent;

// What the panels, jobs and dialogs need of the main window. The main window
// implements it and registers itself at construction; every other folder
// includes only this header (and the panel headers its own layer may use),
// so the layers below the main window never depend on it.
class MainWindowServices
{
public:
    // The registered main window, null before it exists (and in tests that
    // register none).
    static MainWindowServices *instance();

    virtual ~MainWindowServices();

    // The window itself: busy overlays that cover it take it as parent.
    virtual QWidget *mainWindow() = 0;
    virtual bool isMaximizedWindow() const = 0;

    virtual QUndoStack *undoStack() = 0;
    // Turns a JSON edit record into an undo command and pushes it; records of
    // a type without a command are dropped.
    virtual void pushUndoCommand(const QString &record) = 0;
    // Re-sends the current timeline selection to the tool bar, the side panel
    // and the player.
    virtual void refreshCurrentItem() = 0;

    // The editor's panels and objects; null while they do not exist.
    virtual PlayWidget *player() = 0;
    virtual TimeLineWidget *timeline() = 0;
    virtual TimeLineToolsBarWidget *timelineToolBar() = 0;
    virtual AttrabuteWidget *sidePanel() = 0;
    virtual ProjectConfig *project() = 0;
    // The open project's folder ("" when none is open), for the files that
    // panels below the project model read from it.
    virtual QString projectFolder() const = 0;
    // A number of the open project's own, new each time the window opens or
    // makes a project, whatever that project's identity: a copy saved under
    // another name or copied by hand keeps its identity. Work begun for one
    // project checks it before it changes the project.
    virtual quint64 projectGeneration() const = 0;
    virtual MediaOperations *mediaOperations() = 0;

protected:
    // Registers `services` as the main window and `dialogParent` as the
    // parent of dialogs; null clears both.
    static void setInstance(MainWindowServices *services, QWidget *dialogParent);
};
