/*
 * Animates the widget's background: on each 60 ms timer tick it loads the current numbered picture
 * from m_folder, caches it at the widget's size and puts it in the palette's Window brush. start
 * and stop only manage that timer.
 */
#include "widgets/MyMoveWidget.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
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
    // Any running timer is killed first so only one drives the frames; otherwise a restart would
    // double the speed.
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
    // Every busy row shows the same few pictures at one size: decode and
    // scale each once, not on every tick of every row.
    const QString key =
        QStringLiteral("MyMoveWidget:%1:%2x%3").arg(name).arg(width()).arg(height());
    QPixmap frame;
    if (!QPixmapCache::find(key, &frame)) {
        QImage image(name);
        // At zero size the picture is cached unscaled.
        if (!image.isNull() && width() > 0 && height() > 0)
            image = image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // A picture that fails to load is not cached, so it is tried again on its next turn; the
        // background is transparent until then.
        if (!image.isNull()) {
            frame = QPixmap::fromImage(image);
            QPixmapCache::insert(key, frame);
        }
    }
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window,
                     frame.isNull() ? QBrush(Qt::transparent) : QBrush(frame));
    setPalette(palette);
    setAutoFillBackground(true);
    // After 24 the count wraps back to 1.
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
