/*
 * Turns a skin's button section into the five look sheets of a LabelButton and keeps them for the
 * ClickOnReleaseButton base, which asks for a look through showLook; lookSheet reads them back.
 */
#include "widgets/LabelButton.h"

#include "skin/SkinHelper_QSetting.h"

namespace MyQtCustom {

LabelButton::LabelButton(QWidget *parent) : ClickOnReleaseButton(parent)
{
    // Registering the pointer type lets clicked(MyQtCustom::LabelButton*) travel over queued
    // connections.
    qRegisterMetaType<MyQtCustom::LabelButton *>("MyQtCustom::LabelButton*");
}

void LabelButton::setSkinConfig(const QString &section, int fontPx, int weight, int radius,
                                int borderWidth, bool left, bool top, bool right, bool bottom)
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    QString sheets[5];
    // State i fills sheet i, in the order normal, light, clicked, disabled, checked.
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
    storeLookSheets(m_sheets, normal, light, clicked, disabled, checked);
    setEnabled(isButtonEnabled());
}

QString LabelButton::lookSheet(int look) const
{
    // Looks out of range, such as -1 or 5, give an empty string.
    return look >= 0 && look < 5 ? m_sheets[look] : QString();
}

} // namespace MyQtCustom
