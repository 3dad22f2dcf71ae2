#include "widgets/BgIconButton.h"

#include "widgets/PictureBrush.h"

#include <QMouseEvent>
#include <QPointer>

namespace MyQtCustom {

BgIconButton::BgIconButton(QWidget *parent) : QWidget(parent)
{
    qRegisterMetaType<MyQtCustom::BgIconButton *>("MyQtCustom::BgIconButton*");
    m_background = new QWidget(this);
    m_icon = new QWidget(this);
}

void BgIconButton::setBgStyeSheet(const QString &normal, const QString &light,
                                  const QString &disabled, const QString &checked)
{
    m_normalSheet = normal;
    m_lightSheet = light;
    m_disabledSheet = disabled;
    m_checkedSheet = checked;
    setEnabled(m_enabled);
}

void BgIconButton::setIconPixmap(const QPixmap &normal, const QPixmap &light,
                                 const QPixmap &disabled, const QPixmap &checked)
{
    m_normalPixmap = normal;
    m_lightPixmap = light;
    m_disabledPixmap = disabled;
    m_checkedPixmap = checked;
}

void BgIconButton::setIconPixmap(const QString &normal, const QString &light,
                                 const QString &disabled, const QString &checked)
{
    setIconPixmap(QPixmap(normal), QPixmap(light), QPixmap(disabled), QPixmap(checked));
}

void BgIconButton::setIconRotate(int degrees)
{
    m_normalPixmap = rotatedPicture(m_normalPixmap, degrees);
    m_lightPixmap = rotatedPicture(m_lightPixmap, degrees);
    m_disabledPixmap = rotatedPicture(m_disabledPixmap, degrees);
}

void BgIconButton::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    m_enabled = enabled;
    applyStoredLook();
}

void BgIconButton::setChecked(bool checked)
{
    m_checked = checked;
    applyStoredLook();
}

void BgIconButton::applyStoredLook()
{
    QPixmap picture;
    if (m_enabled) {
        if (!m_normalSheet.isEmpty())
            m_background->setStyleSheet(m_normalSheet);
        picture = m_normalPixmap;
        if (m_checked) {
            if (!m_checkedSheet.isEmpty())
                m_background->setStyleSheet(m_checkedSheet);
            picture = m_checkedPixmap;
        }
    } else {
        if (!m_disabledSheet.isEmpty())
            m_background->setStyleSheet(m_disabledSheet);
        picture = m_disabledPixmap;
    }
    showPictureOn(m_icon, picture, palette());
}

void BgIconButton::applyLightLook()
{
    // An empty light sheet keeps whatever background shows now.
    if (!m_lightSheet.isEmpty())
        m_background->setStyleSheet(m_lightSheet);
    showPictureOn(m_icon, m_lightPixmap, palette());
}

void BgIconButton::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    if (!m_enabled)
        return;
    applyLightLook();
    emit mouseEnter();
}

void BgIconButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!m_enabled)
        return;
    applyStoredLook();
    emit mouseLeave();
}

void BgIconButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    applyLightLook();
    emit Pressclicked();
}

void BgIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    applyStoredLook();
    if (!rect().contains(event->pos()))
        return;
    // A slot may close the window; the second signal only if we still exist.
    QPointer<BgIconButton> self(this);
    emit clicked();
    if (self)
        emit clicked(this);
}

void BgIconButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(0, 0, width(), height());
    m_icon->setGeometry(0, 0, width(), height());
    applyStoredLook();
}

} // namespace MyQtCustom
