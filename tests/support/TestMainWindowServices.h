#pragma once

#include "app/services/MainWindowServices.h"

#include <QStringList>
#include <QUndoStack>
#include <QWidget>

#include <functional>

// A main window for the tests of the panels below it: a plain widget and an
// undo stack of its own; everything else is what the test puts in. Registers
// itself while it lives.
class TestMainWindowServices : public MainWindowServices
{
public:
    TestMainWindowServices();
    ~TestMainWindowServices() override;

    QWidget *mainWindow() override { return &window; }
    bool isMaximizedWindow() const override { return maximized; }
    QUndoStack *undoStack() override { return &stack; }
    // Kept in `pushedRecords`, then handed to `onPush` when the test set it.
    void pushUndoCommand(const QString &record) override;
    void refreshCurrentItem() override { ++refreshCount; }
    PlayWidget *player() override { return playWidget; }
    TimeLineWidget *timeline() override { return timeLineWidget; }
    TimeLineToolsBarWidget *timelineToolBar() override { return toolBar; }
    AttrabuteWidget *sidePanel() override { return attributePanel; }
    ProjectConfig *project() override { return projectConfig; }
    QString projectFolder() const override { return folder; }
    quint64 projectGeneration() const override { return generation; }
    MediaOperations *mediaOperations() override { return media; }

    QWidget window;
    QUndoStack stack;
    bool maximized = false;
    QStringList pushedRecords;
    std::function<void(const QString &)> onPush;
    int refreshCount = 0;
    PlayWidget *playWidget = nullptr;
    TimeLineWidget *timeLineWidget = nullptr;
    TimeLineToolsBarWidget *toolBar = nullptr;
    AttrabuteWidget *attributePanel = nullptr;
    ProjectConfig *projectConfig = nullptr;
    QString folder;
    quint64 generation = 0;
    MediaOperations *media = nullptr;
};
