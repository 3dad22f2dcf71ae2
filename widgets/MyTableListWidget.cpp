/*
 * Shows a long list of opaque entries through a small pool of row widgets. The entries live in
 * m_privateDatas, the rows in m_itemWidgets in top-to-bottom order, and each row is bound to one
 * entry by index. A content widget inside the viewport is moved up by the scroll offset, and each
 * row sits at its index times the pitch inside it. placePool binds the whole pool for a given
 * offset, while updateMoveLayout handles short scrolls by moving rows from one end of the pool to
 * the other. Both report the rows they rebound, and notify refreshes those rows once m_inPass is
 * cleared.
 */
#include "widgets/MyTableListWidget.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"

#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace {
// A row leaves the top for the bottom only once it lies more than this many
// pitches above the viewport, so short scrolls back up rebind nothing.
constexpr int kRowsKeptAbove = 3;
// Wheel deltas of at least this size are divided by kWheelDivisor.
constexpr int kWheelThreshold = 17;
constexpr int kWheelDivisor = 5;
} // namespace

// The scroll bar sits inside the viewport over the content. Its release and value signals both
// lead to updateMoveLayout.
MyTableListWidget::MyTableListWidget(QWidget *parent) : QWidget(parent)
{
    qRegisterMetaType<MyTableItemWidget *>("MyTableItemWidget*");
    m_scrollBarWidth = MyQtCustom::UiScale::scaled(10);

    m_viewport = new QWidget(this);
    m_contentWidget = new QWidget(m_viewport);
    m_contentWidget->setAutoFillBackground(false);

    scrollBar = new QScrollBar(Qt::Vertical, m_viewport);
    scrollBar->setPageStep(1);
    scrollBar->setRange(0, 1);
    scrollBar->setValue(0);
    scrollBar->hide();

    connect(scrollBar, SIGNAL(sliderReleased()), this, SLOT(scrollBar_verticalReleased()));
    connect(scrollBar, SIGNAL(actionTriggered(int)), this, SLOT(scrollBar_actionTriggered(int)));
    connect(scrollBar, SIGNAL(valueChanged(int)), this, SLOT(scrollBar_valueChange(int)));
}

// A new row joins the bottom of the pool unbound and gets an entry at the next layout pass. Its
// parent is not set here.
void MyTableListWidget::addMyTableItemWidget(MyTableItemWidget *row)
{
    if (!row)
        return;
    unbind(row);
    m_itemWidgets.append(row);
}

// The bar's style is reapplied only if it was already styled, so the deferred style sheet stays
// deferred. The content is reset to viewport size only when the pool is empty.
void MyTableListWidget::setBackgroundColor(const QColor &color)
{
    QPalette palette = m_contentWidget->palette();
    palette.setBrush(QPalette::All, QPalette::Window, color);
    m_contentWidget->setPalette(palette);
    m_contentWidget->setAutoFillBackground(true);
    if (!scrollBar->styleSheet().isEmpty())
        applyScrollBarLook();
    if (m_itemWidgets.isEmpty()) {
        m_contentWidget->setGeometry(0, 0, width(), viewportHeight());
        scrollBar->hide();
    }
}

// One pixel is kept above and below the viewport; a very small widget gives 0.
int MyTableListWidget::viewportHeight() const
{
    return qMax(0, height() - 2);
}

// At least 1, so divisions by the pitch never divide by zero when the row height is zero or
// negative.
int MyTableListWidget::pitch() const
{
    return qMax(1, m_itemHeight);
}

// Example: 10 entries at pitch 30 in a 100 px viewport give 300 − 100 = 200; fewer entries than
// fit give 0.
int MyTableListWidget::maximumOffset() const
{
    return qMax(0, m_privateDatas.size() * pitch() - viewportHeight());
}

// The content is moved up by the offset, so the offset is its y with the sign flipped.
int MyTableListWidget::scrollOffset() const
{
    return -m_contentWidget->y();
}

// The bar covers the viewport's right edge instead of narrowing it.
void MyTableListWidget::placeFrame()
{
    const int viewportWidth = qMax(0, width() - 1);
    m_viewport->setGeometry(0, 1, viewportWidth, viewportHeight());
    scrollBar->setGeometry(viewportWidth - m_scrollBarWidth, 0, m_scrollBarWidth, viewportHeight());
}

void MyTableListWidget::Layout()
{
    placeFrame();
}

// Refreshes only unbound rows, with the current count, so they redraw as unbound; bound rows are
// left to the layout passes.
void MyTableListWidget::FlushText()
{
    QList<MyTableItemWidget *> rows;
    for (MyTableItemWidget *row : qAsConst(m_itemWidgets)) {
        if (!row->m_privateData)
            rows.append(row);
    }
    const int count = m_privateDatas.size();
    for (MyTableItemWidget *row : qAsConst(rows)) {
        row->m_dataCount = count;
        row->updateStatus();
        emit loadDataSingal(row);
    }
}

// The index must be within m_privateDatas, as at() requires.
void MyTableListWidget::bind(MyTableItemWidget *row, int index)
{
    row->m_index = index;
    row->m_privateData = m_privateDatas.at(index);
}

void MyTableListWidget::unbind(MyTableItemWidget *row)
{
    row->m_index = -1;
    row->m_privateData = nullptr;
}

// Rows are held by QPointer because updateStatus and the loadDataSingal handlers may change or
// delete rows. For the same reason, the count is read fresh for each row.
void MyTableListWidget::notify(const QList<MyTableItemWidget *> &rows)
{
    QList<QPointer<MyTableItemWidget>> guarded;
    for (MyTableItemWidget *row : rows)
        guarded.append(row);
    for (const QPointer<MyTableItemWidget> &row : qAsConst(guarded)) {
        // A row refreshed earlier may have changed the list; rows it unbound
        // or deleted are skipped, rows it rebound were refreshed by that pass.
        if (!row || !row->m_privateData)
            continue;
        row->m_dataCount = m_privateDatas.size();
        row->updateStatus();
        // Checked again, since updateStatus itself may have deleted the row.
        if (row)
            emit loadDataSingal(row);
    }
}

// Signals are blocked, so setting the value does not feed back into scrollBar_valueChange and
// start another move. The single step is the pitch capped at 120 / 5 = 24, the same as one divided
// wheel notch.
void MyTableListWidget::syncScrollBar(int contentHeight, int offset)
{
    const QSignalBlocker blocker(scrollBar);
    const int viewport = viewportHeight();
    scrollBar->setRange(0, qMax(0, contentHeight - viewport));
    scrollBar->setPageStep(qMax(1, viewport));
    scrollBar->setSingleStep(qMax(1, qMin(pitch(), 120 / kWheelDivisor)));
    scrollBar->setValue(offset);
    // The bar shows only when the entries are taller than the viewport, that is, when
    // maximumOffset is positive.
    const bool needed = m_privateDatas.size() * pitch() > viewport;
    // The bar's style sheet is the longest of the list: it is parsed the
    // first time the bar shows, not for every list that never needs one.
    if (needed && scrollBar->styleSheet().isEmpty())
        applyScrollBarLook();
    scrollBar->setVisible(needed);
    scrollBar->raise();
}

void MyTableListWidget::applyScrollBarLook()
{
    scrollBar->setStyleSheet(
        SkinHelper_QSetting::GetInstance()->GetQScrollBarQSS("vertical", 10, "QScrollBar"));
}

// Clamps the offset, moves the content, then keeps or recomputes the pool's first index and binds
// each row to first + k. Rows past the end are unbound and hidden. Only rows whose index or entry
// changed are returned.
QList<MyTableItemWidget *> MyTableListWidget::placePool(int offset)
{
    const int count = m_privateDatas.size();
    const int h = pitch();
    const int viewport = viewportHeight();
    const int poolSize = m_itemWidgets.size();
    const int contentHeight = qMax(count * h, viewport);
    offset = qBound(0, offset, maximumOffset());

    m_contentWidget->setGeometry(0, -offset, width(), contentHeight);
    syncScrollBar(contentHeight, offset);

    QList<MyTableItemWidget *> rebound;
    if (poolSize == 0)
        return rebound;

    // Keep the pool where it is when it still covers the view, so that
    // adding, removing or reordering rebinds only the rows that change.
    const int lastFirst = qMax(0, count - poolSize);
    int first = m_itemWidgets.first()->m_index;
    // Example: pitch 30, viewport 120, pool 6, 20 entries, offset 90, current first 1. Then 30 ≤
    // 90, 30 ≥ 0, and (1 + 6) × 30 = 210 ≥ min(600, 210), so the pool is kept.
    const bool keep = first >= 0 && first < count && first * h <= offset &&
                      (first * h >= offset - kRowsKeptAbove * h || first == lastFirst) &&
                      (first + poolSize) * h >= qMin(count * h, offset + viewport);
    // Otherwise the pool starts at the row under the offset, lowered so no row is left past the
    // end while earlier entries go unshown. Example: 20 entries, pool 6, offset 480 at pitch 30:
    // 16 is lowered to 14.
    if (!keep)
        first = qMax(0, qMin(offset / h, lastFirst));

    for (int k = 0; k < poolSize; ++k) {
        MyTableItemWidget *row = m_itemWidgets.at(k);
        const int index = first + k;
        if (index < count) {
            row->move(row->x(), index * h);
            if (row->m_index != index || row->m_privateData != m_privateDatas.at(index)) {
                bind(row, index);
                rebound.append(row);
            }
            row->show();
        } else {
            unbind(row);
            row->hide();
        }
    }
    return rebound;
}

// m_inPass covers only the placement, so scroll signals raised by it are dropped. Rows are
// notified after it is cleared, so their handlers can scroll again.
void MyTableListWidget::updateLayout(int unused)
{
    Q_UNUSED(unused);
    placeFrame();
    m_inPass = true;
    const QList<MyTableItemWidget *> rebound = placePool(scrollOffset());
    m_inPass = false;
    notify(rebound);
}

void MyTableListWidget::flushTableItems()
{
    updateLayout(0);
}

// The same pass, but at the offset of a given entry, clamped like any offset; a negative index
// goes to the top.
void MyTableListWidget::updateGotoLayout(int index)
{
    placeFrame();
    m_inPass = true;
    const QList<MyTableItemWidget *> rebound = placePool(qMax(0, index) * pitch());
    m_inPass = false;
    notify(rebound);
}

void MyTableListWidget::addPrivateData(void *entry)
{
    m_privateDatas.append(entry);
    updateLayout(0);
}

// Prepending shifts every index by one, and the view goes to the top, where the new entry is.
void MyTableListWidget::prependPrivateData(void *entry)
{
    m_privateDatas.prepend(entry);
    updateGotoLayout(0);
}

// Only the first occurrence of the pointer is removed. Rows showing that entry are unbound first,
// so the pass rebinds and refreshes them.
void MyTableListWidget::deletePrivateData(void *entry)
{
    const int index = m_privateDatas.indexOf(entry);
    if (index < 0)
        return;
    m_privateDatas.removeAt(index);
    for (MyTableItemWidget *row : qAsConst(m_itemWidgets)) {
        if (row->m_privateData == entry)
            unbind(row);
    }
    updateLayout(0);
}

// A first or missing entry leaves the order as it is but still runs a pass. The pass refreshes
// only rows whose entry changed.
void MyTableListWidget::moveupPrivateData(void *entry)
{
    const int index = m_privateDatas.indexOf(entry);
    if (index > 0)
        m_privateDatas.swapItemsAt(index - 1, index);
    updateLayout(0);
}

void MyTableListWidget::movedownPrivateData(void *entry)
{
    const int index = m_privateDatas.indexOf(entry);
    if (index >= 0 && index + 1 < m_privateDatas.size())
        m_privateDatas.swapItemsAt(index, index + 1);
    updateLayout(0);
}

// Resets without a pass and emits no loadDataSingal. The content and the bar go back to the top
// with the bar's signals blocked, and every row loses its highlight.
void MyTableListWidget::clear()
{
    m_privateDatas.clear();
    for (MyTableItemWidget *row : qAsConst(m_itemWidgets)) {
        row->hide();
        unbind(row);
    }
    m_contentWidget->setGeometry(0, 0, width(), viewportHeight());
    {
        const QSignalBlocker blocker(scrollBar);
        scrollBar->setValue(0);
    }
    scrollBar->hide();
    const QList<MyTableItemWidget *> rows = m_itemWidgets;
    for (MyTableItemWidget *row : rows)
        row->setHighlighted(false);
}

// Scrolls by dy pixels; a positive dy moves the content down, toward the first entries. A move
// shorter than the pool recycles one row per round. Scrolling down sends the top row to the bottom
// once it lies more than kRowsKeptAbove pitches above the view. Scrolling up brings the bottom row
// to the top while the top row lies fewer pitches above than that.
void MyTableListWidget::updateMoveLayout(int dy, bool notifyRows)
{
    // A scroll that arrives while a pass is placing rows is dropped.
    if (m_inPass)
        return;
    const int count = m_privateDatas.size();
    const int h = pitch();
    const int viewport = viewportHeight();
    const int contentHeight = count * h;
    if (contentHeight <= viewport)
        return;

    m_inPass = true;
    // Example: viewport 120, 20 entries at pitch 30, y −400, dy −100: y = max(−480, min(−500, 0))
    // = −480, so the offset is 480.
    const int y = qMax(viewport - contentHeight, qMin(m_contentWidget->y() + dy, 0));
    const int offset = -y;
    QList<MyTableItemWidget *> rebound;
    const int poolSize = m_itemWidgets.size();

    // When |dy| / h + 1 rounds exceed the pool, recycling could not keep up, so the whole pool is
    // bound afresh.
    if (qAbs(dy) / h + 1 > poolSize) {
        // A jump past the whole pool: bind it afresh at the new place.
        rebound = placePool(offset);
    } else {
        m_contentWidget->setGeometry(0, y, width(), contentHeight);
        syncScrollBar(contentHeight, offset);
        const int rounds = qAbs(dy) / h + 1;
        for (int round = 0; round < rounds && dy != 0 && poolSize > 0; ++round) {
            MyTableItemWidget *top = m_itemWidgets.first();
            MyTableItemWidget *bottom = m_itemWidgets.last();
            const int gap = offset - top->y();
            MyTableItemWidget *moved = nullptr;
            if (dy < 0) {
                if (top->m_index + poolSize >= count || gap <= kRowsKeptAbove * h)
                    break;
                moved = m_itemWidgets.takeFirst();
                m_itemWidgets.append(moved);
                moved->move(moved->x(), moved->y() + poolSize * h);
                // The row moves one pool-height lower, keeping its place in the cycle; its index
                // is capped at the last entry.
                bind(moved, qMin(moved->m_index + poolSize, count - 1));
            } else {
                if (top->m_index <= 0 || (bottom->m_index != -1 && bottom->m_index < poolSize) ||
                    gap >= kRowsKeptAbove * h)
                    break;
                moved = m_itemWidgets.takeLast();
                m_itemWidgets.prepend(moved);
                // The row takes the slot just above the old top row.
                moved->move(moved->x(), top->y() - h);
                bind(moved, top->m_index < 2 ? 0 : top->m_index - 1);
            }
            moved->show();
            rebound.append(moved);
        }
    }
    m_inPass = false;
    if (notifyRows)
        notify(rebound);
}

// Searches the pool only; an entry not bound to any row gives null.
MyTableItemWidget *MyTableListWidget::searchMyTableItemWidget(void *entry)
{
    for (MyTableItemWidget *row : qAsConst(m_itemWidgets)) {
        if (row->m_privateData == entry)
            return row;
    }
    return nullptr;
}

// Refreshes one row with the current count, whether or not it is bound.
void MyTableListWidget::uddateDataShow(MyTableItemWidget *row)
{
    if (!row)
        return;
    row->m_dataCount = m_privateDatas.size();
    row->updateStatus();
    emit loadDataSingal(row);
}

void MyTableListWidget::flushTableItemsToUIShow()
{
    const QList<MyTableItemWidget *> rows = m_itemWidgets;
    for (MyTableItemWidget *row : rows)
        uddateDataShow(row);
}

void MyTableListWidget::scrollBar_verticalReleased()
{
    // The rows follow the slider while it moves; the release only makes
    // sure the content sits exactly where the slider ended.
    if (!scrollBar->isVisible())
        return;
    const int target = scrollBar->value();
    if (target != scrollOffset())
        updateMoveLayout(scrollOffset() - target, true);
}

void MyTableListWidget::scrollBar_actionTriggered(int action)
{
    // Arrows, groove clicks and slider moves all end in valueChanged.
    Q_UNUSED(action);
}

// Slider drags, arrows and groove clicks arrive here. Example: offset 90 and value 150 give a move
// of −60. A value equal to the offset does nothing.
void MyTableListWidget::scrollBar_valueChange(int value)
{
    if (value != scrollOffset())
        updateMoveLayout(scrollOffset() - value, true);
}

// Takes the vertical delta, or the horizontal one when the vertical is zero. Deltas of 17 or more
// are divided by 5, so a standard 120 notch scrolls 24 pixels while small deltas pass unchanged.
void MyTableListWidget::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (qAbs(delta) >= kWheelThreshold)
        delta /= kWheelDivisor;
    updateMoveLayout(delta, true);
    event->accept();
}
