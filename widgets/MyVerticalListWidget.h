#pragma once

#include <QList>
#include <QWidget>

class QScrollBar;

namespace MyQtCustomLV {
class CBaseInfo;
class ItemBaseWidget;
class MyVerticalListWidget;

// Makes a new row for `list`, given the parent the list was built with.
using ItemWidgetFactory = ItemBaseWidget *(*)(MyVerticalListWidget *list, QWidget *parent);

// A list of records of varying heights shown through a small pool of rows:
// only the records that fall into view from the scroll position on get a
// row, and hidden rows are reused. The list owns its records: removed and
// cleared records are released, and so are the ones it holds when it dies.
class MyVerticalListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MyVerticalListWidget(QWidget *parent = nullptr);
    ~MyVerticalListWidget() override;

    // A null factory is refused; returns whether it was taken.
    bool setItemWidgetFactory(ItemWidgetFactory factory);
    void setItemMargin(int margin);
    void setTopOffset(int offset);

    void append(CBaseInfo *record);
    // Releases the record when the list holds it; any other is left alone.
    void remove(CBaseInfo *record);
    void clear();
    void updateitems();
    void refreshWidget(CBaseInfo *record);
    // A free row bound to the record, or null when no row can be made.
    ItemBaseWidget *getWidget(CBaseInfo *record);

    void pageDown();
    void pageUp();
    void scrollToTop();
    void scrollToBottom();
    void scrollToTop(CBaseInfo *record);
    void scrollToBottom(CBaseInfo *record);
    bool isscrollBottom() const;
    void setbackgroundStylesheet(const QString &styleSheet);

    QScrollBar *verticalScrollBar() const { return m_scrollBar; }
    QList<CBaseInfo *> records() const { return m_records; }
    QList<ItemBaseWidget *> rows() const { return m_rows; }
    QWidget *backgroundWidget() const { return m_background; }

public slots:
    void scrollBar_valueChange(int value);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void refreshWidgets();
    int placeRows();
    bool rowShows(CBaseInfo *record) const;
    int heightBefore(CBaseInfo *record, bool including) const;

    QWidget *m_background = nullptr;
    QWidget *m_parentWidget = nullptr;
    ItemWidgetFactory m_factory = nullptr;
    QList<CBaseInfo *> m_records;
    QList<ItemBaseWidget *> m_rows;
    QScrollBar *m_scrollBar = nullptr;
    int m_margin = 0;
    int m_topOffset = 0;
    bool m_refreshing = false;
    bool m_factoryWarned = false;
};

} // namespace MyQtCustomLV
