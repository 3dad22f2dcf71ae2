// Style sheets of spin boxes, bars, splitters, tooltips, trees, group boxes and tabs.
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"

using MyQtCustom::UiScale;

namespace {

// Writes an int in plain decimal, so -3 becomes "-3". Every number in these sheets uses it except
// the progress bar's chunk margin.
QString num(int value)
{
    return QString::number(value);
}

} // namespace

// Builds the whole sheet for a spin-box-like class: a frame rule, an optional disabled rule, then
// the up and down buttons with three arrow images each. Font size and arrow sizes are scaled;
// borderWidth and radius are written as passed.
QString SkinHelper_QSetting::spinBoxSheet(const QString &className, int fontSize, int borderWidth,
                                          int radius, const QString &section, bool withDisabledRule)
{
    const QString &c = className;
    const QString &s = section;
    // Closes the url( that each arrow rule opens and appends the arrow's scaled width and height.
    // The keys are read on every call, so all six arrow rules get the same size. A value that is
    // not a decimal integer becomes 0px.
    auto arrowTail = [&]() {
        return ");width: " + num(UiScale::scaled(skinNumber(s, "arrow_width"))) +
               "px;height: " + num(UiScale::scaled(skinNumber(s, "arrow_height"))) + "px;}";
    };

    QString sheet;
    sheet += c + "{font-size:" + num(UiScale::scaled(fontSize)) +
             "px;color:" + GetValue(s, "txtcolor") + ";border: " + num(borderWidth) + "px solid " +
             GetValue(s, "bordercolor") + ";border-radius: " + num(radius) +
             "px;background-color:" + GetValue(s, "bgcolor") + ";}";
    // Only the time edit skips this rule, so a disabled QTimeEdit keeps its normal colours.
    if (withDisabledRule)
        sheet += c + ":!enabled{border: 1px solid " + GetValue(s, "disabledbordercolor") +
                 ";color:" + GetValue(s, "disabledtxtcolor") +
                 ";background-color: " + GetValue(s, "disabledbgcolor") + ";}";
    // Both buttons sit in the border area on the right with a transparent background, so only the
    // arrow image shows. Their width comes from the key arrowbuttonwidth.
    sheet += c + "::up-button{subcontrol-origin: border;subcontrol-position: top right;width: " +
             num(UiScale::scaled(skinNumber(s, "arrowbuttonwidth"))) +
             "px;background-color: transparent;}";
    sheet += c + "::up-arrow{image: url(" + GetValue(s, "up_arrow") + arrowTail();
    sheet += c + "::up-arrow:hover{image: url(" + GetValue(s, "up_arrow_hover") + arrowTail();
    // One rule covers both :disabled and :off, so both states show the same disabled image.
    sheet += c + "::up-arrow:disabled, " + c + "::up-arrow:off {image: url(" +
             GetValue(s, "up_arrow_disabled") + arrowTail();
    sheet += c +
             "::down-button{subcontrol-origin: border;subcontrol-position: bottom right;width: " +
             num(UiScale::scaled(skinNumber(s, "arrowbuttonwidth"))) +
             "px;background-color:transparent;}";
    sheet += c + "::down-arrow{image: url(" + GetValue(s, "down_arrow") + arrowTail();
    sheet += c + "::down-arrow:hover{image: url(" + GetValue(s, "down_arrow_hover") + arrowTail();
    sheet += c + "::down-arrow:disabled, " + c + "::down-arrow:off {image: url(" +
             GetValue(s, "down_arrow_disabled") + arrowTail();
    return sheet;
}

QString SkinHelper_QSetting::GetQSpinBoxQSS(int fontSize, int borderWidth, int radius,
                                            QString section)
{
    return spinBoxSheet("QSpinBox", fontSize, borderWidth, radius, section, true);
}

QString SkinHelper_QSetting::GetQDoubleSpinBoxQSS(int fontSize, int borderWidth, int radius,
                                                  QString section)
{
    return spinBoxSheet("QDoubleSpinBox", fontSize, borderWidth, radius, section, true);
}

QString SkinHelper_QSetting::GetQTimeEditQSS(int fontSize, int borderWidth, int radius,
                                             QString section)
{
    return spinBoxSheet("QTimeEdit", fontSize, borderWidth, radius, section, false);
}

// Radius and chunkWidth are written unscaled, and the border is fixed at 1px.
QString SkinHelper_QSetting::GetQProgressBarQSS(QString textAlign, int radius, int chunkWidth,
                                                float chunkMargin, QString section)
{
    QString sheet;
    sheet += "QProgressBar {background-color:" + GetValue(section, "bgcolor") +
             ";border: 1px solid " + GetValue(section, "bordercolor") +
             ";border-radius: " + num(radius) + "px;text-align:" + textAlign + ";}";
    // The margin is printed with up to six significant digits, so 0.5 gives "0.5px" and 2.0 gives
    // "2px".
    sheet += "QProgressBar::chunk {background-color: " + GetValue(section, "chunkcolor") +
             ";width: " + num(chunkWidth) +
             "px;margin:" + QString::number(static_cast<double>(chunkMargin), 'g', 6) + "px;}";
    return sheet;
}

// The orientation string goes into every selector as given. Only the exact text "vertical" picks
// width and min-height; any other text, "Vertical" included, is laid out as horizontal.
QString SkinHelper_QSetting::GetQScrollBarQSS(QString orientation, int thickness, QString section)
{
    const QString &o = orientation;
    const bool vertical = o == "vertical";
    const QString sizeWord = vertical ? "width" : "height";
    const QString lengthWord = vertical ? "min-height" : "min-width";

    QString sheet;
    sheet += "QScrollBar:" + o + "{border:0px;background:transparent;" + sizeWord + ":" +
             num(thickness) +
             "px;margin-top:0px; margin-bottom:0px;margin-left:0px;margin-right:0px;}";
    // The handle is rounded at half the thickness, rounded down, so thickness 9 gives radius 4.
    // Its length never drops under 50px, and none of these sizes are scaled.
    sheet += "QScrollBar::handle:" + o + " {background: " + GetValue(section, "handlecolor") + ";" +
             sizeWord + ":" + num(thickness) + "px; " + lengthWord +
             ": 50px;border-radius:" + num(thickness / 2) + "px;}";
    // Zero-height step buttons, zero-size arrows and transparent pages leave the handle as the
    // only drawn part.
    sheet += "QScrollBar::add-line:" + o +
             " {border: 0px;background:transparent;height: 0px;subcontrol-position: "
             "bottom;subcontrol-origin: margin;}";
    sheet += "QScrollBar::sub-line:" + o +
             " {border: 0px;background:transparent;height: 0px;subcontrol-position: "
             "top;subcontrol-origin: margin;}";
    sheet += "QScrollBar::up-arrow:" + o + ", QScrollBar::down-arrow:" + o +
             " {border: 0px;width: 0px;height: 0px;background: transparent;}";
    sheet +=
        "QScrollBar::add-page:" + o + ", QScrollBar::sub-page:" + o + " {background: transparent;}";
    return sheet;
}

// Groove and handle sizes are scaled. The handle's border and fill both come from handlecolor, or
// from disabledhandlecolor when the slider is disabled.
QString SkinHelper_QSetting::GetQSliderQSS(QString orientation, int grooveThickness, int handleSize,
                                           QString section)
{
    const QString &o = orientation;
    const QString &s = section;
    const QString sizeWord = o == "vertical" ? "width" : "height";
    const QString handle = num(UiScale::scaled(handleSize));
    // Halved before scaling, so an odd size loses its half pixel first: handleSize 15 becomes 7
    // before it is scaled.
    const QString halfHandle = num(UiScale::scaled(handleSize / 2));
    // Ends in "background:", so the colour appended after it becomes the handle's fill.
    const QString handleTail = ";width: " + handle + "px;height: " + handle + "px;background:";
    // A radius of half the size makes the handle round. The negative top and bottom margins let it
    // reach past the groove by that half.
    const QString handleEnd = ";border-radius: " + halfHandle + "px;margin-top:-" + halfHandle +
                              "px;margin-bottom:-" + halfHandle + "px;}";
    // Opens a gradient that runs from the bottom (y1:1) to the top (y2:0). Each page rule adds
    // four colours at stops 0, 0.25, 0.5 and 1 and then closes it.
    const QString gradient = "{background:qlineargradient(spread:pad, x1:0,y1:1,x2:0,y2:0,stop:0 ";

    QString sheet;
    // Only "vertical" makes the groove's thickness a width; any other orientation sets its height.
    sheet += "QSlider::groove:" + o + " {border: 0px;" + sizeWord + ": " +
             num(UiScale::scaled(grooveThickness)) + "px;background:" + GetValue(s, "bglinecolor") +
             ";border-radius:" + num(UiScale::scaled(grooveThickness / 2)) + "px;}";
    sheet += "QSlider::handle:" + o + "{border: 1px solid " + GetValue(s, "handlecolor") +
             handleTail + GetValue(s, "handlecolor") + handleEnd;
    sheet += "QSlider::handle:" + o + ":!enabled{border: 1px solid " +
             GetValue(s, "disabledhandlecolor") + handleTail + GetValue(s, "disabledhandlecolor") +
             handleEnd;
    sheet += "QSlider::add-page:" + o + gradient + GetValue(s, "addpagecolor1") + ",stop:0.25 " +
             GetValue(s, "addpagecolor2") + ",stop:0.5 " + GetValue(s, "addpagecolor3") +
             ",stop:1 " + GetValue(s, "addpagecolor4") + ");}";
    sheet += "QSlider::sub-page:" + o + gradient + GetValue(s, "subpagecolor1") + ",stop:0.25 " +
             GetValue(s, "subpagecolor2") + ", stop:0.5 " + GetValue(s, "subpagecolor3") +
             ", stop:1 " + GetValue(s, "subpagecolor4") + ");}";
    // Only the sub-page gets a disabled gradient; the add-page keeps its colours when the slider
    // is disabled.
    sheet += "QSlider::sub-page:" + o + ":!enabled" + gradient +
             GetValue(s, "disabledsubpagecolor1") + ",stop:0.25 " +
             GetValue(s, "disabledsubpagecolor2") + ", stop:0.5 " +
             GetValue(s, "disabledsubpagecolor3") + ", stop:1 " +
             GetValue(s, "disabledsubpagecolor4") + ");}";
    return sheet;
}

QString SkinHelper_QSetting::GetQSplitterQSS(QString section)
{
    return "QSplitter{background-color:transparent; border:none;}"
           "QSplitter::handle {background-color:" +
           GetValue(section, "handlecolor") + ";}";
}

// Minimum width, height and font size are scaled. Border width and radius are not, and the 4px
// padding is fixed.
QString SkinHelper_QSetting::GetQToolTipQSS(int fontSize, int borderWidth, int radius, int minWidth,
                                            int height, QString section)
{
    return "QToolTip{min-width: " + num(UiScale::scaled(minWidth)) +
           "px;height:" + num(UiScale::scaled(height)) + "px;border: " + num(borderWidth) +
           "px solid " + GetValue(section, "bordercolor") +
           "; padding:4px; border-radius: " + num(radius) +
           "px;color:" + GetValue(section, "txtcolor") +
           ";font-size:" + num(UiScale::scaled(fontSize)) +
           "px;background-color: " + GetValue(section, "bgcolor") + ";}";
}

QString SkinHelper_QSetting::GetQTreeWidgetQSS(int itemHeight, int fontSize, int radius,
                                               int borderWidth, bool left, bool top, bool right,
                                               bool bottom, QString section)
{
    const QString &s = section;
    QString sides;
    const struct
    {
        const char *name;
        bool on;
    } flags[] = {{"left", left}, {"top", top}, {"right", right}, {"bottom", bottom}};
    // Each side gets borderWidth px in bordercolor when its flag is set and none otherwise, in the
    // order left, top, right, bottom.
    for (const auto &side : flags) {
        const QString property = QString("border-") + side.name + ":";
        if (side.on)
            sides += property + num(borderWidth) + "px solid " + GetValue(s, "bordercolor") + ";";
        else
            sides += property + " none;";
    }

    QString sheet;
    // The text colour comes from the key textcolor, while the selected rule uses selecttxtcolor.
    sheet += "QTreeWidget{background:" + GetValue(s, "bgcolor") +
             ";color: " + GetValue(s, "textcolor") +
             ";font-size:" + num(UiScale::scaled(fontSize)) + "px ;border-radius: " + num(radius) +
             "px;" + sides + "} ";
    sheet += "QTreeWidget::item{height:" + num(UiScale::scaled(itemHeight)) + "px;}";
    // Selected items and branches are styled through QTreeView selectors, which Qt style sheets
    // also apply to QTreeWidget as a subclass. Branches take the tree's background and the
    // selection's background, so the indent column matches its row.
    sheet += "QTreeView::item:selected{background:" + GetValue(s, "selectbgcolor") +
             ";color: " + GetValue(s, "selecttxtcolor") + ";}";
    sheet += "QTreeView::branch{background:" + GetValue(s, "bgcolor") +
             ";} QTreeView::branch:selected{background:" + GetValue(s, "selectbgcolor") + ";}";
    return sheet;
}

QString SkinHelper_QSetting::GetQGroupBoxQSS(int titleFontSize, int borderWidth, int radius,
                                             QString section)
{
    return "QGroupBox{background-color:transparent; border:" + num(borderWidth) + "px solid " +
           GetValue(section, "bordercolor") + ";border-radius: " + num(radius) + "px;}" +
           "QGroupBox::title{color:" + GetValue(section, "txtcolor") +
           ";font-size:" + num(UiScale::scaled(titleFontSize)) + "px;}";
}

// Tab font size, minimum width and height are scaled; both border widths and the radius are
// written as passed. Only a tab's top corners are rounded.
QString SkinHelper_QSetting::GetQTabWidgetQSS(int tabFontSize, int tabBorderWidth,
                                              int paneBorderWidth, int tabRadius, int tabMinWidth,
                                              int tabHeight, QString section)
{
    const QString &s = section;
    QString sheet;
    sheet += "QTabWidget::pane{color:" + GetValue(s, "txtcolor") +
             ";border: " + num(paneBorderWidth) + "px solid " + GetValue(s, "bordercolor") +
             ";background-color:" + GetValue(s, "bgcolor") + ";}";
    sheet += "QTabBar::tab{color:" + GetValue(s, "tab_txtcolor") +
             ";font-size:" + num(UiScale::scaled(tabFontSize)) +
             "px;min-width:" + num(UiScale::scaled(tabMinWidth)) +
             "px; height:" + num(UiScale::scaled(tabHeight)) +
             "px; border: " + num(tabBorderWidth) + "px solid " + GetValue(s, "tab_bordercolor") +
             ";border-top-left-radius: " + num(tabRadius) +
             "px; border-top-right-radius: " + num(tabRadius) +
             "px; background-color:" + GetValue(s, "tab_bgcolor") +
             ";padding-left:5px;padding-right:5px;}";
    // The selected tab changes both its background and its border colour, while hover styling
    // applies only to tabs that are not selected.
    sheet += "QTabBar::tab:selected{background-color:" + GetValue(s, "tab_selected_bgcolor") +
             "; border: " + num(tabBorderWidth) + "px solid " +
             GetValue(s, "tab_selected_bordercolor") + ";}";
    sheet +=
        "QTabBar::tab:hover:!selected{background-color:" + GetValue(s, "tab_hover_bgcolor") + ";}";
    // The fixed 100px right margin keeps space free beside the tab bar. A scroller of zero width
    // gives the bar no visible scroll buttons.
    sheet += "QTabWidget::tab-bar{margin-right:100px;}";
    sheet += "QTabBar::scroller{width:0px;}";
    return sheet;
}
