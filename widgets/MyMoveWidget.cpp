#include "widgets/MyMoveWidget.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTimerEvent>

namespace MyQtCustom {

namespace {
constexpr int kFrameMs = 60;
}

MyMoveWidget::MyMoveWidget(QWidget *parent) : QWidget(parent)
{
    m_currentFrame = m_firstFrame;
}

void MyMoveWidget::start()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = startTimer(kFrameMs, Qt::CoarseTimer);
}

void MyMoveWidget::stop()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
}

void MyMoveWidget::showNextFrame()
{
    const QString name = m_folder + QString::number(m_currentFrame) + ".png";
    QImage image(name);
    if (!image.isNull() && width() > 0 && height() > 0)
        image = image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window,
                     image.isNull() ? QBrush(Qt::transparent) : QBrush(QPixmap::fromImage(image)));
    setPalette(palette);
    setAutoFillBackground(true);
    m_currentFrame = m_currentFrame >= m_lastFrame ? m_firstFrame : m_currentFrame + 1;
}

void MyMoveWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        showNextFrame();
    else
        QWidget::timerEvent(event);
}

} // namespace MyQtCustom
