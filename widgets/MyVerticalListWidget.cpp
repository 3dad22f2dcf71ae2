/*
 * Shows a list of CBaseInfo records of varying heights. Only the records from the scroll value
 * down to the bottom edge are bound to row widgets, which come from a caller-set factory and are
 * reused; a hidden row counts as free. refreshWidgets is the one placing pass, and remove, clear,
 * show, resize and every scroll change end in it. append does not, so callers follow it with
 * updateitems. The scroll value is a pixel offset into the summed record heights. The list deletes
 * its records: remove and clear call deleteLater on them, and the destructor deletes those left
 * after unbinding every row.
 */
#include "widgets/MyVerticalListWidget.h"

#include "widgets/CBaseInfo.h"
#include "widgets/ItemBaseWidget.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace MyQtCustomLV {

namespace {
// This is the initial single and page step in pixels; placeRows later sets the page step to the
// widget height.
constexpr int kStep = 50;
// Within this many pixels of the end the list counts as scrolled down.
constexpr int kBottomSlack = 5;
} // namespace

MyVerticalListWidget::MyVerticalListWidget(QWidget *parent)
    : QWidget(parent), m_parentWidget(parent)
{
    m_background = new QWidget(this);
    m_background->hide();
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setRange(0, 0);
    m_scrollBar->setSingleStep(kStep);
    m_scrollBar->setPageStep(kStep);
    connect(m_scrollBar, SIGNAL(valueChanged(int)), this, SLOT(scrollBar_valueChange(int)));
}

MyVerticalListWidget::~MyVerticalListWidget()
{
    // Rows are unbound before the records are deleted, so no row is left bound to a deleted
    // record.
    for (ItemBaseWidget *row : qAsConst(m_rows))
        row->setItemData(nullptr);
    qDeleteAll(m_records);
}

bool MyVerticalListWidget::setItemWidgetFactory(ItemWidgetFactory factory)
{
    // A null factory is refused and the old one kept; the return value tells the caller which
    // happened.
    if (!factory) {
        qWarning("Record list: a row factory is required; keeping the current one");
        return false;
    }
    m_factory = factory;
    return true;
}

void MyVerticalListWidget::setItemMargin(int margin)
{
    m_margin = margin;
}

void MyVerticalListWidget::setTopOffset(int offset)
{
    m_topOffset = offset;
}

void MyVerticalListWidget::append(CBaseInfo *record)
{
    // Null records are ignored. Duplicates are kept, and nothing is placed until the next refresh.
    if (record)
        m_records.append(record);
}

void MyVerticalListWidget::remove(CBaseInfo *record)
{
    // A record that is not in the list is neither unbound nor deleted.
    if (!record || !m_records.contains(record))
        return;
    for (ItemBaseWidget *row : qAsConst(m_rows)) {
        if (row->itemData() == record) {
            row->setItemData(nullptr);
            row->hide();
        }
    }
    // removeAll drops every copy of a record that was appended more than once.
    m_records.removeAll(record);
    record->deleteLater();
    refreshWidgets();
}

void MyVerticalListWidget::clear()
{
    for (ItemBaseWidget *row : qAsConst(m_rows)) {
        row->setItemData(nullptr);
        row->hide();
    }
    for (CBaseInfo *record : qAsConst(m_records))
        record->deleteLater();
    m_records.clear();
    refreshWidgets();
}

void MyVerticalListWidget::updateitems()
{
    refreshWidgets();
}

void MyVerticalListWidget::refreshWidget(CBaseInfo *record)
{
    // Only the first row bound to the record is updated; a record that is not on screen updates
    // nothing.
    for (ItemBaseWidget *row : qAsConst(m_rows)) {
        if (row->itemData() == record) {
            row->updateItem();
            return;
        }
    }
}

ItemBaseWidget *MyVerticalListWidget::getWidget(CBaseInfo *record)
{
    ItemBaseWidget *free = nullptr;
    for (ItemBaseWidget *row : qAsConst(m_rows)) {
        // placeRows hides every row before binding, so each pass reuses the pool from its first
        // row.
        if (!row->isVisibleTo(this)) {
            free = row;
            break;
        }
    }
    if (!free) {
        if (!m_factory) {
            // The warning prints once; later calls just return null, which makes placeRows stop
            // placing.
            if (!m_factoryWarned)
                qWarning("Record list: no row factory set; records are not shown");
            m_factoryWarned = true;
            return nullptr;
        }
        free = m_factory(this, m_parentWidget);
        if (!free)
            return nullptr;
        // A row made with another parent is reparented so it lies inside this list and is counted
        // and hidden with it.
        if (free->parentWidget() != this)
            free->setParent(this);
        m_rows.append(free);
    }
    free->setItemData(record);
    // Rows leave m_margin on each side: a width of 300 and a margin of 10 give rows 280 wide at
    // x=10.
    free->resize(width() - 2 * m_margin, record->height());
    free->updateItem();
    free->show();
    return free;
}

// offset is the running top of each record in content pixels, and placeY is the next screen y. The
// function returns the value it placed from.
int MyVerticalListWidget::placeRows()
{
    for (ItemBaseWidget *row : qAsConst(m_rows))
        row->hide();
    const int value = m_scrollBar->value();
    int offset = m_topOffset;
    int placeY = m_topOffset;
    bool placing = true;
    for (CBaseInfo *record : qAsConst(m_records)) {
        // Records of height 40, m_topOffset 0 and value 50: records at 0 and 40 are skipped, and
        // the record at 80 is placed first, at y 0. A record that starts above the value is
        // skipped rather than shown partly.
        if (placing && offset >= value) {
            if (ItemBaseWidget *row = getWidget(record)) {
                row->move(m_margin, placeY);
                placeY += record->height();
                // Placing stops once the next y reaches the bottom edge, so the last row may be
                // cut off.
                if (placeY >= height())
                    placing = false;
            } else {
                placing = false;
            }
        }
        offset += record->height();
    }

    const int barWidth = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_scrollBar->setPageStep(qMax(1, height()));
    // After the loop, offset is the content height. Ten records of 40 in a 200-high list give 400,
    // which is more than placeY, so the maximum becomes 200 and the bar shows.
    if (offset > placeY || placeY > height()) {
        m_scrollBar->setMaximum(offset - height());
        m_scrollBar->show();
        m_scrollBar->raise();
    } else {
        m_scrollBar->setMaximum(10);
        m_scrollBar->setValue(0);
        m_scrollBar->hide();
    }
    return value;
}

void MyVerticalListWidget::refreshWidgets()
{
    // A refresh that arrives during a pass, for example from a row's updateItem, is dropped rather
    // than nested.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Blocking the bar's signals keeps the setMaximum and setValue calls in placeRows from
    // re-entering through scrollBar_valueChange.
    const QSignalBlocker blocker(m_scrollBar);
    // A new range may pull the value in; place the rows again from there.
    if (placeRows() != m_scrollBar->value())
        placeRows();
    m_refreshing = false;
}

void MyVerticalListWidget::pageDown()
{
    // The new value is clamped to the maximum, and the value change then drives refreshWidgets.
    m_scrollBar->setValue(
        qMin(m_scrollBar->value() + m_scrollBar->pageStep(), m_scrollBar->maximum()));
}

void MyVerticalListWidget::pageUp()
{
    m_scrollBar->setValue(qMax(m_scrollBar->value() - m_scrollBar->pageStep(), 0));
}

void MyVerticalListWidget::scrollToTop()
{
    m_scrollBar->setValue(0);
}

void MyVerticalListWidget::scrollToBottom()
{
    // This does nothing while the bar is hidden, that is, when every record fits.
    if (m_scrollBar->isVisibleTo(this) && m_scrollBar->maximum() >= 1)
        m_scrollBar->setValue(m_scrollBar->maximum());
}

bool MyVerticalListWidget::rowShows(CBaseInfo *record) const
{
    for (ItemBaseWidget *row : m_rows) {
        if (row->isVisibleTo(this) && row->itemData() == record)
            return true;
    }
    return false;
}

int MyVerticalListWidget::heightBefore(CBaseInfo *record, bool including) const
{
    int sum = 0;
    for (CBaseInfo *each : m_records) {
        if (each == record) {
            if (including)
                sum += each->height();
            break;
        }
        sum += each->height();
    }
    return sum;
}

void MyVerticalListWidget::scrollToTop(CBaseInfo *record)
{
    if (!m_scrollBar->isVisibleTo(this))
        return;
    const bool shown = rowShows(record);
    // For a record not in the list, heightBefore returns the total height, so the view moves
    // toward the end.
    int y = heightBefore(record, false);
    if (y < 1) {
        m_scrollBar->setValue(0);
        y = 0;
    }
    // Near the top of the content, a record already on screen is left where it is.
    if (y < height() && m_scrollBar->value() < height()) {
        if (shown)
            return;
        m_scrollBar->setValue(y);
    }
    // When the target top lies beyond the reachable range, the view goes to the end instead.
    if (y - height() >= m_scrollBar->maximum()) {
        scrollToBottom();
        return;
    }
    m_scrollBar->setValue(y);
    // The explicit refresh covers the case where setValue got an unchanged value, which emits no
    // valueChanged.
    refreshWidgets();
}

void MyVerticalListWidget::scrollToBottom(CBaseInfo *record)
{
    if (!m_scrollBar->isVisibleTo(this))
        return;
    const bool shown = rowShows(record);
    const int recordHeight = record ? record->height() : 0;
    // bottom is the record's lower edge: for heights 40 and 60, the second record's bottom is 100.
    // bottom <= recordHeight holds for the first record.
    const int bottom = heightBefore(record, true);
    if (bottom <= recordHeight)
        m_scrollBar->setValue(0);
    if (bottom < height() && m_scrollBar->value() < height()) {
        if (!shown)
            m_scrollBar->setValue(qMax(bottom - recordHeight, 0));
        return;
    }
    // top puts the record's lower edge on the bottom edge: a bottom of 500 in a 200-high list
    // gives 300.
    const int top = qMax(bottom - height(), 0);
    const int value = m_scrollBar->value();
    // With the value strictly between top and top+height, the record's lower edge is already
    // inside the view.
    if (top < value && value < top + height())
        return;
    m_scrollBar->setValue(top);
    refreshWidgets();
}

bool MyVerticalListWidget::isscrollBottom() const
{
    const int maximum = m_scrollBar->maximum();
    const int value = m_scrollBar->value();
    // A zero range counts as the bottom. Otherwise the value must lie within kBottomSlack of the
    // end: a maximum of 300 accepts values from 296 to 300.
    if (maximum == 0)
        return true;
    return value <= maximum && value > maximum - kBottomSlack;
}

void MyVerticalListWidget::setbackgroundStylesheet(const QString &styleSheet)
{
    m_background->setStyleSheet(styleSheet);
    m_background->setGeometry(0, 0, width(), height());
    m_background->show();
    // lower keeps the background beneath the rows and the scroll bar; resizeEvent keeps it sized
    // to the list.
    m_background->lower();
}

void MyVerticalListWidget::scrollBar_valueChange(int value)
{
    Q_UNUSED(value);
    refreshWidgets();
}

void MyVerticalListWidget::showEvent(QShowEvent *event)
{
    // Rows are placed before the base handler runs, so the list shows bound rows when it first
    // appears.
    refreshWidgets();
    QWidget::showEvent(event);
}

void MyVerticalListWidget::resizeEvent(QResizeEvent *event)
{
    refreshWidgets();
    m_background->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}

void MyVerticalListWidget::wheelEvent(QWheelEvent *event)
{
    // angleDelta is in eighths of a degree, 120 per notch on a typical wheel, so one notch moves
    // 120 pixels. setValue clamps the result to the range.
    m_scrollBar->setValue(m_scrollBar->value() - event->angleDelta().y());
    QWidget::wheelEvent(event);
}

} // namespace MyQtCustomLV
