/*
 * Paints the last frame handed to it at the view's size, keeping its own copy of the pixels so the
 * renderer can reuse its buffer.
 */
#include "timeline/RenderVideo4QWidget.h"

#include "engine/SDKUtils.h"

#include <QPainter>

RenderVideo4QWidget::RenderVideo4QWidget(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void RenderVideo4QWidget::setFrameData(const uchar *data, int w, int h)
{
    if (!data || w < 1 || h < 1)
        return;
    // The buffer is wrapped without copying, then either scaled (which makes a new image) or
    // copied, so m_frame never points into the caller's buffer.
    const QImage wrapped(data, w, h, w * 4, QImage::Format_RGB32);
    // A view of zero size keeps the frame at its own size.
    if (size() != QSize(w, h) && width() > 0 && height() > 0)
        m_frame = wrapped.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else
        m_frame = wrapped.copy();
    update();
}

void RenderVideo4QWidget::resizeRender(int w, int h)
{
    setGeometry(0, 0, w, h);
}

bool RenderVideo4QWidget::initRender(int w, int h)
{
    resizeRender(w, h);
    return true;
}

void RenderVideo4QWidget::swapRedBlue(uchar *data, int w, int h)
{
    VESDKManager::SDKUtils::convertBGRAtoRGBA(data, w, h);
}

void RenderVideo4QWidget::paintEvent(QPaintEvent *event)
{
    if (!m_frame.isNull()) {
        QPainter painter(this);
        painter.drawImage(0, 0, m_frame);
    }
    QWidget::paintEvent(event);
}
