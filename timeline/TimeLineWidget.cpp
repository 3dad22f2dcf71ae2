/*
 * Lays out the timeline: a header column on the left, and on the right the ruler, the scrolling
 * track rows, the play cursor and the hint labels. The zoom and the length live in the ruler.
 * relayoutTrackLines derives every row width from them and tells each row which x span to lay out.
 * Zooming and resizing keep one point in view: viewAnchor records the cursor's time or the view
 * centre, parkRows stops row layout while geometry changes, and scrollToAnchor scrolls back to the
 * point and lets rows lay out again. The cursor is a line, a button and a label drawn over the
 * rows, placed from m_cursorTime in microseconds. Selection changes leave as signals, and deletes
 * and cuts leave as JSON undo commands through MainWindowServices.
 */
#include "timeline/TimeLineWidget.h"

#include "app/services/MainWindowServices.h"
#include "app/services/MediaOperations.h"
#include "common/QCommonUtils.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/PlayWidget.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TrackHeader.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QtDebug>

#include <algorithm>
#include <cmath>

using MyQtCustom::QCommonUtils;
using MyQtCustom::UiScale;

namespace {

QString skinValue(const char *section, const char *key)
{
    return SkinHelper_QSetting::GetInstance()->GetValue(section, key);
}

MainWindowServices *services()
{
    return MainWindowServices::instance();
}

void setWindowColour(QWidget *widget, const QString &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TimeLineWidget::TimeLineWidget(QWidget *parent) : QWidget(parent)
{
    bgWidget = new QWidget(this);
    headerColumn = new QWidget(this);
    headerColumnBg = new QWidget(headerColumn);
    cornerWidget = new QWidget(headerColumn);
    headerContainer = new QWidget(headerColumn);
    rightArea = new QWidget(this);
    graduation = new TimeLineGraduation(rightArea);
    connect(graduation, SIGNAL(seek(double)), this, SLOT(graduationLine_seek_slots(double)));
    graduation->update();

    scrollArea = new QScrollArea(rightArea);
    // Created without a parent; setWidget on the next line hands ownership to the scroll area.
    scrollContent = new QWidget;
    scrollArea->setWidget(scrollContent);
    scrollArea->setAutoFillBackground(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    connect(scrollArea->horizontalScrollBar(), SIGNAL(valueChanged(int)), this,
            SLOT(ShowScrollArea_horizontalScrollBar_valueChanged(int)));
    connect(scrollArea->verticalScrollBar(), SIGNAL(valueChanged(int)), this,
            SLOT(ShowScrollArea_verticalScrollBar_valueChanged(int)));

    cursorLine = new QLabel(rightArea);
    cursorButton = new MyQtCustom::BgIconButton(rightArea);
    cursorTimeLabel = new QLabel(rightArea);
    autoAlignLine = new QLabel(rightArea);
    autoAlignLine->hide();
    cursorTimeLabel->hide();
    connect(cursorButton, SIGNAL(Pressclicked()), this, SLOT(cursorButton_pressclicked_slots()));
    connect(cursorButton, SIGNAL(clicked()), this, SLOT(cursorButton_clicked_slots()));
    // A drag of the cursor that ends off the button must end all the same.
    cursorButton->installEventFilter(this);
    scrollArea->horizontalScrollBar()->setMinimum(0);
    scrollArea->verticalScrollBar()->setMinimum(0);

    const int buttonSize = UiScale::scaled(22);
    cursorButton->setFixedSize(buttonSize, buttonSize);
    // Centres the button on x 0, 2 px above the top of the right area, so the cursor starts at
    // time 0.
    cursorButton->move(-(cursorButton->width() / 2), -2);

    subtitleHintLabel = new QLabel(this);
    videoHintLabel = new QLabel(this);
    connect(subtitleHintLabel, SIGNAL(linkActivated(QString)), this, SLOT(OpenUrl_slots(QString)));
    connect(videoHintLabel, SIGNAL(linkActivated(QString)), this, SLOT(OpenUrl_slots(QString)));

    // The type 1 row is created first and the type 3 row second, so the type 1 row sits on top
    // until rows are reordered.
    TrackLine *video = addTrackLine(1);
    video->setLineDisabled(true);
    video->SDKTracklist->setListID(kVideoListId);
    TrackLine *subtitle = addTrackLine(3);
    subtitle->SDKTracklist->setListID(kSubtitleListId);
}

// Each row is wired to this widget's slots and given the shared ruler, from which it reads the
// zoom. Its header is sized to the header column. The row is then appended to trackLines, whose
// order is the top-to-bottom order used by relayoutTrackLines.
TrackLine *TimeLineWidget::addTrackLine(int type)
{
    auto *line = new TrackLine(type, headerContainer, scrollContent);
    connect(line, SIGNAL(showAutoaglinLine(bool, int)), this,
            SLOT(autoAglinLineWidgetShow_slots(bool, int)));
    connect(line, SIGNAL(updateTimelineLen(bool)), this, SLOT(updateTimelineLen_slots(bool)));
    // The ruler follows each row's items, however they got there.
    connect(line, &TrackLine::extentChanged, this, &TimeLineWidget::coverItems);
    connect(line, SIGNAL(TrackItem_clicked(void *, void *)), this,
            SLOT(TrackItem_clicked_slots(void *, void *)));
    connect(line, SIGNAL(TrackItem_deleteItem(void *)), this, SLOT(deleteTrackItem_slots()));
    connect(line, SIGNAL(clicked(TrackLine *)), this, SLOT(TrackLine_clicked_slots(TrackLine *)));
    connect(line, SIGNAL(dragCancelItem(int)), this, SLOT(TrackLine_DragCancel_slots(int)));
    connect(line, SIGNAL(updatelayout_onlyTimeline()), this, SLOT(TrackLine_updatelayout_slots()));
    connect(line, SIGNAL(timeValueChanged(int)), this,
            SLOT(current_selectitem_timeValueChanged_slots(int)));
    connect(line, SIGNAL(cleanOtherTmpTrackItem(TrackLine *)), this,
            SLOT(TrackLine_cleanOtherTmpTrackItem_slots(TrackLine *)));
    line->graduation = graduation;
    line->timeLineWidget = this;
    line->trackHeader->resize(headerContainer->width(), line->height());
    connect(line->trackHeader, SIGNAL(press_clicked(TrackHeader *)), this,
            SLOT(TrackHeader_PressClicked_slots(TrackHeader *)));
    trackLines.append(line);
    return line;
}

TrackLine *TimeLineWidget::addUntypedTrackLine()
{
    return addTrackLine(0);
}

void TimeLineWidget::resetLayout()
{
    // The anchor is taken before any geometry changes, and rows are parked so they do not lay out
    // the in-between sizes. scrollToAnchor at the end restores the view and unparks them.
    const ViewAnchor anchor = viewAnchor();
    parkRows();
    const int w = width();
    const int h = height();
    // Example at scale 1 in a 1000 × 300 widget: the right area is 916 × 300, the scroll area 916
    // × 270 below a 30 px ruler, and the content starts at 916 × 260.
    const int headerWidth = UiScale::scaled(84);
    const int rulerHeight = UiScale::scaled(30);
    bgWidget->setGeometry(0, 0, w, h);
    headerColumn->setGeometry(0, 0, headerWidth, h);
    headerColumnBg->setGeometry(0, 0, headerWidth, h);
    cornerWidget->setGeometry(0, 0, headerWidth, rulerHeight);
    headerContainer->setGeometry(0, cornerWidget->height(), headerWidth,
                                 h - cornerWidget->height());
    rightArea->setGeometry(headerWidth, 0, w - headerWidth, h);
    scrollArea->setGeometry(0, rulerHeight, rightArea->width(), rightArea->height() - rulerHeight);
    scrollContent->setGeometry(0, 0, scrollArea->width(), scrollArea->height() - 10);
    // The cursor line starts from the centre of the cursor button and runs the full height of the
    // right area.
    cursorLine->setGeometry(cursorButton->x() + cursorButton->width() / 2,
                            cursorButton->height() / 2, 1, rightArea->height());
    graduation->setGeometry(0, 0, rightArea->width(), rulerHeight);
    graduation->update();
    relayoutTrackLines(false);
    // Each hint covers its row. The row's y is inside the scroll content, so the ruler height is
    // added to reach this widget's y.
    const QPair<QLabel *, int> hints[] = {{subtitleHintLabel, 3}, {videoHintLabel, 1}};
    for (const auto &hint : hints) {
        if (TrackLine *line = GetTrackLine4Type(hint.second))
            hint.first->setGeometry(headerWidth, line->y() + rulerHeight + 1, w - 1 - headerWidth,
                                    line->height() - 2);
    }
    scrollToAnchor(anchor);
    realignRulerAndCursor();
}

// The content width is the view width or length × zoom, whichever is larger; 1800 s at 30 px/s
// gives 54000 px. Hidden rows are hidden together with their headers and take no height. Rows of
// type 1 and 2 fill the area height minus 40 scaled px minus 12, and other rows keep their own
// height. Rows stack from y 0 in trackLines order, and the ruler is resized to the content width.
void TimeLineWidget::relayoutTrackLines(bool repositionItems)
{
    const int areaWidth = scrollArea->width();
    const int areaHeight = scrollArea->height();
    const int contentWidth =
        std::max(areaWidth, int(graduation->lengthSeconds * graduation->pixelsPerSecond));
    int y = 0;
    for (TrackLine *line : qAsConst(trackLines)) {
        if (!line->lineShown) {
            line->hide();
            line->trackHeader->hide();
            continue;
        }
        if (line->lineType == 1 || line->lineType == 2)
            line->resize(contentWidth, areaHeight - UiScale::scaled(40) - 12);
        else
            line->resize(contentWidth, line->height());
        line->move(line->x(), y);
        line->trackHeader->move(0, y);
        // repositionItems is true only from setScale, where the items need new x positions for the
        // new zoom.
        line->updateLayout(repositionItems);
        line->show();
        line->trackHeader->show();
        y += line->height();
    }
    // The content is at least the area height minus 12 tall, even when the rows are shorter.
    const int contentHeight = std::max(y, areaHeight - 12);
    graduation->resize(contentWidth, graduation->height());
    scrollContent->resize(contentWidth, contentHeight);
    headerContainer->resize(headerContainer->width(), contentHeight);
    // Does nothing while the rows are parked.
    updateVisibleRanges();
}

// Used during a header drag. It restacks the shown rows in trackLines order but leaves the dragged
// one where the mouse put it. When the rows are shorter than the area, every shown row, the
// dragged one included, is moved down by the gap; a 270 px area with 200 px of rows moves each row
// down 70.
void TimeLineWidget::relayoutOtherLines()
{
    const int areaHeight = scrollArea->height();
    int y = 0;
    QList<TrackLine *> shown;
    for (TrackLine *line : qAsConst(trackLines)) {
        if (!line->lineShown)
            continue;
        shown.append(line);
        if (line->trackHeader != draggedHeader) {
            line->move(line->x(), y);
            line->trackHeader->move(0, y);
        }
        line->updateLayout(false);
        y += line->height();
    }
    if (y < areaHeight) {
        const int down = areaHeight - y;
        for (TrackLine *line : qAsConst(shown)) {
            line->move(line->x(), line->y() + down);
            line->trackHeader->move(0, line->trackHeader->y() + down);
        }
    }
}

void TimeLineWidget::updateVisibleRanges()
{
    if (m_rowsParked)
        return;
    // One screen either side stays laid out, so scrolling shows items at once.
    // The viewport gets its size only when first shown; the area has it before.
    const int viewWidth = std::max(scrollArea->viewport()->width(), scrollArea->width());
    // In content x. Example: scrolled to content x -3000 with a 900 px view, rows lay out from
    // 2100 to 4800.
    const int left = -scrollContent->x() - viewWidth;
    const int right = -scrollContent->x() + 2 * viewWidth;
    for (TrackLine *line : qAsConst(trackLines))
        line->setVisibleRange(left, right);
}

// Unlike updateVisibleRanges, this does not take the larger of the two widths.
int TimeLineWidget::viewWidth() const
{
    // The viewport is laid out only once the area is shown.
    return scrollArea->isVisible() ? scrollArea->viewport()->width() : scrollArea->width();
}

// When the scroll, zoom, view width, cursor visibility and (for a shown cursor) cursor time all
// match what scrollToAnchor last set, the stored anchor is returned. Repeated zooms and resizes
// then reuse the exact seconds instead of reading them back from rounded pixels. Example: cursor
// at 12.5 s, 40 px/s and scroll 300 give viewX 200. With the cursor off-screen in a 900 px view,
// viewX is 450 and seconds are (300 + 450) / 40 = 18.75.
TimeLineWidget::ViewAnchor TimeLineWidget::viewAnchor() const
{
    const int scroll = scrollArea->horizontalScrollBar()->value();
    const int w = viewWidth();
    const double pps = graduation->pixelsPerSecond;
    const int cursorX = cursorLine->x();
    // cursorLine's x is in the right area's coordinates, which are the view's coordinates.
    const bool cursorShown = cursorX >= 0 && cursorX < w;
    if (scroll == m_anchorScroll && pps == m_anchorPps && w == m_anchorViewWidth &&
        cursorShown == m_anchor.atCursor && (!cursorShown || m_cursorTime == m_anchorCursorTime))
        return m_anchor;
    ViewAnchor anchor;
    anchor.atCursor = cursorShown;
    if (cursorShown) {
        // Where the cursor's time lies, not the whole pixel the line is drawn at.
        anchor.seconds = double(m_cursorTime) / 1000000.0;
        anchor.viewX = anchor.seconds * pps - scroll;
    } else {
        anchor.viewX = w / 2.0;
        anchor.seconds = pps > 0 ? (scroll + anchor.viewX) / pps : 0.0;
    }
    return anchor;
}

void TimeLineWidget::parkRows()
{
    // Keeps updateVisibleRanges from doing anything until scrollToAnchor clears the flag.
    m_rowsParked = true;
    // A span left of time 0: no item lies in it.
    for (TrackLine *line : qAsConst(trackLines))
        line->setVisibleRange(-2, -1);
}

void TimeLineWidget::scrollToAnchor(const ViewAnchor &anchor)
{
    const int w = viewWidth();
    const double pps = graduation->pixelsPerSecond;
    // A cursor anchor keeps its view x, held inside the view; any other anchor goes to the centre.
    const double x =
        anchor.atCursor ? std::clamp(anchor.viewX, 0.0, double(std::max(0, w - 1))) : w / 2.0;
    QScrollBar *bar = scrollArea->horizontalScrollBar();
    // Example: 12.5 s at a new 80 px/s with x 200 asks for scroll 800, which is then held to the
    // scroll bar's range.
    const double wanted = std::round(anchor.seconds * pps - x);
    bar->setValue(int(std::clamp(wanted, double(bar->minimum()), double(bar->maximum()))));
    // Stores what the next viewAnchor call compares against, using the scroll the bar actually
    // accepted.
    m_anchor = anchor;
    m_anchor.viewX = x;
    m_anchorScroll = bar->value();
    m_anchorPps = pps;
    m_anchorViewWidth = w;
    m_anchorCursorTime = m_cursorTime;
    m_rowsParked = false;
    updateVisibleRanges();
}

void TimeLineWidget::loadSkin()
{
    bgWidget->setStyleSheet(
        "QWidget{border: 0px solid " + skinValue("main", "bgbordercolor") +
        ";border-radius: 0px; background-color:" + skinValue("main", "topbgcolor") + ";}");
    headerColumnBg->setStyleSheet("QWidget{border-right: 1px solid " +
                                  skinValue("TimeLine", "Trackbordercolor") +
                                  ";border-left:none;border-bottom:none;border-top:none; "
                                  "background-color:transparent;}");
    setWindowColour(scrollArea, skinValue("main", "topbgcolor"));
    const QString cursorPicture = ":/images/cursor.png";
    cursorButton->setIconPixmap(cursorPicture, cursorPicture, cursorPicture, cursorPicture);
    cursorButton->setEnabled(cursorButton->isButtonEnabled());
    setWindowColour(cursorLine, skinValue("TimeLine", "cursorlinecolor"));
    setWindowColour(autoAlignLine, skinValue("TimeLine", "cursorlinecolor"));
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    scrollArea->verticalScrollBar()->setStyleSheet(
        skin->GetQScrollBarQSS("vertical", 10, "QScrollBar"));
    scrollArea->horizontalScrollBar()->setStyleSheet(
        skin->GetQScrollBarQSS("horizontal", 10, "QScrollBar"));
    cursorTimeLabel->setStyleSheet("QLabel{font-size:" + QString::number(UiScale::scaled(12)) +
                                   "px;color:" + skinValue("TimeLine", "drawtextcolor") + ";}");
    // The time label is sized to the text for time 0 plus 6 scaled px, and placed just right of
    // the cursor button.
    cursorTimeLabel->setText(QCommonUtils::TimetoString2(0));
    cursorTimeLabel->adjustSize();
    cursorTimeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cursorTimeLabel->setGeometry(cursorButton->x() + cursorButton->width(), cursorButton->y() + 1,
                                 cursorTimeLabel->width() + UiScale::scaled(6),
                                 cursorButton->height() - 1);
}

// The link target becomes the string OpenUrl_slots receives when the link is clicked.
QString TimeLineWidget::hintText(const QString &link, const QString &tail) const
{
    const QString size = QString::number(UiScale::scaled(12));
    return "<i style=\"color:" + skinValue("TimeLine", "NotesTxtcolor") + ";font-size:" + size +
           "px;font-style:normal;\">" + tr("Click ") +
           "<a style=\"color:" + skinValue("TimeLine", "NotesLinkcolor") + ";font-size:" + size +
           "px;font-style:normal;\" href=\"" + link + "\"> " + tr("here") + " </a>" + tail + "</i>";
}

void TimeLineWidget::retranslateUi()
{
    for (TrackLine *line : qAsConst(trackLines))
        line->trackHeader->setType(line->lineType);
    subtitleHintLabel->setText(hintText(
        "addSRT", tr(" to import subtitles or drag subtitles here, or click the add button to "
                     "add subtitles.")));
    videoHintLabel->setText(
        hintText("addVideo", tr(" to import audio and video or drag audio and video here.")));
    for (QLabel *hint : {subtitleHintLabel, videoHintLabel}) {
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet("QLabel{background-color:transparent;}");
    }
}

// Returns the first row of that type in trackLines order, or null when there is none.
TrackLine *TimeLineWidget::GetTrackLine4Type(int type) const
{
    for (TrackLine *line : trackLines) {
        if (line->lineType == type)
            return line;
    }
    return nullptr;
}

TrackLine *TimeLineWidget::GetTrackLine4ID(int listId) const
{
    for (TrackLine *line : trackLines) {
        if (line->listId() == listId)
            return line;
    }
    return nullptr;
}

qint64 TimeLineWidget::getCursorTime() const
{
    // Divides by the zoom truncated to whole pixels per second. Example: cursor x 200, content x
    // -300 and 40 px/s give 500 / 40 = 12.5 s, which is 12 500 000 µs.
    const double pps = double(qint64(graduation->pixelsPerSecond));
    return qint64(double(cursorLine->x() - scrollContent->x()) / pps * 1000000.0);
}

void TimeLineWidget::setCursorTime(qint64 time)
{
    // Ignored while the user drags the cursor, so playback updates do not pull it away.
    if (cursorDragging)
        return;
    const double x = double(time) / 1000000.0 * graduation->pixelsPerSecond;
    const double p = scrollContent->x() + x;
    QScrollBar *bar = scrollArea->horizontalScrollBar();
    const int value = bar->value();
    const int range = bar->maximum() - bar->minimum();
    const double contentWidth = std::max(1, scrollContent->width());
    // Scrolls only when the time's view x falls more than the view width minus 10 to the right, or
    // left of 0. The step is scaled by range over content width, not taken pixel for pixel. With
    // range 53100, content 54000 and 100 px over, the scroll moves by about 98.
    const int over = int(p - (scrollArea->width() - 10));
    if (over > 0) {
        const double next = value + double(range * over) / contentWidth;
        bar->setValue(int(std::clamp(next, 0.0, double(bar->maximum()))));
    } else if (p < 0) {
        const int back = int(-p);
        const double next = value - double(range * back) / contentWidth;
        bar->setValue(int(std::clamp(next, 0.0, double(bar->maximum()))));
    }
    // scrollContent's x is read after the scroll. m_cursorTime is set last because moveCursorTo
    // recomputes it from the truncated pixel.
    moveCursorTo(int(scrollContent->x() + x));
    m_cursorTime = time;
}

// Moves the line, button and label together and raises them above the rows. m_cursorTime is set
// from the pixel, so callers that know the exact time overwrite it afterwards.
void TimeLineWidget::moveCursorTo(int x)
{
    cursorLine->move(x, cursorLine->y());
    cursorButton->move(x - cursorButton->width() / 2, cursorButton->y());
    updateCursorTimeLabel();
    cursorLine->raise();
    cursorButton->raise();
    cursorTimeLabel->raise();
    m_cursorTime = getCursorTime();
}

// Like setCursorTime, but it neither scrolls nor checks for a drag.
void TimeLineWidget::placeCursorAtTime(qint64 time)
{
    const double x = double(time) / 1000000.0 * graduation->pixelsPerSecond;
    moveCursorTo(int(scrollContent->x() + x));
    m_cursorTime = time;
}

void TimeLineWidget::updateCursorTimeLabel()
{
    int x = cursorButton->x() + cursorButton->width();
    // When the label would pass the right area's edge, it flips to the button's left and aligns
    // right.
    if (x + cursorTimeLabel->width() > rightArea->width()) {
        x = cursorButton->x() - cursorTimeLabel->width();
        cursorTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    } else {
        cursorTimeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    cursorTimeLabel->move(x, cursorButton->y() + 1);
    cursorTimeLabel->setText(QCommonUtils::TimetoString2(getCursorTime()));
}

void TimeLineWidget::realignRulerAndCursor()
{
    // The ruler is outside the scroll area, so it is moved by hand to follow the content's
    // horizontal offset.
    graduation->move(scrollContent->x(), graduation->y());
    if (!cursorDragging)
        placeCursorAtTime(m_cursorTime);
}

void TimeLineWidget::setScale(int pps)
{
    const ViewAnchor anchor = viewAnchor();
    // Saved and put back so the exact time survives any pixel-based recomputation during relayout
    // and scrolling. realignRulerAndCursor then places the cursor at that time under the new zoom.
    const qint64 cursorTime = m_cursorTime;
    parkRows();
    graduation->setScale(pps);
    graduation->update();
    relayoutTrackLines(true);
    m_cursorTime = cursorTime;
    scrollToAnchor(anchor);
    realignRulerAndCursor();
}

void TimeLineWidget::setTimelineLength(qint64 length)
{
    // Converts microseconds to seconds. The length may still grow if items already reach further.
    graduation->lengthSeconds = double(length) / 1000000.0;
    lengthenToItems();
    graduation->update();
    relayoutTrackLines(false);
    realignRulerAndCursor();
}

// The rightmost item edge over all rows, in content pixels; 0 when there are no items.
int TimeLineWidget::itemsRightEdge() const
{
    int right = 0;
    for (TrackLine *line : trackLines)
        right = std::max(right, line->getItemsRightEdge());
    return right;
}

// Example: items reach 54090 px at 30 px/s with length 1800 (54000 px), so the length becomes
// 54090 / 30 + 3 = 1806 s. Returns true only when the length changed.
bool TimeLineWidget::lengthenToItems()
{
    const double pps = graduation->pixelsPerSecond;
    const int right = itemsRightEdge();
    if (right <= graduation->lengthSeconds * pps)
        return false;
    graduation->lengthSeconds = right / pps + 3.0;
    return true;
}

void TimeLineWidget::coverItems()
{
    // No item reaches further right than where its end falls: while every
    // row ends within the ruler, there is nothing to do.
    qint64 end = 0;
    for (TrackLine *line : qAsConst(trackLines))
        end = std::max(end, line->itemsEnd());
    if (double(end) / 1000000.0 <= graduation->lengthSeconds)
        return;
    if (!lengthenToItems())
        return;
    graduation->update();
    relayoutTrackLines(false);
    realignRulerAndCursor();
}

void TimeLineWidget::setTrackHintVisible(int type, bool visible)
{
    // Only types 3 and 1 have hint labels; any other type is ignored.
    if (type == 3)
        subtitleHintLabel->setVisible(visible);
    else if (type == 1)
        videoHintLabel->setVisible(visible);
}

void TimeLineWidget::seekPlayer(qint64 time)
{
    if (services() && services()->player())
        services()->player()->seekTo(time);
}

void TimeLineWidget::refreshToolBarButtons()
{
    if (services() && services()->timelineToolBar())
        services()->timelineToolBar()->updateItemButtonState();
}

void TimeLineWidget::deleteTrackItem()
{
    // The selection is dropped and a null selection is announced after the delete command is
    // pushed.
    if (!selectedItem)
        return;
    pushDeleteItemCommand(selectedItem->trackLine, selectedItem);
    selectedItem = nullptr;
    emit currentSelectItem(nullptr, nullptr);
}

void TimeLineWidget::deleteTrackItem_slots()
{
    deleteTrackItem();
}

void TimeLineWidget::pushDeleteItemCommand(TrackLine *line, CTrackItem *item)
{
    // The record holds the item's id, its row's list id (-1 with no row) and the item's engine
    // JSON.
    if (!item || !item->sdkItem)
        return;
    JsonRecord record;
    record.add("TYPE", "Delete_Item");
    record.add("ItemID", qint64(item->sdkItem->id));
    record.add("TLineID", line ? line->listId() : -1);
    record.add("SDKInfo", QString::fromStdString(item->sdkItem->getItem4Json()));
    if (services())
        services()->pushUndoCommand(record.print());
}

void TimeLineWidget::pushCutItemCommand()
{
    // Only items whose engine MediaType is 0 are cut, at the cursor time in microseconds.
    if (!selectedItem || !selectedItem->sdkItem || selectedItem->sdkItem->MediaType != 0)
        return;
    JsonRecord record;
    record.add("TYPE", "Cut_Item");
    record.add("ItemID", qint64(selectedItem->sdkItem->id));
    record.add("TLCurTime", getCursorTime());
    record.add("TLineID", selectedItem->trackLine ? selectedItem->trackLine->listId() : -1);
    if (services())
        services()->pushUndoCommand(record.print());
}

void TimeLineWidget::clearItemSelection()
{
    if (selectedItem)
        selectedItem->setSelected(0);
    selectedItem = nullptr;
    emit currentSelectItem(nullptr, nullptr);
}

void TimeLineWidget::clearSelection()
{
    clearItemSelection();
}

void TimeLineWidget::selectItem4SDKItem(VESDKManager::CItemBaseInterface *item)
{
    if (!item) {
        clearItemSelection();
        return;
    }
    // Nothing happens when the item is already selected. Otherwise the first row holding the item
    // selects it; if no row holds it, nothing changes.
    if (selectedItem && selectedItem->sdkItem == item)
        return;
    for (TrackLine *line : qAsConst(trackLines)) {
        if (CTrackItem *found = line->getTrackItem4SDKItem(item)) {
            found->selectItem();
            return;
        }
    }
}

// Counts rows holding a file of that name, not items.
int TimeLineWidget::countLines4FileName(const QString &fileName) const
{
    int count = 0;
    for (TrackLine *line : trackLines) {
        if (line->findItem4FileName(fileName))
            ++count;
    }
    return count;
}

bool TimeLineWidget::isFirstTrackLine(TrackLine *line) const
{
    return !trackLines.isEmpty() && trackLines.first() == line;
}

bool TimeLineWidget::isLastTrackLine(TrackLine *line) const
{
    return !trackLines.isEmpty() && trackLines.last() == line;
}

void TimeLineWidget::setTrackLineShown(int listId, bool shown)
{
    TrackLine *line = GetTrackLine4ID(listId);
    if (!line)
        return;
    line->lineShown = shown;
    if (line->SDKTracklist)
        line->SDKTracklist->SetListisDisabled(!shown);
    relayoutTrackLines(false);
}

void TimeLineWidget::moveTrackLine(TrackLine *line, int direction)
{
    const int index = trackLines.indexOf(line);
    // Direction 0 moves the row one place up and any other value one place down. A move past
    // either end does nothing.
    const int other = direction == 0 ? index - 1 : index + 1;
    if (index < 0 || other < 0 || other >= trackLines.size())
        return;
    trackLines.swapItemsAt(index, other);
    relayoutTrackLines(false);
}

void TimeLineWidget::cursorButton_pressclicked_slots()
{
    // While this flag is set, setCursorTime is ignored and mouse moves drag the cursor.
    cursorDragging = true;
    cursorTimeLabel->show();
}

void TimeLineWidget::cursorButton_clicked_slots()
{
    cursorDragging = false;
    cursorTimeLabel->hide();
    // The seek uses the cursor's pixel position, truncated to whole pixels per second.
    seekPlayer(getCursorTime());
    refreshToolBarButtons();
}

void TimeLineWidget::graduationLine_seek_slots(double time)
{
    // Converts the ruler's seconds to microseconds.
    const qint64 t = qint64(time * 1000000.0);
    setCursorTime(t);
    seekPlayer(t);
    refreshToolBarButtons();
}

void TimeLineWidget::ShowScrollArea_horizontalScrollBar_valueChanged(int)
{
    const int oldRulerX = graduation->x();
    graduation->move(scrollContent->x(), graduation->y());
    const qint64 cursorTime = m_cursorTime;
    // The cursor moves by the same amount as the ruler, so it stays over the same timeline time.
    // The exact time is put back because moveCursorTo recomputed it from pixels.
    moveCursorTo(cursorLine->x() + (scrollContent->x() - oldRulerX));
    m_cursorTime = cursorTime;
    updateVisibleRanges();
    // The hints lie over the rows without being part of them: when the rows
    // scroll, Qt does not always paint them again.
    subtitleHintLabel->update();
    videoHintLabel->update();
}

void TimeLineWidget::ShowScrollArea_verticalScrollBar_valueChanged(int)
{
    // Headers follow the rows' vertical scroll, below the corner above the header column.
    headerContainer->move(headerContainer->x(), scrollContent->y() + cornerWidget->height());
}

void TimeLineWidget::TrackHeader_PressClicked_slots(TrackHeader *header)
{
    draggedHeader = header;
    // The row becomes both current and pending, so the release selects the row rather than an
    // item.
    currentLine = pendingLine = header->trackLine;
    for (int i = 0; i < trackLines.size(); ++i) {
        // Records the row's index in trackLines, which moveTrackByHeader swaps against.
        if (trackLines.at(i)->lineShown && trackLines.at(i)->trackHeader == header) {
            draggedLineIndex = i;
            break;
        }
    }
}

void TimeLineWidget::autoAglinLineWidgetShow_slots(bool show, int posx)
{
    autoAlignLine->hide();
    if (!show)
        return;
    const int top = UiScale::scaled(30);
    // The line is at posx in the right area and starts below the 30 scaled px ruler.
    autoAlignLine->setGeometry(posx, top, 1, rightArea->height());
    autoAlignLine->show();
}

void TimeLineWidget::updateTimelineLen_slots(bool)
{
    const int right = itemsRightEdge();
    const double pps = graduation->pixelsPerSecond;
    const double over = right - graduation->lengthSeconds * pps;
    // When items pass the end, the length grows by the overshoot plus 3 s. When more than 10 s of
    // ruler lies past the items, it shrinks by 7 s, truncated, but not below 600. Example: length
    // 1800 with items ending near 1000 s becomes 1793.
    if (over > 0) {
        graduation->lengthSeconds += over / pps + 3.0;
        graduation->update();
    } else if (over < -10 * pps) {
        graduation->lengthSeconds = std::max(int(graduation->lengthSeconds - 7.0), 600);
        graduation->update();
    }
    relayoutTrackLines(false);
    realignRulerAndCursor();
}

void TimeLineWidget::TrackItem_clicked_slots(void *tline, void *item)
{
    currentLine = static_cast<TrackLine *>(tline);
    // The previously selected item is unselected before the new one is announced.
    if (selectedItem)
        selectedItem->setSelected(0);
    selectedItem = static_cast<CTrackItem *>(item);
    emit currentSelectItem(selectedItem, nullptr);
}

void TimeLineWidget::TrackLine_clicked_slots(TrackLine *tline)
{
    currentLine = pendingLine = tline;
}

void TimeLineWidget::TrackLine_DragCancel_slots(int) {}

void TimeLineWidget::TrackLine_updatelayout_slots()
{
    relayoutTrackLines(false);
}

void TimeLineWidget::TrackLine_cleanOtherTmpTrackItem_slots(TrackLine *tline)
{
    // Only one row at a time keeps a drag preview: all other shown rows drop theirs.
    for (TrackLine *line : qAsConst(trackLines)) {
        if (line != tline && line->lineShown && line->tmpTrackItem)
            line->clearDragPreview();
    }
}

void TimeLineWidget::current_selectitem_timeValueChanged_slots(int dxy)
{
    if (!selectedItem || !selectedItem->sdkItem)
        return;
    // A negative step moves the cursor to the item's start; any other value moves it to the item's
    // end.
    const qint64 t =
        dxy < 0 ? selectedItem->sdkItem->TimeLineStartPos : selectedItem->sdkItem->TimeLineEndPos;
    setCursorTime(t);
    seekPlayer(t);
}

void TimeLineWidget::OpenUrl_slots(QString str)
{
    MediaOperations *media = services() ? services()->mediaOperations() : nullptr;
    if (!media)
        return;
    // These strings are the link targets written by hintText.
    if (str == "addSRT")
        media->importSubtitle(QString());
    else if (str == "addVideo")
        media->importMedia(QString());
}

void TimeLineWidget::dragCursorTo(int mouseX)
{
    if (!cursorDragging)
        return;
    // The cursor cannot be dragged past the end of the timeline.
    const int end =
        scrollContent->x() + int(graduation->lengthSeconds * graduation->pixelsPerSecond);
    moveCursorTo(std::min(std::max(0, mouseX - headerColumn->width()), end));
    updateCursorTimeLabel();
    // The seek is skipped whenever IntervalTime(500) returns true, so not every mouse move seeks
    // the player.
    if (QCommonUtils::IntervalTime(500))
        return;
    seekPlayer(getCursorTime());
}

void TimeLineWidget::moveTrackByHeader(int mouseY)
{
    if (!draggedHeader)
        return;
    TrackHeader *header = draggedHeader;
    // The header's new y is in the header container's coordinates. It adds the vertical scroll
    // offset and takes off where in the header the press landed.
    const int newY = mouseY - headerColumn->y() - cornerWidget->height() +
                     std::abs(headerContainer->y() - cornerWidget->height()) - header->pressY;
    qDebug("MouseMove_TrackforHeader  pos_y = %d", newY);
    const int oldY = header->y();
    header->move(0, newY);
    TrackLine *dragged = header->trackLine;
    // The row moves by the same amount as its header, so the two stay level.
    if (dragged)
        dragged->move(dragged->x(), dragged->y() + (newY - oldY));
    header->raise();
    if (dragged)
        dragged->raise();
    cursorLine->raise();
    cursorButton->raise();

    const int d = oldY - newY;
    if (d == 0)
        return;
    for (int i = 0; i < trackLines.size(); ++i) {
        TrackLine *line = trackLines.at(i);
        TrackHeader *other = line->trackHeader;
        if (!line->lineShown || !other || other == header)
            continue;
        // Moving up, the drag swaps with a row whose top is above the new y and whose upper half
        // contains it. Moving down, it swaps with a row whose top is below the new y and whose
        // midpoint is above the dragged header's bottom.
        const bool passed =
            d > 0 ? other->y() < newY && newY < other->y() + other->height() / 2
                  : other->y() > newY && other->y() + other->height() / 2 < newY + header->height();
        if (!passed)
            continue;
        // The engine's lists are swapped too, so the engine's track order follows the rows.
        if (dragged && line->SDKTracklist && dragged->SDKTracklist)
            VESDKManager::CMediaManagerInterface::getInstance()->swapTimeLine(
                line->SDKTracklist, dragged->SDKTracklist);
        // At most one swap happens per mouse move. The dragged index follows the row, and the
        // others restack around it.
        trackLines.swapItemsAt(i, draggedLineIndex);
        draggedLineIndex = i;
        relayoutOtherLines();
        return;
    }
}

void TimeLineWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void TimeLineWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Each handler checks its own drag state, so a move affects only a drag in progress.
    const QPoint pos = event->localPos().toPoint();
    dragCursorTo(pos.x());
    moveTrackByHeader(pos.y());
}

void TimeLineWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends a header drag: the full relayout puts the dragged row into its slot in the new order.
    if (draggedHeader) {
        draggedHeader = nullptr;
        relayoutTrackLines(false);
        clearItemSelection();
    }
    // A press on a row empty of items selects the row itself. Otherwise, outside a cursor drag, a
    // release below 20 scaled px clears the item selection.
    if (pendingLine) {
        clearItemSelection();
        emit currentSelectItem(nullptr, pendingLine);
        pendingLine = nullptr;
    } else if (!cursorDragging && qRound(event->localPos().y()) > UiScale::scaled(20)) {
        clearItemSelection();
    }
}

void TimeLineWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resetLayout();
}

bool TimeLineWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A release off the cursor button means its clicked signal does not fire. The queued call ends
    // the drag after this event is finished, and the event is passed on regardless.
    if (watched == cursorButton && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (cursorDragging && !cursorButton->rect().contains(mouse->pos()))
            QMetaObject::invokeMethod(this, "cursorButton_clicked_slots", Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}
