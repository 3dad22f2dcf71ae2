#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "app/services/MainWindowServices.h"

class QUndoStack;
class TopWidget;
class ToolsMainWidget;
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

    void createWidgets();
    void resetLayout();
    void loadSkin();
    void retranslateUi();
    void cleanTempFiles();
    // Shows a page of the tools area (0..3 tool pages, 9999 the toolkit page).
    void showToolsPage(int page);

    TopWidget *topWidget() const { return m_topWidget; }
    QWidget *timelineArea() const { return m_timelineArea; }
    // The tools area; null until the tools mode is first entered.
    ToolsMainWidget *toolsWidget() const { return m_toolsWidget; }

    // The services the panels reach through MainWindowServices.
    QWidget *mainWindow() override { return this; }
    bool isMaximizedWindow() const override { return m_maximized; }
    QUndoStack *undoStack() override { return m_undoStack; }
    void pushUndoCommand(const QString &record) override;
    void refreshCurrentItem() override;
    PlayWidget *player() override { return nullptr; }
    TimeLineWidget *timeline() override { return nullptr; }
    TimeLineToolsBarWidget *timelineToolBar() override { return nullptr; }
    AttrabuteWidget *sidePanel() override { return nullptr; }
    ProjectConfig *project() override { return nullptr; }
    QString projectFolder() const override { return QString(); }
    MediaOperations *mediaOperations() override { return nullptr; }

public slots:
    void reLoadandLayout_slots();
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

private:
    void registerMainWindow();
    QWidget *topLevel();
    void setProductPageAddress();

    QWidget *m_parent = nullptr;
    QWidget *m_container = nullptr;
    TopWidget *m_topWidget = nullptr;
    ToolsMainWidget *m_toolsWidget = nullptr;
    QWidget *m_timelineArea = nullptr;
    QUndoStack *m_undoStack = nullptr;
    bool m_maximized = false;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
};
