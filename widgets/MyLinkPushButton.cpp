/*
 * Swaps the label's text with the pointer: hover text on enter, normal text on leave and pressed
 * text on a left press. It emits clicked on an accepted release.
 */
#include "widgets/MyLinkPushButton.h"

#include "widgets/PictureBrush.h"

#include <QMouseEvent>

namespace MyQtCustom {

MyLinkPushButton::MyLinkPushButton(QWidget *parent) : QLabel(parent) {}

void MyLinkPushButton::setLinkText(const QString &normal, const QString &hover,
                                   const QString &pressed)
{
    m_normalText = normal;
    m_hoverText = hover;
    m_pressedText = pressed;
    // The normal text shows at once, before any pointer event.
    setText(normal);
}

void MyLinkPushButton::enterEvent(QEvent *event)
{
    setText(m_hoverText);
    QLabel::enterEvent(event);
}

void MyLinkPushButton::leaveEvent(QEvent *event)
{
    setText(m_normalText);
    QLabel::leaveEvent(event);
}

void MyLinkPushButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setText(m_pressedText);
    QLabel::mousePressEvent(event);
}

void MyLinkPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The click is judged before QLabel handles the release; the pressed text stays until the
    // pointer leaves.
    const bool click = isClickRelease(this, event->button(), event->pos());
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

} // namespace MyQtCustom
