/*
 * Builds a button from three children: a background, an icon area and a text label. Their sheets
 * and pictures are kept for each look. Sheets come either from the skin through setSkinConfig or
 * directly from the two sheet setters, and pictures go into four slots. Each setter shows the
 * stored look again through setEnabled or applyStoredLook. showLook, called by the
 * ClickOnReleaseButton base on hover, press, release and state changes, takes each part's sheet
 * for the look and maps the look onto one of the four pictures.
 */
#include "widgets/BgIconTextButton.h"

#include "skin/SkinHelper_QSetting.h"
#include "widgets/PictureBrush.h"

#include <QLabel>

namespace MyQtCustom {

namespace {
// Slots of m_pixmaps. There is no clicked picture, so there is one slot fewer than the five looks.
enum Picture { NormalPicture = 0, LightPicture = 1, DisabledPicture = 2, CheckedPicture = 3 };
} // namespace

BgIconTextButton::BgIconTextButton(QWidget *parent) : ClickOnReleaseButton(parent)
{
    qRegisterMetaType<MyQtCustom::BgIconTextButton *>("MyQtCustom::BgIconTextButton*");
    m_background = new QWidget(this);
    m_icon = new QWidget(this);
    m_text = new QLabel(this);
}

void BgIconTextButton::setSkinConfig(const QString &section, int fontPx, int weight, int radius,
                                     int borderWidth, bool left, bool top, bool right, bool bottom)
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    // States 0 to 4 follow ButtonLook order. A first argument of 0 asks for the background sheets
    // and 1 for the text sheets, which get no border.
    for (int state = 0; state < 5; ++state) {
        m_bgSheets[state] = skin->GetButtonSheet(0, section, state, fontPx, weight, radius,
                                                 borderWidth, left, top, right, bottom);
    }
    applyStoredLook();
    for (int state = 0; state < 5; ++state) {
        m_textSheets[state] = skin->GetButtonSheet(1, section, state, fontPx, weight, radius, 0,
                                                   false, false, false, false);
    }
    applyStoredLook();
}

void BgIconTextButton::setBgStyeSheet(const QString &normal, const QString &light,
                                      const QString &clicked, const QString &disabled,
                                      const QString &checked)
{
    storeLookSheets(m_bgSheets, normal, light, clicked, disabled, checked);
    setEnabled(isButtonEnabled());
}

void BgIconTextButton::setTextStyeSheet(const QString &normal, const QString &light,
                                        const QString &clicked, const QString &disabled,
                                        const QString &checked)
{
    storeLookSheets(m_textSheets, normal, light, clicked, disabled, checked);
    setEnabled(isButtonEnabled());
}

void BgIconTextButton::setIconPixmap(const QPixmap &normal, const QPixmap &light,
                                     const QPixmap &disabled, const QPixmap &checked)
{
    m_pixmaps[NormalPicture] = normal;
    m_pixmaps[LightPicture] = light;
    m_pixmaps[DisabledPicture] = disabled;
    m_pixmaps[CheckedPicture] = checked;
    // Unlike BgIconButton, new pictures show at once, because the stored look is applied again.
    setEnabled(isButtonEnabled());
}

void BgIconTextButton::setIconRotate(int degrees)
{
    for (int picture : {NormalPicture, LightPicture, DisabledPicture})
        m_pixmaps[picture] = rotatedPicture(m_pixmaps[picture], degrees);
}

void BgIconTextButton::setGeometry(int x, int y, int w, int h)
{
    QWidget::setGeometry(x, y, w, h);
    // Only the background follows the button's size; the icon and text are placed by their own
    // geometry setters.
    m_background->setGeometry(0, 0, w, h);
}

void BgIconTextButton::setIconGeometry(int x, int y, int w, int h)
{
    m_background->setGeometry(0, 0, width(), height());
    m_icon->setGeometry(x, y, w, h);
}

void BgIconTextButton::setTextGeometry(int x, int y, int w, int h)
{
    m_background->setGeometry(0, 0, width(), height());
    m_text->setGeometry(x, y, w, h);
}

int BgIconTextButton::setTextadjustSize()
{
    m_text->adjustSize();
    // For example, a label that fits at 62 pixels returns 72.
    return m_text->width() + 10;
}

void BgIconTextButton::showLook(ButtonLook look)
{
    // Indexed by look, with clicked using the light picture; for example, DisabledLook (3) reads
    // slot 2.
    static const int pictureOf[5] = {NormalPicture, LightPicture, LightPicture, DisabledPicture,
                                     CheckedPicture};
    const QPixmap &picture = m_pixmaps[pictureOf[look]];
    // Sheets are set even when empty, so an empty sheet clears that part's style; showLookSheet
    // skips sheets that have not changed.
    showLookSheet(m_background, m_bgSheets[look]);
    showLookSheet(m_text, m_textSheets[look]);
    // A missing picture leaves the icon area with the button's own palette;
    // a missing hover picture leaves it as it is.
    if (picture.isNull() && look != LightLook && look != ClickedLook) {
        m_icon->setPalette(palette());
        m_icon->setAutoFillBackground(true);
    } else if (!picture.isNull()) {
        showPictureOn(m_icon, picture, palette());
    }
}

} // namespace MyQtCustom
