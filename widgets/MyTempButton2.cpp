/*
 * A boxed label button that swaps whole style sheets. While enabled, enter sets lightStyleSheet
 * and leave sets normalStyleSheet. A left press emits Pressclicked, and a release accepted by
 * isClickRelease emits clicked() and then clicked(this).
 */
#include "widgets/MyTempButton2.h"

#include "widgets/PictureBrush.h"

#include <QMouseEvent>
#include <QPointer>

namespace MyQtCustom {

MyTempButton2::MyTempButton2(QWidget *parent) : QLabel(parent)
{
    // Registering the pointer type lets clicked(MyTempButton2*) be delivered over queued
    // connections.
    qRegisterMetaType<MyQtCustom::MyTempButton2 *>("MyQtCustom::MyTempButton2*");
    setFrameShape(QFrame::Box);
}

void MyTempButton2::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    m_enabled = enabled;
    // Sheets switch only when a disabled sheet exists, so a button without one keeps whatever
    // sheet it has.
    if (!disabledStyleSheet.isEmpty())
        setStyleSheet(enabled ? normalStyleSheet : disabledStyleSheet);
}

void MyTempButton2::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    if (m_enabled && !lightStyleSheet.isEmpty())
        setStyleSheet(lightStyleSheet);
}

void MyTempButton2::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (m_enabled && !normalStyleSheet.isEmpty())
        setStyleSheet(normalStyleSheet);
}

void MyTempButton2::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (m_enabled && event->button() == Qt::LeftButton)
        emit Pressclicked();
}

void MyTempButton2::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (!m_enabled || !isClickRelease(this, event->button(), event->pos()))
        return;
    // A receiver of clicked() may delete the button. The QPointer is then null, and the second
    // signal is skipped.
    QPointer<MyTempButton2> self(this);
    emit clicked();
    if (self)
        emit clicked(this);
}

} // namespace MyQtCustom
