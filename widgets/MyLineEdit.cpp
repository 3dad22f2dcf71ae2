/*
 * Keeps QLineEdit's own mouse handling and adds clicked on an accepted release and doubleClicked
 * on a left double-click.
 */
#include "widgets/MyLineEdit.h"

#include "widgets/PictureBrush.h"

#include <QMouseEvent>

namespace MyQtCustom {

MyLineEdit::MyLineEdit(QWidget *parent) : QLineEdit(parent) {}

void MyLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (isClickRelease(this, event->button(), event->pos()))
        emit clicked();
}

void MyLineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    // Double-clicks with other buttons are ignored.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace MyQtCustom
