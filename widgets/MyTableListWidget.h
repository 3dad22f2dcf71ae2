#pragma once

#include "widgets/MyTableItemWidget.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QScrollBar;
class QWheelEvent;

// The program's scrolling list of rich rows. It shows an ordered list of
// opaque entries through a small, fixed pool of row widgets of one pitch:
// scrolling moves the rows and rebinds them to other entries, so thousands
// of entries cost only as many widgets as the pool.
//
// The owner sets m_itemHeight (and optionally m_scrollBarWidth), creates
// its rows once as children of contentWidget(), hands each to
// addMyTableItemWidget and calls flushTableItems; afterwards it changes the
// entries only through the list.
//
// GUI thread only. No lock is held while a row's updateStatus or a
// loadDataSingal receiver runs: those run after each pass has finished, so a
// row may call back into the list.
class MyTableListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MyTableListWidget(QWidget *parent = nullptr);

    void addMyTableItemWidget(MyTableItemWidget *row);
    void setBackgroundColor(const QColor &color);
    // Places viewport and scroll bar after the owner resized the list.
    void Layout();
    // Refreshes the rows that are not bound.
    void FlushText();

    void addPrivateData(void *entry);
    // Inserts at the front and scrolls back to the top.
    void prependPrivateData(void *entry);
    // Removes the entry; the scroll position stays (within the new range).
    void deletePrivateData(void *entry);
    void moveupPrivateData(void *entry);
    void movedownPrivateData(void *entry);
    void clear();

    void flushTableItems();
    void updateLayout(int unused = 0);
    // Moves the content by dy pixels (negative: on toward later entries);
    // notify refreshes the rows that get rebound.
    void updateMoveLayout(int dy, bool notify);
    // Shows entry `index` at the top.
    void updateGotoLayout(int index);

    MyTableItemWidget *searchMyTableItemWidget(void *entry);
    void uddateDataShow(MyTableItemWidget *row);
    void flushTableItemsToUIShow();

    QWidget *viewport() const { return m_viewport; }
    QWidget *contentWidget() const { return m_contentWidget; }
    QScrollBar *verticalScrollBar() const { return scrollBar; }
    // How far the content is scrolled, in pixels from the top.
    int scrollOffset() const;

    // The pool, topmost row first.
    QList<MyTableItemWidget *> m_itemWidgets;
    // The row pitch in pixels; set by the owner, must be positive.
    int m_itemHeight = 0;
    int m_scrollBarWidth = 0;
    // The entries in display order; not owned.
    QList<void *> m_privateDatas;

signals:
    void loadDataSingal(MyTableItemWidget *row);

public slots:
    void scrollBar_verticalReleased();
    void scrollBar_actionTriggered(int action);
    void scrollBar_valueChange(int value);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    int viewportHeight() const;
    int pitch() const;
    int maximumOffset() const;
    void placeFrame();
    // Puts the content at `offset` and binds the pool around it; rows whose
    // entry does not change keep their binding. Returns the rebound rows.
    QList<MyTableItemWidget *> placePool(int offset);
    void syncScrollBar(int contentHeight, int offset);
    void applyScrollBarLook();
    void bind(MyTableItemWidget *row, int index);
    void unbind(MyTableItemWidget *row);
    void notify(const QList<MyTableItemWidget *> &rows);

    QWidget *m_viewport = nullptr;
    QWidget *m_contentWidget = nullptr;
    QScrollBar *scrollBar = nullptr;
    bool m_inPass = false;
};
