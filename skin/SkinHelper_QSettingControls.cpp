// Style sheets of menus, check boxes, radio buttons, combo boxes and text fields.
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"

#include "common/IconHelper.h"
#include "common/PictureFile.h"
#include "common/QCommonUtils.h"

#include <QColor>
#include <QFile>
#include <QPixmap>

using MyQtCustom::UiScale;

namespace {

// Plain decimal text of an int, used for every number in these sheets.
QString num(int value)
{
    return QString::number(value);
}

} // namespace

// Item width, height and font size are scaled, while the 6px paddings and the separator margins
// are fixed. The bordercolor key draws the frame, the selected item's border and the separators.
QString SkinHelper_QSetting::GetQMenuQSS(int itemMinWidth, int itemHeight, int fontSize,
                                         QString section)
{
    QString sheet;
    sheet += "QMenu{border:1px solid " + GetValue(section, "bordercolor") +
             ";background-color:" + GetValue(section, "bgcolor") +
             ";padding-top: 6px;padding-bottom: 6px;}";
    // The font shorthand carries only a pixel size, so a scaled size of 13 gives "font: 13px".
    sheet += "QMenu::item{min-width:" + num(UiScale::scaled(itemMinWidth)) +
             "px;height:" + num(UiScale::scaled(itemHeight)) +
             "px;background-color:" + GetValue(section, "bgcolor") +
             " ;color:" + GetValue(section, "txtcolor") +
             ";font: " + num(UiScale::scaled(fontSize)) +
             "px; padding-left: 6px;padding-right: 6px;}";
    sheet += "QMenu::item:selected{border-color:" + GetValue(section, "bordercolor") +
             ";color:" + GetValue(section, "selecttxtcolor") +
             ";background-color:" + GetValue(section, "selectbgcolor") + ";}";
    sheet += "QMenu::item:!enabled{color:" + GetValue(section, "disabledtxtcolor") + ";}";
    sheet += "QMenu::separator{height: 1px;background-color:" + GetValue(section, "bordercolor") +
             ";margin-left: 10px;margin-right: 10px;margin-top: 5px;margin-bottom: 5px;}";
    return sheet;
}

// Replaces three of the six indicator images with pictures drawn from an icon-font glyph and keeps
// those pictures as PNG files. Whenever a step cannot go on, the function returns or skips that
// picture, so the skin's image stays in that slot.
void SkinHelper_QSetting::applyIconFontImages(const QString &section, int fontSize,
                                              int indicatorSize, const QString &group,
                                              const QString &stem, QStringList &images, int first)
{
    const QString glyph = GetValue(section, "icon_" + group + "_FontAwesone_text");
    // Without a glyph key, the skin's images stay as they are.
    if (glyph.isEmpty())
        return;
    bool ok = false;
    // The glyph is a hexadecimal code. Text that does not parse is drawn as code 0 rather than
    // skipped.
    int code = glyph.toInt(&ok, 16);
    if (!ok)
        code = 0;

    const QString folder = MyQtCustom::QCommonUtils::GetMainTempFolder(section);
    if (folder.isEmpty())
        return; // no private folder to keep the pictures in: Qt's own indicator stays
    const char *states[] = {"normal", "hover", "press"};
    // Index 0 to 2 maps normal, hover and press to slots first to first+2. This matches
    // indicatorSheet's order of plain, :hover and :pressed images.
    for (int index = 0; index < 3; ++index) {
        const QString state = states[index];
        // The name carries the state and the unscaled indicatorSize. For example, stem
        // "/icon_uncheck_", state "hover" and size 16 give "<folder>/icon_uncheck_hover_16.png".
        const QString path = folder + stem + state + "_" + num(indicatorSize) + ".png";
        // A file once drawn is reused as it is, by this and later runs; one
        // that cannot be read (cut short by a full disk) is drawn again.
        bool drawn = PictureFile::isWhole(path);
        if (!drawn) {
            // Removes any unreadable leftover before drawing the picture anew.
            QFile::remove(path);
            QColor color;
            color.setNamedColor(GetValue(section, "icon_" + group + "_FontAwesone_color_" + state));
            const int side = UiScale::scaled(indicatorSize);
            // The glyph is drawn a quarter of the side larger than the text, so a scaled font size
            // of 12 and a side of 16 give a pixel size of 16.
            const int pixelSize = UiScale::scaled(fontSize) + side / 4;
            // qMax clamps negative sizes to 0 before the unsigned cast, where a negative int would
            // otherwise become a huge number.
            const QPixmap glyphPicture = MyQtCustom::IconHelper::getPixmap(
                MyQtCustom::ImageFontAwesome, color, code,
                static_cast<unsigned int>(qMax(pixelSize, 0)),
                static_cast<unsigned int>(qMax(side, 0)), static_cast<unsigned int>(qMax(side, 0)),
                Qt::AlignHCenter | Qt::AlignVCenter);
            QString error;
            // On failure the warning is logged and the skin's image keeps its slot.
            drawn = PictureFile::write(path, glyphPicture.toImage(), &error);
            if (!drawn)
                qWarning("%s", error.toUtf8().constData());
        }
        if (drawn)
            images[first + index] = path;
    }
}

// Writes the text colours for each state, then the indicator size and six images. `images` must
// hold at least six paths in the order unchecked normal, hover, pressed, then checked normal,
// hover, pressed; both callers build exactly that list.
QString SkinHelper_QSetting::indicatorSheet(const QString &className, int fontSize,
                                            int indicatorSize, const QString &section,
                                            const QStringList &images)
{
    const QString &c = className;
    QString sheet;
    sheet += c + " {border:none;color: " + GetValue(section, "txtcolor") +
             ";font: " + num(UiScale::scaled(fontSize)) + "px;}";
    sheet += c + "::enabled:checked {color: " + GetValue(section, "checked_txtcolor") + ";}";
    sheet += c + "::enabled:!checked {color: " + GetValue(section, "uncheck_txtcolor") + ";}";
    sheet += c + "::enabled:hover {color: " + GetValue(section, "hover_txtcolor") + ";}";
    sheet += c + "::!enabled {color: " + GetValue(section, "disabled_txtcolor") + ";}";
    // Width and height take the same scaled indicatorSize, so the indicator is square.
    sheet += c + "::indicator {width: " + num(UiScale::scaled(indicatorSize)) +
             "px;height: " + num(UiScale::scaled(indicatorSize)) + "px;}";
    sheet += c + "::indicator:unchecked {image: url(" + images[0] + ");}";
    sheet += c + "::indicator:unchecked:hover {image: url(" + images[1] + ");}";
    sheet += c + "::indicator:unchecked:pressed {image: url(" + images[2] + ");} ";
    sheet += c + "::indicator:checked {image: url(" + images[3] + ");}";
    sheet += c + "::indicator:checked:hover {image: url(" + images[4] + ");}";
    sheet += c + "::indicator:checked:pressed {image: url(" + images[5] + ");}";
    return sheet;
}

// The six keys are read in the order indicatorSheet expects. The icon-font pass may then overwrite
// slots 0 to 2 with the unchecked group and slots 3 to 5 with the checked group.
QString SkinHelper_QSetting::GetQCheckBoxQSS(int fontSize, int indicatorSize, QString section,
                                             bool useIconFont)
{
    QStringList images;
    for (const char *key : {"icon_uncheck", "icon_uncheck_hover", "icon_uncheck_press",
                            "icon_checked", "icon_checked_hover", "icon_checked_press"})
        images << GetValue(section, key);
    if (useIconFont) {
        applyIconFontImages(section, fontSize, indicatorSize, "uncheck", "/icon_uncheck_", images,
                            0);
        applyIconFontImages(section, fontSize, indicatorSize, "checked", "/icon_check_", images, 3);
    }
    return indicatorSheet("QCheckBox", fontSize, indicatorSize, section, images);
}

// Reads the same six image keys as the check box but never draws icon-font pictures.
QString SkinHelper_QSetting::GetQRadioButtonQSS(int fontSize, int indicatorSize, QString section)
{
    QStringList images;
    for (const char *key : {"icon_uncheck", "icon_uncheck_hover", "icon_uncheck_press",
                            "icon_checked", "icon_checked_hover", "icon_checked_press"})
        images << GetValue(section, key);
    return indicatorSheet("QRadioButton", fontSize, indicatorSize, section, images);
}

// The four paddings, the radius and the 1px borders are written as passed. Font size, item height
// and the drop-down's sizes are scaled.
QString SkinHelper_QSetting::GetQComboBoxQSS(int fontSize, int itemHeight, int radius,
                                             int paddingLeft, int paddingRight, int paddingTop,
                                             int paddingBottom, QString section)
{
    const QString &s = section;
    QString sheet;
    // combobox-popup:0 selects the list-style pop-up, so the QAbstractItemView rules below style
    // it.
    sheet += "QComboBox{combobox-popup:0;border: 1px solid " + GetValue(s, "bordercolor") +
             ";border-radius: " + num(radius) + "px;padding-left: " + num(paddingLeft) +
             "px;padding-right: " + num(paddingRight) + "px;padding-top: " + num(paddingTop) +
             "px;padding-bottom: " + num(paddingBottom) + "px;color:" + GetValue(s, "txtcolor") +
             ";font-size:" + num(UiScale::scaled(fontSize)) +
             "px;background-color: " + GetValue(s, "bgcolor") + ";}";
    sheet += "QComboBox:hover{border:1px solid " + GetValue(s, "selectbordercolor") + ";}";
    sheet += "QComboBox:!enabled{border: 1px solid " + GetValue(s, "disabledbordercolor") +
             ";color:" + GetValue(s, "disabledtxtcolor") +
             ";background-color: " + GetValue(s, "disabledbgcolor") + ";}";
    // The drop-down area and its arrow share the width key downarrow_width. The area's right
    // corners take the frame's radius, so it fits inside the rounded border.
    sheet += "QComboBox::drop-down{subcontrol-origin: padding; subcontrol-position: top "
             "right;width: " +
             num(UiScale::scaled(skinNumber(s, "downarrow_width"))) +
             "px;border-left-width: 0px;border-left-color: " + GetValue(s, "bordercolor") +
             ";border-left-style:solid;border-top-right-radius: " + num(radius) +
             "px;border-bottom-right-radius: " + num(radius) + "px;}";
    // A width or height key holding anything but a decimal integer becomes 0px.
    sheet +=
        "QComboBox::down-arrow {width:" + num(UiScale::scaled(skinNumber(s, "downarrow_width"))) +
        "px;height:" + num(UiScale::scaled(skinNumber(s, "downarrow_height"))) + "px;image: url(" +
        GetValue(s, "downarrow_image") + ");padding-right:6px;}";
    sheet += "QComboBox QAbstractItemView{border: 1px solid " + GetValue(s, "bordercolor") +
             "; color:" + GetValue(s, "txtcolor") +
             ";selection-background-color:" + GetValue(s, "selectbgcolor") +
             ";background-color: " + GetValue(s, "bgcolor") + ";}";
    sheet +=
        "QComboBox QAbstractItemView::item{height:" + num(UiScale::scaled(itemHeight)) + "px;}";
    // Hover and selection look the same, both using selecttxtcolor on selectbgcolor.
    sheet += "QComboBox QAbstractItemView::item:hover{color:" + GetValue(s, "selecttxtcolor") +
             ";background-color:" + GetValue(s, "selectbgcolor") + ";}";
    sheet += "QComboBox QAbstractItemView::item:selected{color:" + GetValue(s, "selecttxtcolor") +
             ";background-color:" + GetValue(s, "selectbgcolor") + ";}";

    // The pop-up list's scroll bars: thin, transparent, without step buttons.
    const QString prefix = "QComboBox QAbstractScrollArea ";
    // These sizes are fixed and not scaled: bars 10px thick, handles at least 30px long with a 5px
    // radius, half the thickness.
    sheet += prefix + "QScrollBar:vertical{background:transparent;width:10px;}";
    sheet += prefix + "QScrollBar::handle:vertical{background:" + GetValue(s, "handlecolor") +
             ";min-height: 30px;border-radius:5px;}";
    sheet += prefix + "QScrollBar::add-line:vertical {border: 0px;background:transparent;"
                      "height: 0px;subcontrol-position: bottom;subcontrol-origin: margin;}";
    sheet += prefix + "QScrollBar::sub-line:vertical {border: 0px;background:transparent;"
                      "height: 0px;subcontrol-position: top;subcontrol-origin: margin;}";
    sheet += prefix + "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical "
                      "{border: 0px;width: 0px;height: 0px;background: transparent;}";
    sheet += prefix + "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
                      "{background: transparent;}";
    // The horizontal rules repeat the vertical ones, with height and min-width in place of width
    // and min-height.
    sheet += prefix + "QScrollBar:horizontal{background:transparent;height:10px;}";
    sheet += prefix + "QScrollBar::handle:horizontal{background:" + GetValue(s, "handlecolor") +
             ";min-width: 30px;border-radius:5px;}";
    sheet += prefix + "QScrollBar::add-line:horizontal {border: 0px;background:transparent;"
                      "height: 0px;subcontrol-position: bottom;subcontrol-origin: margin;}";
    sheet += prefix + "QScrollBar::sub-line:horizontal {border: 0px;background:transparent;"
                      "height: 0px;subcontrol-position: top;subcontrol-origin: margin;}";
    sheet += prefix + "QScrollBar::up-arrow:horizontal, QScrollBar::down-arrow:horizontal "
                      "{border: 0px;width: 0px;height: 0px;background: transparent;}";
    sheet += prefix + "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal "
                      "{background: transparent;}";
    return sheet;
}

// Used for both line and text edits: one frame rule, then enabled, hover-or-focus and disabled
// rules. Only the font size is scaled.
QString SkinHelper_QSetting::textFieldSheet(const QString &className, int fontSize, int borderWidth,
                                            int radius, const QString &section)
{
    const QString &c = className;
    QString sheet;
    sheet += c + "{color:" + GetValue(section, "txtcolor") + ";border:" + num(borderWidth) +
             "px solid " + GetValue(section, "bordercolor") + ";border-radius: " + num(radius) +
             "px;" + "font-size:" + num(UiScale::scaled(fontSize)) +
             "px;background-color: " + GetValue(section, "bgcolor") + ";}";
    sheet += c + ":enabled{color:" + GetValue(section, "txtcolor") + ";}";
    // Hover and focus share one border colour, selectbordercolor.
    sheet += c + ":enabled:hover," + c +
             ":enabled:focus{border-color:" + GetValue(section, "selectbordercolor") + ";}";
    // The disabled rule changes only the border and text colours; the background stays bgcolor.
    sheet += c + ":!enabled{border-color:" + GetValue(section, "disabledbordercolor") +
             ";color:" + GetValue(section, "disabledtxtcolor") + ";}";
    return sheet;
}

QString SkinHelper_QSetting::GetQLineEditQSS(int fontSize, int borderWidth, int radius,
                                             QString section)
{
    return textFieldSheet("QLineEdit", fontSize, borderWidth, radius, section);
}

QString SkinHelper_QSetting::GetQTextEditQSS(int fontSize, int borderWidth, int radius,
                                             QString section)
{
    return textFieldSheet("QTextEdit", fontSize, borderWidth, radius, section);
}
