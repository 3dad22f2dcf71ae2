#include "timeline/TrackWaveWidget.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TrackWaveWidget::TrackWaveWidget(QWidget *parent) : QWidget(parent) {}

void TrackWaveWidget::setWaveform(const QImage &waveform, double ratio)
{
    m_waveform = waveform;
    if (waveform.isNull() || width() < 1 || height() < 1) {
        hide();
        return;
    }
    m_from = qBound(0, int(ratio * waveform.width()), waveform.width() - 1);
    update();
    show();
}

void TrackWaveWidget::paintEvent(QPaintEvent *event)
{
    if (m_waveform.isNull() || width() < 1 || height() < 1)
        return;
    const int shownWidth = m_waveform.width() - m_from;
    const double perColumn = double(shownWidth) / width();
    const QRect exposed = event->rect();
    // The whole picture columns under the exposed strip; each one lands where
    // the whole-widget scaling puts it, so strips painted apart line up.
    const int first = std::max(m_from, int(std::floor(m_from + exposed.left() * perColumn)));
    const int last =
        std::min(m_waveform.width(), int(std::ceil(m_from + (exposed.right() + 1) * perColumn)));
    if (last <= first)
        return;
    const int left = int(std::lround((first - m_from) / perColumn));
    const int right = int(std::lround((last - m_from) / perColumn));
    if (right <= left)
        return;
    const QImage part = m_waveform.copy(first, 0, last - first, m_waveform.height());
    QPainter painter(this);
    painter.drawImage(
        left, 0,
        part.scaled(right - left, height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
