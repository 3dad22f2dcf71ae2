/*
 * Paints the label's window background in a named colour that follows its state. setColor and
 * leave use the normal colour, enter uses the hover colour, and disabling uses the disabled
 * colour. Enter and leave repaint only while enabled, and an empty name leaves the current paint
 * in place. A click is reported on release, and only while enabled and when isClickRelease accepts
 * the button and position.
 */
#include "widgets/MyTempButton1.h"

#include "widgets/PictureBrush.h"

#include <QMouseEvent>

namespace MyQtCustom {

MyTempButton1::MyTempButton1(QWidget *parent) : QLabel(parent) {}

void MyTempButton1::paintColour(const QString &name)
{
    QColor colour;
    colour.setNamedColor(name);
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window, colour);
    setPalette(palette);
    // A QLabel does not fill its background unless this is set, so without it the Window brush
    // would not show.
    setAutoFillBackground(true);
}

void MyTempButton1::setColor(const QString &normal, const QString &hover, const QString &disabled)
{
    m_normalColour = normal;
    m_hoverColour = hover;
    m_disabledColour = disabled;
    if (!normal.isEmpty())
        paintColour(normal);
}

void MyTempButton1::setEnabled(bool enabled)
{
    // This hides the non-virtual QWidget::setEnabled, so only calls made through this type update
    // m_enabled and the paint.
    QWidget::setEnabled(enabled);
    m_enabled = enabled;
    const QString &name = enabled ? m_normalColour : m_disabledColour;
    if (!name.isEmpty())
        paintColour(name);
}

void MyTempButton1::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    if (m_enabled && !m_hoverColour.isEmpty())
        paintColour(m_hoverColour);
}

void MyTempButton1::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (m_enabled && !m_normalColour.isEmpty())
        paintColour(m_normalColour);
}

void MyTempButton1::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
}

void MyTempButton1::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (m_enabled && isClickRelease(this, event->button(), event->pos()))
        emit clicked();
}

} // namespace MyQtCustom
