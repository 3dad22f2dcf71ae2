/*
 * Draws a picture button from two child widgets: a sheet-styled background under a picture layer,
 * both stretched over the whole button. The setters only store sheets and pictures. The look is
 * shown by showLook, which the shared ClickOnReleaseButton base calls on hover, press, release,
 * setEnabled and setChecked, and which resizeEvent calls after resizing the children. A sheet is
 * applied only when it is non-empty, so an empty sheet keeps the background that was shown before.
 */
#include "widgets/BgIconButton.h"

#include "widgets/PictureBrush.h"

#include <QResizeEvent>

namespace MyQtCustom {

BgIconButton::BgIconButton(QWidget *parent) : ClickOnReleaseButton(parent)
{
    // Registering the pointer type by name lets clicked(BgIconButton*) travel through queued
    // connections.
    qRegisterMetaType<MyQtCustom::BgIconButton *>("MyQtCustom::BgIconButton*");
    m_background = new QWidget(this);
    // Created after the background, so Qt stacks it above the background.
    m_icon = new QWidget(this);
}

void BgIconButton::setBgStyeSheet(const QString &normal, const QString &light,
                                  const QString &disabled, const QString &checked)
{
    m_normalSheet = normal;
    m_lightSheet = light;
    m_disabledSheet = disabled;
    m_checkedSheet = checked;
    // Re-applies the stored look with the new sheets and keeps the enabled state as it was.
    setEnabled(isButtonEnabled());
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

void BgIconButton::showLook(ButtonLook look)
{
    QPixmap picture;
    switch (look) {
    case NormalLook:
    case CheckedLook:
        if (!m_normalSheet.isEmpty())
            showLookSheet(m_background, m_normalSheet);
        picture = m_normalPixmap;
        // The checked look is laid over the normal one, so an empty checked sheet leaves the
        // normal sheet on. The picture is always the checked one, even when it is empty.
        if (look == CheckedLook) {
            if (!m_checkedSheet.isEmpty())
                showLookSheet(m_background, m_checkedSheet);
            picture = m_checkedPixmap;
        }
        break;
    case DisabledLook:
        if (!m_disabledSheet.isEmpty())
            showLookSheet(m_background, m_disabledSheet);
        picture = m_disabledPixmap;
        break;
    case LightLook:
    case ClickedLook:
        // An empty light sheet keeps whatever background shows now.
        if (!m_lightSheet.isEmpty())
            showLookSheet(m_background, m_lightSheet);
        picture = m_lightPixmap;
        break;
    }
    showPictureOn(m_icon, picture, palette());
}

void BgIconButton::resizeEvent(QResizeEvent *event)
{
    ClickOnReleaseButton::resizeEvent(event);
    m_background->setGeometry(0, 0, width(), height());
    m_icon->setGeometry(0, 0, width(), height());
    // Goes back to the stored look, so a resize during hover or press drops that look.
    applyStoredLook();
}

} // namespace MyQtCustom
