#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class ToolKitListWidget;

// The toolkit page of the tools area: the card list and a context menu whose
// "Flush" fetches the maker's list again.
class ToolKitManagerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ToolKitManagerWidget(QWidget *parent = nullptr);

    void layoutWidgets();
    void updateStyleSheet();
    void retranslateUi();
    // Run by the tools area every time it shows the page.
    void reloadList();

    ToolKitListWidget *listWidget() const { return m_list; }
    QMenu *contextMenu() const { return m_menu; }
    QAction *flushAction() const { return m_flushAction; }

public slots:
    void flushlistAction_slots();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QWidget *m_line = nullptr;
    ToolKitListWidget *m_list = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_flushAction = nullptr;
    QString m_language;
};
