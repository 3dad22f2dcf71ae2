#pragma once

#include <QString>
#include <QWidget>

#include <string>

class ProfileItemData;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace VESDKManager {
struct V4Style;
}

namespace MyQtCustom {
class BgIconButton;
class BgIconTextButton;
class LabelButton;
} // namespace MyQtCustom

// The editor of one style profile, shown in the side panel in place of the
// profile list. Every control writes its value into the profile's first style
// (or its script information) at once and has the preview drawn again; the
// side panel saves the profile when the editor is closed.
class AttrabuteStyleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AttrabuteStyleWidget(QWidget *parent = nullptr);

    // Fixed layout from the editor's size (no layout managers).
    void Layout();
    void loadSkin();
    // Texts, then the controls whose size follows their text.
    void FlushText();

    void setProfileData(ProfileItemData *profile);
    // Marks the profile modified and has the preview drawn again.
    void updatePreview();
    // Checks the alignment button at `index` (0..8) and plain-styles the rest.
    void styleToggleButton(int index);
    ProfileItemData *profileData() const { return m_profile; }

    // "&HAABBGGRR" -> "AARRGGBB" and back ("AARRGGBB" -> "AABBGGRR"); both
    // strip their prefix from the argument itself.
    static QString assColorToHex(QString &colour);
    static QString hexToAssColor(QString &colour);

    QLabel *titleLabel = nullptr;
    MyQtCustom::LabelButton *resetButton = nullptr;
    MyQtCustom::BgIconTextButton *exitEditButton = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *contentWidget = nullptr;

    QWidget *fontGroup = nullptr;
    QWidget *fontGroupFrame = nullptr;
    QLabel *fontLabel = nullptr;
    QComboBox *fontFamilyComboBox = nullptr;
    QLabel *sizeLabel = nullptr;
    QSpinBox *fontSizeSpinBox = nullptr;
    QLabel *colorLabel = nullptr;
    MyQtCustom::LabelButton *fontColorButton = nullptr;
    QLabel *alphaLabel = nullptr;
    QSpinBox *fontAlpaSpinBox = nullptr;
    QLabel *spacingLabel = nullptr;
    QSpinBox *fontspacingSpinBox = nullptr;
    QLabel *angleLabel = nullptr;
    QSpinBox *rotateSpinBox = nullptr;

    QWidget *fontStyleGroup = nullptr;
    QWidget *fontStyleGroupFrame = nullptr;
    MyQtCustom::BgIconButton *fontBoldButton = nullptr;
    MyQtCustom::BgIconButton *fontitalicButton = nullptr;
    MyQtCustom::BgIconButton *fontunderlineButton = nullptr;
    MyQtCustom::BgIconButton *fontdellineButton = nullptr;
    MyQtCustom::BgIconButton *wordwrapButton = nullptr;

    QWidget *marginGroup = nullptr;
    QWidget *marginGroupFrame = nullptr;
    QLabel *marginLabel = nullptr;
    QLabel *leftLabel = nullptr;
    QSpinBox *leftspecSpinBox = nullptr;
    QLabel *rightLabel = nullptr;
    QSpinBox *rightspecSpinBox = nullptr;
    QLabel *verticalLabel = nullptr;
    QSpinBox *verspecSpinBox = nullptr;

    QWidget *alignGroup = nullptr;
    QWidget *alignGroupFrame = nullptr;
    QLabel *alignmentLabel = nullptr;
    MyQtCustom::BgIconButton *alignButton[9] = {};

    QWidget *outlineGroup = nullptr;
    QWidget *outlineGroupFrame = nullptr;
    QLabel *outlineLabel = nullptr;
    QSpinBox *outlineSpinBox = nullptr;
    MyQtCustom::LabelButton *outlineColorButton = nullptr;
    QLabel *outlineAlphaLabel = nullptr;
    QSpinBox *outlineAlpaSpinBox = nullptr;

    QWidget *shadowGroup = nullptr;
    QWidget *shadowGroupFrame = nullptr;
    QLabel *shadowLabel = nullptr;
    QSpinBox *shadowSpinBox = nullptr;
    MyQtCustom::LabelButton *shadowColorButton = nullptr;
    QLabel *shadowAlphaLabel = nullptr;
    QSpinBox *shadowAlpaSpinBox = nullptr;

    QWidget *backgroundGroup = nullptr;
    QWidget *backgroundGroupFrame = nullptr;
    QLabel *backgroundLabel = nullptr;
    MyQtCustom::LabelButton *bgImageButton1 = nullptr;
    MyQtCustom::LabelButton *bgImageButton2 = nullptr;

signals:
    void closewidget();
    void resetwidget();

public slots:
    void i1_fontFamilyComboBox_slots();
    void i1_fontSizeSpinBox_slots();
    void i1_fontspacingSpinBox_slots();
    void i1_rotateSpinBox_slots();
    void i1_fontColorButton_slots();
    void i1_fontAlpaSpinBox_slots();
    void i2_fontBoldButton_slots();
    void i2_fontitalicButton_slots();
    void i2_fontunderlineButton_slots();
    void i2_fontdellineButton_slots();
    void i2_wordwrapButton_slots();
    void i3_leftspecSpinBox_slots();
    void i3_rightspecSpinBox_slots();
    void i3_verspecSpinBox_slots();
    void i4_alignButton_slots(MyQtCustom::BgIconButton *button);
    void i5_outlineSpinBox_slots();
    void i5_outlineColorButton_slots();
    void i5_alpaSpinBox_slots();
    void i6_shadowSpinBox_slots();
    void i6_shadowColorButton_slots();
    void i6_alpaSpinBox_slots();
    void i7_bgImageButton1_slots();

private:
    VESDKManager::V4Style *editedStyle() const;
    // Writes a number into the edited style when it differs, then applies.
    void setStyleNumber(int VESDKManager::V4Style::*field, int value);
    void toggleStyleFlag(int VESDKManager::V4Style::*field, MyQtCustom::BgIconButton *button);
    void chooseColour(std::string VESDKManager::V4Style::*field, MyQtCustom::LabelButton *swatch);
    void setColourAlpha(std::string VESDKManager::V4Style::*field, int alpha);
    // Shows the colour (swatch form "AARRGGBB") on a swatch, without its alpha.
    void showSwatch(MyQtCustom::LabelButton *swatch, const QString &hex);
    void loadColour(const std::string &colour, MyQtCustom::LabelButton *swatch,
                    QSpinBox *alpha);
    void applyChange();

    ProfileItemData *m_profile = nullptr;
    // The editor always edits the profile's first style.
    int m_styleIndex = 0;
};
