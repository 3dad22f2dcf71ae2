#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class MyTableListWidget;
class ProjectItemWidget;
class QLabel;
struct RecentProjectItem;

namespace MyQtCustom {
class BgIconTextButton;
}

// The start page: a veil over the main window with a panel offering Easy
// Mode, New Project and Open Project, and the library of recently saved
// projects. The user's choice leaves through one signal.
class FirstShowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FirstShowWidget(QWidget *parent = nullptr);
    ~FirstShowWidget() override;

    // Draws the page's glyphs ahead, from any thread: start-up does it on a
    // worker while the window is built.
    static void prepareGlyphs();

    void Layout();
    void initUI();
    void retranslateUi();
    // Builds the pool of library rows, once.
    void createItemWidgets();
    // Appends the recent projects to the library.
    void loadRecentProjects();

    MyQtCustom::BgIconTextButton *easyButton() const { return m_easyButton; }
    MyQtCustom::BgIconTextButton *newButton() const { return m_newButton; }
    MyQtCustom::BgIconTextButton *openButton() const { return m_openButton; }
    MyTableListWidget *projectList() const { return m_list; }
    QWidget *panel() const { return m_panel; }
    QWidget *emptyView() const { return m_emptyView; }
    QLabel *titleLabel() const { return m_titleLabel; }

signals:
    // "EasyMode", "NULL" (a new project) or a description file's path.
    void openproject(QString filename);

public slots:
    void easeModeButton_slots();
    void createProjectButton_slots();
    void openProjectButton_slots();
    void relayLoadRecent_slots();
    void tableListDeleteitem(ProjectItemWidget *row);

private:
    void placeButton(MyQtCustom::BgIconTextButton *button, int x, int y, int w, int h);

    QWidget *m_veil = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_panelFace = nullptr;
    MyQtCustom::BgIconTextButton *m_easyButton = nullptr;
    MyQtCustom::BgIconTextButton *m_newButton = nullptr;
    MyQtCustom::BgIconTextButton *m_openButton = nullptr;
    QWidget *m_separator = nullptr;
    QWidget *m_libraryArea = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_listFrame = nullptr;
    MyTableListWidget *m_list = nullptr;
    bool m_rowsCreated = false;
    QWidget *m_emptyView = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    // The library's entries; the list holds pointers to them.
    std::vector<std::unique_ptr<RecentProjectItem>> m_entries;
};
