/*
 * Keeps QLabel's mouse handling and emits clicked after a release that isClickRelease accepts for
 * this label.
 */
#include "widgets/MyLabel.h"

#include "widgets/PictureBrush.h"

#include <QMouseEvent>

namespace MyQtCustom {

MyLabel::MyLabel(QWidget *parent) : QLabel(parent) {}

void MyLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
}

void MyLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (isClickRelease(this, event->button(), event->pos()))
        emit clicked();
}

} // namespace MyQtCustom
