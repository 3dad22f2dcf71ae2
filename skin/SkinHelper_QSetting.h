#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The process-wide skin: named colours, image paths and small pixel sizes read
// from one INI file (":/skin/default.ini"), and the builders that turn them
// into a Qt style sheet for each widget kind. A key missing from a section is
// taken from section "main"; a value that neither holds is the empty text.
//
// Every builder returns one complete sheet on one line. Sizes marked as scaled
// are multiplied by g_ScaleDxy and truncated toward zero; the others are
// written as passed, the caller having scaled them where needed.
class SkinHelper_QSetting
{
public:
    // Created on first use, never destroyed.
    static SkinHelper_QSetting *GetInstance();

    SkinHelper_QSetting();

    // Opens `path` (resource paths allowed) as the skin; a missing file gives
    // an empty skin.
    void SetSkinConfigFile(const QString &path);

    QString GetValue(const QString &section, const QString &key);
    // `path` is the section and the key joined by "/".
    QString GetValue(const QString &path);
    QString GetSkinValue(const QString &section, const QString &key);

    // ---- Buttons -------------------------------------------------------------
    // kind 0 styles a QWidget (a button's background), 1 a QLabel; state 0
    // normal, 1 mouse over, 2 pressed, 3 disabled, 4 checked, other normal.
    QString GetButtonSheet(int kind, QString section, int state, int fontSize, int fontWeight,
                           int radius, int borderWidth, bool left, bool top, bool right,
                           bool bottom);
    // Button style 0 to 3 names section "Button1" to "Button4", any other "Button1".
    QString GetButtonSheet(int kind, int buttonStyle, int state, int fontSize, int fontWeight,
                           int radius, int borderWidth, bool left, bool top, bool right,
                           bool bottom);

    // ---- Menus, check boxes and radio buttons ---------------------------------
    QString GetQMenuQSS(int itemMinWidth, int itemHeight, int fontSize, QString section);
    // With `useIconFont`, the indicator images are drawn from the icon-font
    // glyph keys of the section into the private work folder (once per
    // section and size) and used in place of the skin's images.
    QString GetQCheckBoxQSS(int fontSize, int indicatorSize, QString section, bool useIconFont);
    QString GetQRadioButtonQSS(int fontSize, int indicatorSize, QString section);

    // ---- Text fields and combo boxes --------------------------------------------
    QString GetQComboBoxQSS(int fontSize, int itemHeight, int radius, int paddingLeft,
                            int paddingRight, int paddingTop, int paddingBottom, QString section);
    QString GetQLineEditQSS(int fontSize, int borderWidth, int radius, QString section);
    QString GetQTextEditQSS(int fontSize, int borderWidth, int radius, QString section);

    // ---- Spin boxes and time edits ------------------------------------------------
    QString GetQSpinBoxQSS(int fontSize, int borderWidth, int radius, QString section);
    QString GetQDoubleSpinBoxQSS(int fontSize, int borderWidth, int radius, QString section);
    QString GetQTimeEditQSS(int fontSize, int borderWidth, int radius, QString section);

    // ---- Bars ------------------------------------------------------------------------
    QString GetQProgressBarQSS(QString textAlign, int radius, int chunkWidth, float chunkMargin,
                               QString section);
    QString GetQScrollBarQSS(QString orientation, int thickness, QString section);
    QString GetQSliderQSS(QString orientation, int grooveThickness, int handleSize,
                          QString section);

    // ---- Splitters, tooltips, trees, group boxes and tab widgets ----------------------
    QString GetQSplitterQSS(QString section);
    QString GetQToolTipQSS(int fontSize, int borderWidth, int radius, int minWidth, int height,
                           QString section);
    QString GetQTreeWidgetQSS(int itemHeight, int fontSize, int radius, int borderWidth, bool left,
                              bool top, bool right, bool bottom, QString section);
    QString GetQGroupBoxQSS(int titleFontSize, int borderWidth, int radius, QString section);
    QString GetQTabWidgetQSS(int tabFontSize, int tabBorderWidth, int paneBorderWidth,
                             int tabRadius, int tabMinWidth, int tabHeight, QString section);

    static SkinHelper_QSetting *g_SkinHelper_QSettingManager_Instance;

private:
    // The spin box family differs only in the class name and whether the
    // disabled rule is written.
    QString spinBoxSheet(const QString &className, int fontSize, int borderWidth, int radius,
                         const QString &section, bool withDisabledRule);
    QString textFieldSheet(const QString &className, int fontSize, int borderWidth, int radius,
                           const QString &section);
    QString indicatorSheet(const QString &className, int fontSize, int indicatorSize,
                           const QString &section, const QStringList &images);
    // The pixel number a skin key holds, 0 when it is not a decimal integer.
    int skinNumber(const QString &section, const QString &key);
    // Draws one group's three indicator images from the icon font, replacing
    // the entries of `images` from `first` on where a file exists.
    void applyIconFontImages(const QString &section, int fontSize, int indicatorSize,
                             const QString &group, const QString &stem, QStringList &images,
                             int first);

    QSettings *settings;
};
