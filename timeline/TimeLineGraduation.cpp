/*
 * Draws the time ruler and turns a click on it into a seek. For each whole second whose tick or
 * label can reach the exposed rectangle, paintEvent asks markAt what to draw at the current zoom.
 * It draws a long or short tick, an optional half-second tick, and an hh:mm:ss label placed by
 * labelBox. pixelsPerSecond and lengthSeconds are public and read by the other timeline widgets.
 * setScale changes the zoom and repaints, but a caller that writes lengthSeconds directly must
 * call update() itself.
 */
#include "timeline/TimeLineGraduation.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using MyQtCustom::UiScale;

namespace {

// The zoom thresholds compare against the scaled integer turned back into a double.
double scaledThreshold(int n)
{
    return double(UiScale::scaled(n));
}

// Looks up a colour by key in the skin's TimeLine section and builds a QColor from the stored
// text.
QColor skinColour(const char *key)
{
    return QColor(SkinHelper_QSetting::GetInstance()->GetValue("TimeLine", key));
}

} // namespace

// Starts at 30 scaled pixels per second and a ruler 1800 seconds long.
TimeLineGraduation::TimeLineGraduation(QWidget *parent)
    : QWidget(parent), pixelsPerSecond(UiScale::scaled(30)), lengthSeconds(1800.0)
{}

// Only stores the zoom and repaints the ruler; moving and resizing the rows is left to the caller,
// as TimeLineWidget::setScale does.
void TimeLineGraduation::setScale(double pps)
{
    pixelsPerSecond = pps;
    update();
}

// The density steps with the zoom. Below 10 scaled px/s there is a long tick every 10 s and a
// label every 20 s. Up to 30 there is a long tick every 5 s and a label every 10 s. Above 30 there
// is a long tick and a label every 5 s. For example, at 40 px/s and scale 1, second 15 gets a long
// tick and a label but no half tick.
TimeLineGraduation::Mark TimeLineGraduation::markAt(int second, double pps)
{
    Mark mark;
    const bool sparse = pps < scaledThreshold(10);
    mark.longTick = sparse ? second % 10 == 0 : second % 5 == 0;
    // Exactly one of the two tick kinds is set for every second.
    mark.shortTick = !mark.longTick;
    if (sparse)
        mark.label = second % 20 == 0;
    else if (pps <= scaledThreshold(30))
        mark.label = second % 10 == 0;
    else
        mark.label = second % 5 == 0;
    // Half ticks appear only when a half second is wider than 25 px at scale 1.
    mark.halfTick = pps > scaledThreshold(50);
    return mark;
}

// Example: 3723500 ms gives hours 1, minutes 3723/60 = 62 % 60 = 2 and seconds 3, so "01:02:03".
// Since hours are not wrapped, 90000000 ms gives "25:00:00".
QString TimeLineGraduation::msToString(qint64 ms)
{
    const qint64 hours = ms / 3600000;
    const int minutes = int(float(ms / 1000) / 60) % 60;
    const int seconds = int((ms / 1000) % 60);
    return QString::asprintf("%02lld:%02d:%02d", static_cast<long long>(hours), minutes, seconds);
}

// The box is 90 scaled px wide, centred on the tick, in the lower half of the ruler. At scale 1
// with x = 20, the left edge would be -25, so the box is pushed to 0 and left-aligned. With x =
// 980 on a 1000 px ruler, the right edge would be 1025, so the box moves to 910 and is
// right-aligned.
QRect TimeLineGraduation::labelBox(int x, int rulerWidth, int height, int *alignment)
{
    const int half = height / 2;
    QRect box(x - UiScale::scaled(45), half, UiScale::scaled(90), half);
    if (box.left() <= 0) {
        box.moveLeft(0);
        *alignment = Qt::AlignLeft | Qt::AlignTop;
    } else if (box.left() + box.width() <= rulerWidth) {
        *alignment = Qt::AlignCenter;
    } else {
        box.moveLeft(rulerWidth - box.width());
        *alignment = Qt::AlignRight | Qt::AlignTop;
    }
    return box;
}

void TimeLineGraduation::paintEvent(QPaintEvent *event)
{
    // Returning here also keeps the divisions by pixelsPerSecond below away from zero.
    if (lengthSeconds < 0 || pixelsPerSecond <= 0)
        return;
    const int h = height();
    const int quarter = h / 4;
    const int half = h / 2;
    QPainter painter(this);
    QPen tickPen(skinColour("drawlinecolor"), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen textPen(skinColour("drawtextcolor"), 1.0);
    QFont font("Arial");
    font.setPointSize(std::max(1, UiScale::scaled(6)));
    painter.setFont(font);

    // Only the seconds whose ticks or labels can reach the exposed strip are
    // drawn; a label box reaches 45 px either side of its tick, or a whole
    // box width when it is pushed against an edge.
    const QRect exposed = event->rect();
    const double reach = UiScale::scaled(90) + 2;
    const double lastSecond = std::floor(lengthSeconds);
    // Example: with the exposed left edge at 500, 30 px/s and a reach of 92 (scale 1), first =
    // floor(408 / 30) = 13. last never passes the ruler's final whole second.
    const double first = std::max(0.0, std::floor((exposed.left() - reach) / pixelsPerSecond));
    const double last =
        std::min(lastSecond, std::ceil((exposed.right() + reach) / pixelsPerSecond));
    for (double i = first; i <= last; ++i) {
        const int second = int(i);
        // The tick x is truncated. The half tick below is computed from the unrounded product, so
        // it falls at the true half second.
        const int x = int(pixelsPerSecond * second);
        const Mark mark = markAt(second, pixelsPerSecond);
        // One pen is reused for every second, so its width is set again each time; the half tick
        // leaves it at 1.
        tickPen.setWidthF(mark.longTick ? 2.0 : 1.0);
        painter.setPen(tickPen);
        painter.drawLine(x, 0, x, mark.longTick ? half : quarter);
        if (mark.halfTick) {
            tickPen.setWidthF(1.0);
            painter.setPen(tickPen);
            const int halfX = int(pixelsPerSecond * second + pixelsPerSecond * 0.5);
            painter.drawLine(halfX, 0, halfX, quarter);
        }
        if (mark.label) {
            int alignment = 0;
            const QRect box = labelBox(x, width(), h, &alignment);
            painter.setPen(textPen);
            painter.drawText(box, alignment, msToString(qint64(second) * 1000));
        }
    }
}

void TimeLineGraduation::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The ruler moves with the scrolled content, so its local x is a timeline x. Example: a
    // release at x 450 with 30 px/s seeks to 15.0 s.
    emit seek(qRound(event->localPos().x()) / pixelsPerSecond);
}
