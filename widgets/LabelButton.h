#pragma once

#include "widgets/ClickOnReleaseButton.h"

#include <QLabel>
#include <QString>

namespace MyQtCustom {

// A text button: a label whose own style sheet changes with its look
// (normal, light, clicked, disabled, checked). Dialog buttons and the text
// buttons of pages and bars are of this kind.
class LabelButton : public ClickOnReleaseButton<LabelButton, QLabel, true>
{
    Q_OBJECT

public:
    explicit LabelButton(QWidget *parent = nullptr);

    // The five sheets from a button section of the skin.
    void setSkinConfig(const QString &section, int fontPx, int weight, int radius, int borderWidth,
                       bool left, bool top, bool right, bool bottom);
    void setBgStyeSheet(const QString &normal, const QString &light, const QString &clicked,
                        const QString &disabled, const QString &checked);

    // The sheet of look 0 normal, 1 light, 2 clicked, 3 disabled, 4 checked.
    QString lookSheet(int look) const;

signals:
    void Pressclicked();
    void clicked();
    void clicked(MyQtCustom::LabelButton *button);
    void mouseEnter();
    void mouseLeave();

private:
    friend class ClickOnReleaseButton<LabelButton, QLabel, true>;
    void showLook(ButtonLook look) { showLookSheet(this, m_sheets[look]); }

    QString m_sheets[5];
};

} // namespace MyQtCustom

Q_DECLARE_METATYPE(MyQtCustom::LabelButton *)
