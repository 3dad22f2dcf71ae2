#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "app/services/MainWindowServices.h"

class CTrackItem;
class FirstShowWidget;
class MediaObject;
class QUndoStack;
class TopWidget;
class ToolsMainWidget;
class TrackLine;
class MainWidget;

extern MainWidget *g_MainWidget;

// Where a drop on the main window goes while the tools area shows: media and
// subtitle files in two lists, in the drop's order. Audio-only files stay out.
struct ToolsDrop
{
    QStringList videoFiles;
    QStringList subtitleFiles;
};
ToolsDrop sortToolsDrop(const QList<QUrl> &urls);

// What a drop on the project mode imports, one file at a time in the drop's
// order: subtitle files (".srt", ".vtt" in any case) and media files (video
// or audio). Anything else is left out.
struct ProjectDropFile
{
    QString path;
    bool subtitle = false;
};
QList<ProjectDropFile> sortProjectDrop(const QList<QUrl> &urls);

// The one main window: title bar, the tools area of the tools mode and the
// editor panels of the project mode, the undo stack, and the hub through
// which the rest of the program reaches them.
class MainWidget : public QWidget, public MainWindowServices
{
    Q_OBJECT

public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    static MainWidget *getInstance();

    void resetNormalGeometry();
    void showMaximizedWindow();
    void showMinimizedWindow();
    bool closeWindow();
    // Closes the program as closing the window does, but asks nothing (there
    // may be nobody to answer): running jobs stop and their work files go,
    // the project is saved, every event loop ends.
    void closeOnSignal(int signalNumber);

    void createWidgets();
    void resetLayout();
    void loadSkin();
    void retranslateUi();
    void cleanTempFiles();
    // Shows a page of the tools area (0..3 tool pages, 9999 the toolkit page).
    void showToolsPage(int page);

    TopWidget *topWidget() const { return m_topWidget; }
    QWidget *timelineArea() { return editor()->m_timelineArea; }
    // The tools area; null until the tools mode is first entered.
    ToolsMainWidget *toolsWidget() const { return m_toolsWidget; }
    // The start page; null once a mode has been entered.
    FirstShowWidget *startPage() const { return m_firstShowWidget; }
    // True once a project has been created or opened.
    bool isProjectMode() const { return m_mode == Mode::Project; }

    // The services the panels reach through MainWindowServices.
    QWidget *mainWindow() override { return this; }
    bool isMaximizedWindow() const override { return m_maximized; }
    QUndoStack *undoStack() override { return m_undoStack; }
    void pushUndoCommand(const QString &record) override;
    void refreshCurrentItem() override;
    // The editor's panels, made after the window's first paint or on first
    // use, whichever comes first.
    PlayWidget *player() override { return editor()->m_player; }
    TimeLineWidget *timeline() override { return editor()->m_timeline; }
    TimeLineToolsBarWidget *timelineToolBar() override { return editor()->m_toolBar; }
    AttrabuteWidget *sidePanel() override { return editor()->m_sidePanel; }
    ProjectConfig *project() override { return m_project; }
    QString projectFolder() const override;
    quint64 projectGeneration() const override { return m_projectGeneration; }
    MediaOperations *mediaOperations() override;

signals:
    // The window has been painted for the first time (the start page is on
    // the screen); emitted once, after the paint.
    void firstPainted();

public slots:
    void reLoadandLayout_slots();
    void currentSelectItem_slots(CTrackItem *item, TrackLine *trackline);
    void openproject_slots(QString filename);
    void firstCheckUpdate_slots();
    void test_slots();
    void parserOCRJsonData(QString &jsonstr, QList<QString> &textlist, QList<QRect> &rectlist);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Mode { StartPage, Tools, Project };

    void registerMainWindow();
    void disposeStartPage();
    void enterProjectMode();
    // Names the media files the opened project misses; its items stay.
    void tellMissingMedia();
    // Imports the files of a drop, one after the other.
    void importDroppedFiles(const QList<ProjectDropFile> &files);
    // The editor's widgets: player, side panel, tool bar, timeline and its
    // area; empty until they are made.
    QList<QWidget *> editorWidgets() const;
    // Makes the editor's widgets (hidden in the tools mode) the first time;
    // returns this window.
    MainWidget *editor();
    void layoutEditor();
    void loadEditorSkin();
    void retranslateEditor();
    // Saves the project before the window closes; false when the user keeps
    // the window open after a failed save.
    bool saveBeforeClose();
    QWidget *topLevel();
    void setProductPageAddress();

    QWidget *m_parent = nullptr;
    QWidget *m_container = nullptr;
    TopWidget *m_topWidget = nullptr;
    PlayWidget *m_player = nullptr;
    AttrabuteWidget *m_sidePanel = nullptr;
    FirstShowWidget *m_firstShowWidget = nullptr;
    ToolsMainWidget *m_toolsWidget = nullptr;
    QWidget *m_timelineArea = nullptr;
    TimeLineToolsBarWidget *m_toolBar = nullptr;
    TimeLineWidget *m_timeline = nullptr;
    ProjectConfig *m_project = nullptr;
    MediaObject *m_media = nullptr;
    QUndoStack *m_undoStack = nullptr;
    Mode m_mode = Mode::StartPage;
    // Counts the projects opened or made in this window.
    quint64 m_projectGeneration = 0;
    // The timeline's selection; an item or line that goes away clears itself.
    QPointer<CTrackItem> m_currentItem;
    QPointer<TrackLine> m_currentLine;
    // Set while closeWindow closes the window, whose save has already run.
    bool m_closeSaved = false;
    // Set by the window's first paint.
    bool m_painted = false;
    bool m_maximized = false;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
};
