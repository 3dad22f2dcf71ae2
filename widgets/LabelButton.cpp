#include "widgets/LabelButton.h"

#include "skin/SkinHelper_QSetting.h"
#include "widgets/PictureBrush.h"

#include <QMouseEvent>
#include <QPointer>

namespace MyQtCustom {

namespace {
enum Look { Normal = 0, Light = 1, Clicked = 2, Disabled = 3, Checked = 4 };
}

LabelButton::LabelButton(QWidget *parent) : QLabel(parent)
{
    qRegisterMetaType<MyQtCustom::LabelButton *>("MyQtCustom::LabelButton*");
}

void LabelButton::setSkinConfig(const QString &section, int fontPx, int weight, int radius,
                                int borderWidth, bool left, bool top, bool right, bool bottom)
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    QString sheets[5];
    for (int state = 0; state < 5; ++state) {
        sheets[state] = skin->GetButtonSheet(1, section, state, fontPx, weight, radius, borderWidth,
                                             left, top, right, bottom);
    }
    setBgStyeSheet(sheets[0], sheets[1], sheets[2], sheets[3], sheets[4]);
}

void LabelButton::setBgStyeSheet(const QString &normal, const QString &light,
                                 const QString &clicked, const QString &disabled,
                                 const QString &checked)
{
    m_sheets[Normal] = normal;
    m_sheets[Light] = light;
    m_sheets[Clicked] = clicked;
    m_sheets[Disabled] = disabled;
    m_sheets[Checked] = checked;
    setEnabled(m_enabled);
}

QString LabelButton::lookSheet(int look) const
{
    return look >= 0 && look < 5 ? m_sheets[look] : QString();
}

void LabelButton::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    m_enabled = enabled;
    applyStoredLook();
}

void LabelButton::setChecked(bool checked)
{
    m_checked = checked;
    applyStoredLook();
}

void LabelButton::applyStoredLook()
{
    if (!m_enabled)
        setStyleSheet(m_sheets[Disabled]);
    else
        setStyleSheet(m_checked ? m_sheets[Checked] : m_sheets[Normal]);
}

void LabelButton::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    if (!m_enabled)
        return;
    setStyleSheet(m_sheets[Light]);
    emit mouseEnter();
}

void LabelButton::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (!m_enabled)
        return;
    applyStoredLook();
    emit mouseLeave();
}

void LabelButton::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    setStyleSheet(m_sheets[Clicked]);
    emit Pressclicked();
}

void LabelButton::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    applyStoredLook();
    if (!isClickRelease(this, event->button(), event->pos()))
        return;
    QPointer<LabelButton> self(this);
    emit clicked();
    if (self)
        emit clicked(this);
}

} // namespace MyQtCustom
