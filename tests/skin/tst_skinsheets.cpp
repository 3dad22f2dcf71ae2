/*
 * Checks each SkinHelper_QSetting style-sheet builder's output, character for character, against
 * text expected from the default skin. Most tests are data-driven: each row sets the global
 * g_ScaleDxy before calling the builder. The rows show which sizes get multiplied by the scale and
 * truncated to whole pixels, and which are written as passed. cleanup puts the scale back to 1
 * after every test function. The last test writes its own skin file into a separate instance to
 * show that each key is read from the section it belongs to.
 */
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"

#include <QtTest>

// The style-sheet builders, text for text, with the default skin at several
// UI scale factors. The expected texts are written out in full: a stray blank
// or a wrongly scaled size changes how Qt reads the sheet.
class tst_SkinSheets : public QObject
{
    Q_OBJECT

private slots:
    // Resources must be registered before the skin file is loaded, because the file is a resource
    // path.
    void initTestCase()
    {
        halcrestInitResources();
        skin()->SetSkinConfigFile(":/skin/default.ini");
    }

    // Runs after every test function, so a scale set in one row set never leaks into the next
    // function.
    void cleanup() { g_ScaleDxy = 1.0f; }

    void buttonSheet_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("borderWidth");
        QTest::addColumn<int>("sides"); // bits: 1 left, 2 top, 4 right, 8 bottom
        QTest::addColumn<QString>("expected");

        // State 1 (hover) with all sides on: font 14 and radius 4 are written, and each border
        // uses the section's hover colour.
        QTest::newRow("label, mouse over, all borders")
            << 1 << "Button1" << 1 << 14 << 0 << 4 << 1 << 15
            << "QLabel{font-size:14px;border-radius:4px;color:#ffffff;background-color:#3f3f45;"
               "border-left:1px solid #d2d2d2;border-top:1px solid #d2d2d2;border-right:1px "
               "solid #d2d2d2;border-bottom:1px solid #d2d2d2;}";
        // Font size, weight and radius of 0 are left out entirely, and a side that is off is
        // written as "none".
        QTest::newRow("widget, disabled, no sizes, no borders")
            << 0 << "Button2" << 3 << 0 << 0 << 0 << 0 << 0
            << "QWidget{color:#525353;background-color:#202124;border-left: none;border-top: "
               "none;border-right: none;border-bottom: none;}";
        // For the disabled state the border colour matches the disabled background, #303033.
        QTest::newRow("disabled borders use the disabled colour")
            << 0 << "Button1" << 3 << 0 << 0 << 0 << 2 << 15
            << "QWidget{color:#4b4b4e;background-color:#303033;border-left:2px solid "
               "#303033;border-top:2px solid #303033;border-right:2px solid "
               "#303033;border-bottom:2px solid #303033;}";
        // States outside 0 to 4, such as 5 and -1, give the same text as state 0, the normal
        // state.
        QTest::newRow("state 5 is normal")
            << 1 << "Button1" << 5 << 0 << 0 << 0 << 1 << 0
            << "QLabel{color:#d2d2d2;background-color:#39393d;border-left: none;border-top: "
               "none;border-right: none;border-bottom: none;}";
        QTest::newRow("state -1 is normal")
            << 1 << "Button1" << -1 << 0 << 0 << 0 << 1 << 0
            << "QLabel{color:#d2d2d2;background-color:#39393d;border-left: none;border-top: "
               "none;border-right: none;border-bottom: none;}";
        // A left border of width 0 is still written as "0px solid"; the weight 600 appears because
        // it is above 0.
        QTest::newRow("width 0 still written, weight, pressed")
            << 1 << "Button-Export" << 2 << 12 << 600 << 0 << 0 << 1
            << "QLabel{font-size:12px;font-weight:600;color:#ffffff;background-color:#03b2bd;"
               "border-left:0px solid #03b2bd;border-top: none;border-right: none;"
               "border-bottom: none;}";
        // Negative font size, weight and radius are left out just as 0 is, while the 1-pixel top
        // and bottom borders use the checked colours.
        QTest::newRow("checked, top and bottom")
            << 0 << "Button-Menu" << 4 << -2 << -1 << -3 << 1 << 10
            << "QWidget{color:#b2b2b2;background-color:#39393d;border-left: none;border-top:1px "
               "solid #39393d;border-right: none;border-bottom:1px solid #39393d;}";
        // Kind 2 matches neither QWidget (0) nor QLabel (1), so the text starts with no selector
        // but still ends with a closing brace.
        QTest::newRow("unknown kind has no selector")
            << 2 << "Button1" << 0 << 0 << 0 << 0 << 1 << 0
            << "color:#d2d2d2;background-color:#39393d;border-left: none;border-top: "
               "none;border-right: none;border-bottom: none;}";
        // Button4 has no button keys in the default skin, so colours come out empty rather than
        // falling back, which leaves "color:;" and a border with no colour.
        QTest::newRow("section without button keys")
            << 1 << "Button4" << 0 << 0 << 0 << 0 << 1 << 1
            << "QLabel{color:;background-color:;border-left:1px solid ;border-top: "
               "none;border-right: none;border-bottom: none;}";
    }

    // The sides mask is split into its four bits, so 15 turns every side on and 10 turns on top
    // and bottom only.
    void buttonSheet()
    {
        QFETCH(int, kind);
        QFETCH(QString, section);
        QFETCH(int, state);
        QFETCH(int, fontSize);
        QFETCH(int, weight);
        QFETCH(int, radius);
        QFETCH(int, borderWidth);
        QFETCH(int, sides);
        QFETCH(QString, expected);
        // The button sheet is never scaled by the builder.
        for (float scale : {1.0f, 1.5f}) {
            // Running each row at 1.5 as well as 1.0 against the same text shows the builder
            // ignores the scale; font 14 stays 14px.
            g_ScaleDxy = scale;
            QCOMPARE(skin()->GetButtonSheet(kind, section, state, fontSize, weight, radius,
                                            borderWidth, sides & 1, sides & 2, sides & 4,
                                            sides & 8),
                     expected);
        }
    }

    // Pairs each number with the section it should select: 0 to 3 give Button1 to Button4, and
    // out-of-range numbers such as 7 and -1 give Button1.
    void buttonStyleNumbers_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("section");
        QTest::newRow("0") << 0 << "Button1";
        QTest::newRow("1") << 1 << "Button2";
        QTest::newRow("2") << 2 << "Button3";
        QTest::newRow("3") << 3 << "Button4";
        QTest::newRow("7") << 7 << "Button1";
        QTest::newRow("-1") << -1 << "Button1";
    }

    // For every state 0 to 4, the numbered overload must give the same text as the named one.
    void buttonStyleNumbers()
    {
        QFETCH(int, style);
        QFETCH(QString, section);
        for (int state = 0; state < 5; ++state)
            QCOMPARE(
                skin()->GetButtonSheet(0, style, state, 14, 0, 16, 1, true, true, true, true),
                skin()->GetButtonSheet(0, section, state, 14, 0, 16, 1, true, true, true, true));
    }

    void menuSheet_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<QString>("expected");
        const QString first = "QMenu{border:1px solid #393b3e;background-color:#202124;"
                              "padding-top: 6px;padding-bottom: 6px;}";
        const QString rest =
            "QMenu::item:selected{border-color:#393b3e;color:#ffffff;background-color:#3f4042;}"
            "QMenu::item:!enabled{color:#555555;}"
            "QMenu::separator{height: 1px;background-color:#393b3e;margin-left: "
            "10px;margin-right: 10px;margin-top: 5px;margin-bottom: 5px;}";
        // At scale 1 the minimum width, item height and font are written as passed: 100, 30 and
        // 14.
        QTest::newRow("scale 1") << 1.0f << 100 << 14
                                 << first +
                                        "QMenu::item{min-width:100px;height:30px;background-"
                                        "color:#202124 ;color:#ffffff;font: 14px; "
                                        "padding-left: 6px;padding-right: 6px;}" +
                                        rest;
        // At scale 1.5, 100 becomes 150, 30 becomes 45 and 14 becomes 21. The 6px paddings and
        // everything in first and rest stay the same.
        QTest::newRow("scale 1.5") << 1.5f << 100 << 14
                                   << first +
                                          "QMenu::item{min-width:150px;height:45px;background-"
                                          "color:#202124 ;color:#ffffff;font: 21px; "
                                          "padding-left: 6px;padding-right: 6px;}" +
                                          rest;
        // 61 × 1.5 = 91.5 is written as 91, and 13 × 1.5 = 19.5 as 19, so scaled sizes are
        // truncated, not rounded.
        QTest::newRow("scale 1.5 truncates") << 1.5f << 61 << 13
                                             << first +
                                                    "QMenu::item{min-width:91px;height:45px;"
                                                    "background-color:#202124 ;color:#ffffff;"
                                                    "font: 19px; padding-left: 6px;"
                                                    "padding-right: 6px;}" +
                                                    rest;
    }

    // The item height is always 30 here; only the scale, minimum width and font change between
    // rows.
    void menuSheet()
    {
        QFETCH(float, scale);
        QFETCH(int, minWidth);
        QFETCH(int, fontSize);
        QFETCH(QString, expected);
        g_ScaleDxy = scale;
        QCOMPARE(skin()->GetQMenuQSS(minWidth, 30, fontSize, "QMenu"), expected);
    }

    void checkBoxAndRadioSheets_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("indicator");
        // Font 13 and indicator 15 scale together: ×2 gives 26 and 30, and ×1.5 gives 19.5 and
        // 22.5, written as 19 and 22.
        QTest::newRow("scale 1") << 1.0f << "13px"
                                 << "15px";
        QTest::newRow("scale 2") << 2.0f << "26px"
                                 << "30px";
        QTest::newRow("scale 1.5") << 1.5f << "19px"
                                   << "22px";
    }

    void checkBoxAndRadioSheets()
    {
        QFETCH(float, scale);
        QFETCH(QString, font);
        QFETCH(QString, indicator);
        g_ScaleDxy = scale;
        // "@" holds the selector's place so one template serves both builders; the check box and
        // radio button sheets differ only in that name.
        const QString expected =
            "@ {border:none;color: #ffffff;font: " + font +
            ";}@::enabled:checked {color: #ffffff;}@::enabled:!checked {color: "
            "#ffffff;}@::enabled:hover {color: #e8e8e8;}@::!enabled {color: "
            "#3f4042;}@::indicator {width: " +
            indicator + ";height: " + indicator +
            ";}@::indicator:unchecked {image: url(:/images/check/uncheck1.png);}"
            "@::indicator:unchecked:hover {image: url(:/images/check/uncheck2.png);}"
            "@::indicator:unchecked:pressed {image: url(:/images/check/uncheck3.png);} "
            "@::indicator:checked {image: url(:/images/check/checked1.png);}"
            "@::indicator:checked:hover {image: url(:/images/check/checked2.png);}"
            "@::indicator:checked:pressed {image: url(:/images/check/checked3.png);}";
        QCOMPARE(skin()->GetQCheckBoxQSS(13, 15, "QCheckBox", false),
                 QString(expected).replace("@", "QCheckBox"));
        // The default skin has no glyph keys: the flag changes nothing.
        QCOMPARE(skin()->GetQCheckBoxQSS(13, 15, "QCheckBox", true),
                 QString(expected).replace("@", "QCheckBox"));
        // The radio builder is passed the QCheckBox section but writes QRadioButton selectors.
        QCOMPARE(skin()->GetQRadioButtonQSS(13, 15, "QCheckBox"),
                 QString(expected).replace("@", "QRadioButton"));
    }

    void comboBoxSheet_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QString>("item");
        // Font 12, arrow 24 and item height 30 all scale: at 1.25 they become 15, 30 and 37 (37.5
        // truncated). Radius 3, the 1px paddings and the 10px scroll bar sizes stay fixed.
        QTest::newRow("scale 1") << 1.0f << "12px"
                                 << "24px"
                                 << "30px";
        QTest::newRow("scale 1.5") << 1.5f << "18px"
                                   << "36px"
                                   << "45px";
        QTest::newRow("scale 1.25") << 1.25f << "15px"
                                    << "30px"
                                    << "37px";
    }

    void comboBoxSheet()
    {
        QFETCH(float, scale);
        QFETCH(QString, font);
        QFETCH(QString, arrow);
        QFETCH(QString, item);
        g_ScaleDxy = scale;
        const QStringList rules = {
            "QComboBox{combobox-popup:0;border: 1px solid #393b3e;border-radius: "
            "3px;padding-left: 1px;padding-right: 1px;padding-top: 1px;padding-bottom: "
            "1px;color:#ffffff;font-size:" +
                font + ";background-color: #202124;}",
            "QComboBox:hover{border:1px solid #393b3e;}",
            "QComboBox:!enabled{border: 1px solid #393b3e;color:#eeeeee;background-color: "
            "#202124;}",
            "QComboBox::drop-down{subcontrol-origin: padding; subcontrol-position: top "
            "right;width: " +
                arrow +
                ";border-left-width: 0px;border-left-color: "
                "#393b3e;border-left-style:solid;border-top-right-radius: "
                "3px;border-bottom-right-radius: 3px;}",
            "QComboBox::down-arrow {width:" + arrow + ";height:" + arrow +
                ";image: url(:/images/arrowDown.png);padding-right:6px;}",
            "QComboBox QAbstractItemView{border: 1px solid #393b3e; "
            "color:#ffffff;selection-background-color:#232428;background-color: #202124;}",
            "QComboBox QAbstractItemView::item{height:" + item + ";}",
            "QComboBox QAbstractItemView::item:hover{color:#ffffff;background-color:#232428;}",
            "QComboBox QAbstractItemView::item:selected{color:#ffffff;background-color:#232428;"
            "}",
            "QComboBox QAbstractScrollArea "
            "QScrollBar:vertical{background:transparent;width:10px;}",
            "QComboBox QAbstractScrollArea "
            "QScrollBar::handle:vertical{background:#404045;min-height: 30px;border-radius:5px;}",
            "QComboBox QAbstractScrollArea QScrollBar::add-line:vertical {border: "
            "0px;background:transparent;height: 0px;subcontrol-position: bottom;"
            "subcontrol-origin: margin;}",
            "QComboBox QAbstractScrollArea QScrollBar::sub-line:vertical {border: "
            "0px;background:transparent;height: 0px;subcontrol-position: top;subcontrol-origin: "
            "margin;}",
            "QComboBox QAbstractScrollArea QScrollBar::up-arrow:vertical, "
            "QScrollBar::down-arrow:vertical {border: 0px;width: 0px;height: 0px;background: "
            "transparent;}",
            "QComboBox QAbstractScrollArea QScrollBar::add-page:vertical, "
            "QScrollBar::sub-page:vertical {background: transparent;}",
            "QComboBox QAbstractScrollArea "
            "QScrollBar:horizontal{background:transparent;height:10px;}",
            "QComboBox QAbstractScrollArea "
            "QScrollBar::handle:horizontal{background:#404045;min-width: 30px;border-radius:5px;}",
            "QComboBox QAbstractScrollArea QScrollBar::add-line:horizontal {border: "
            "0px;background:transparent;height: 0px;subcontrol-position: bottom;"
            "subcontrol-origin: margin;}",
            "QComboBox QAbstractScrollArea QScrollBar::sub-line:horizontal {border: "
            "0px;background:transparent;height: 0px;subcontrol-position: top;subcontrol-origin: "
            "margin;}",
            "QComboBox QAbstractScrollArea QScrollBar::up-arrow:horizontal, "
            "QScrollBar::down-arrow:horizontal {border: 0px;width: 0px;height: 0px;background: "
            "transparent;}",
            "QComboBox QAbstractScrollArea QScrollBar::add-page:horizontal, "
            "QScrollBar::sub-page:horizontal {background: transparent;}",
        };
        // Counts the expected rules first, so a rule dropped from the list fails on its own
        // instead of only as a text mismatch.
        QCOMPARE(rules.size(), 21);
        QCOMPARE(skin()->GetQComboBoxQSS(12, 30, 3, 1, 1, 1, 1, "QComboBox"), rules.join(""));
    }

    void textFieldSheets_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<bool>("lineEdit");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<QString>("expected");
        const QString line = "QLineEdit{color:#ffffff;border:1px solid #393b3e;border-radius: "
                             "3px;font-size:%1px;background-color: #202124;}"
                             "QLineEdit:enabled{color:#ffffff;}"
                             "QLineEdit:enabled:hover,QLineEdit:enabled:focus{border-color:"
                             "#3c3e42;}QLineEdit:!enabled{border-color:#393b3e;color:#eeeeee;}";
        const QString text = "QTextEdit{color:#e8e8e8;border:1px solid #202124;border-radius: "
                             "3px;font-size:%1px;background-color: #202124;}"
                             "QTextEdit:enabled{color:#e8e8e8;}"
                             "QTextEdit:enabled:hover,QTextEdit:enabled:focus{border-color:"
                             "#202124;}QTextEdit:!enabled{border-color:#202124;color:#2b2d31;}";
        // Only the font size scales in these rows: 14 × 1.5 = 21, and 13 × 1.75 = 22.75, written
        // as 22. The 1px border and 3px radius stay fixed.
        QTest::newRow("line edit, scale 1") << 1.0f << true << 14 << line.arg(14);
        QTest::newRow("line edit, scale 1.5") << 1.5f << true << 14 << line.arg(21);
        // The text edit's border colour equals its background, so its border is invisible in the
        // default skin.
        QTest::newRow("text edit, scale 1") << 1.0f << false << 12 << text.arg(12);
        QTest::newRow("text edit, scale 1.75") << 1.75f << false << 13 << text.arg(22);
    }

    void textFieldSheets()
    {
        QFETCH(float, scale);
        QFETCH(bool, lineEdit);
        QFETCH(int, fontSize);
        QFETCH(QString, expected);
        g_ScaleDxy = scale;
        const QString sheet = lineEdit ? skin()->GetQLineEditQSS(fontSize, 1, 3, "QLineEdit")
                                       : skin()->GetQTextEditQSS(fontSize, 1, 3, "QTextEdit");
        QCOMPARE(sheet, expected);
    }

    void spinBoxSheets_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("arrow");
        // Font 12, button width 16 and arrow size 7 all scale: at 1.5 they give 18, 24 and 10
        // (10.5 truncated).
        QTest::newRow("scale 1") << 1.0f << 12 << "12px"
                                 << "16px"
                                 << "7px";
        QTest::newRow("scale 1.5") << 1.5f << 12 << "18px"
                                   << "24px"
                                   << "10px";
        // A font size of 0 is written as 0px, not dropped as the button sheet drops it.
        QTest::newRow("font 0") << 1.0f << 0 << "0px"
                                << "16px"
                                << "7px";
        QTest::newRow("negative font") << 1.0f << -3 << "-3px"
                                       << "16px"
                                       << "7px";
        // -3 × 1.5 = -4.5 is written as -4, so truncation goes toward zero and negative sizes are
        // not clamped.
        QTest::newRow("negative font, scale 1.5") << 1.5f << -3 << "-4px"
                                                  << "24px"
                                                  << "10px";
    }

    void spinBoxSheets()
    {
        QFETCH(float, scale);
        QFETCH(int, fontSize);
        QFETCH(QString, font);
        QFETCH(QString, button);
        QFETCH(QString, arrow);
        g_ScaleDxy = scale;
        // tail closes each arrow rule after its image path; every arrow state shares the same
        // scaled width and height.
        const QString tail = ");width: " + arrow + ";height: " + arrow + ";}";
        const QString field = "@{font-size:" + font +
                              ";color:#ffffff;border: 1px solid #393b3e;border-radius: "
                              "3px;background-color:#202124;}";
        // The default skin has no disabled colours for spin boxes, so this rule is written with
        // empty values.
        const QString disabled = "@:!enabled{border: 1px solid ;color:;background-color: ;}";
        const QString rest =
            "@::up-button{subcontrol-origin: border;subcontrol-position: top right;width: " +
            button + ";background-color: transparent;}" +
            "@::up-arrow{image: url(:/images/public/up_arrow.png" + tail +
            "@::up-arrow:hover{image: url(:/images/public/up_arrow_hover.png" + tail +
            "@::up-arrow:disabled, @::up-arrow:off {image: url(:/images/public/up_arrow.png" +
            tail +
            "@::down-button{subcontrol-origin: border;subcontrol-position: bottom right;width: " +
            button + ";background-color:transparent;}" +
            "@::down-arrow{image: url(:/images/public/down_arrow.png" + tail +
            "@::down-arrow:hover{image: url(:/images/public/down_arrow_hover.png" + tail +
            "@::down-arrow:disabled, @::down-arrow:off {image: "
            "url(:/images/public/down_arrow.png" +
            tail;
        // The spin box and double spin box builders give the same text apart from the selector
        // name.
        QCOMPARE(skin()->GetQSpinBoxQSS(fontSize, 1, 3, "QSpinBox"),
                 QString(field + disabled + rest).replace("@", "QSpinBox"));
        QCOMPARE(skin()->GetQDoubleSpinBoxQSS(fontSize, 1, 3, "QDoubleSpinBox"),
                 QString(field + disabled + rest).replace("@", "QDoubleSpinBox"));
        // The time edit has no disabled rule (and no section of its own).
        QCOMPARE(skin()->GetQTimeEditQSS(fontSize, 1, 3, "QSpinBox"),
                 QString(field + rest).replace("@", "QTimeEdit"));
    }

    void progressBarSheet_data()
    {
        QTest::addColumn<QString>("align");
        QTest::addColumn<int>("radius");
        QTest::addColumn<float>("margin");
        QTest::addColumn<QString>("expected");
        const QString text = "QProgressBar {background-color:#cccccc;border: 1px solid "
                             "#cccccc;border-radius: %1px;text-align:%2;}QProgressBar::chunk "
                             "{background-color: #00a2ea;width: 10px;margin:%3px;}";
        // Nothing here scales: radius, chunk width 10 and alignment are written as passed at both
        // scales tried below.
        QTest::newRow("loading") << "right" << 5 << 0.0f << text.arg(5).arg("right").arg("0");
        QTest::newRow("item row") << "right" << 2 << 0.0f << text.arg(2).arg("right").arg("0");
        // The margin is a float written in its shortest form: 0.0 gives "0", 0.5 gives "0.5" and
        // 1.0 gives "1".
        QTest::newRow("half margin")
            << "center" << 0 << 0.5f << text.arg(0).arg("center").arg("0.5");
        QTest::newRow("one") << "left" << 3 << 1.0f << text.arg(3).arg("left").arg("1");
        // 1.2345678 is cut to six significant digits, giving 1.23457.
        QTest::newRow("six digits")
            << "left" << 3 << 1.2345678f << text.arg(3).arg("left").arg("1.23457");
    }

    void progressBarSheet()
    {
        QFETCH(QString, align);
        QFETCH(int, radius);
        QFETCH(float, margin);
        QFETCH(QString, expected);
        // Scale 2 gives the same text as scale 1, so the progress bar sheet never scales.
        for (float scale : {1.0f, 2.0f}) {
            g_ScaleDxy = scale;
            QCOMPARE(skin()->GetQProgressBarQSS(align, radius, 10, margin, "QProgressBar"),
                     expected);
        }
    }

    void scrollBarSheet_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("thickness");
        QTest::addColumn<QString>("sizeWord");
        QTest::addColumn<QString>("lengthWord");
        QTest::addColumn<int>("radius");
        // The handle radius is half the thickness in whole pixels: 10 gives 5, and both 5 and 4
        // give 2.
        QTest::newRow("vertical 10") << "vertical" << 10 << "width"
                                     << "min-height" << 5;
        QTest::newRow("horizontal 10") << "horizontal" << 10 << "height"
                                       << "min-width" << 5;
        QTest::newRow("vertical 5") << "vertical" << 5 << "width"
                                    << "min-height" << 2;
        QTest::newRow("vertical 4") << "vertical" << 4 << "width"
                                    << "min-height" << 2;
        // Only the exact lowercase "vertical" selects width and min-height; "Vertical" is treated
        // as horizontal, though the given text still goes into the selectors.
        QTest::newRow("capital V") << "Vertical" << 10 << "height"
                                   << "min-width" << 5;
    }

    void scrollBarSheet()
    {
        QFETCH(QString, orientation);
        QFETCH(int, thickness);
        QFETCH(QString, sizeWord);
        QFETCH(QString, lengthWord);
        QFETCH(int, radius);
        // Everything but the orientation, thickness and radius is fixed, including the 50px handle
        // length and the zero-size arrows.
        const QString o = orientation;
        const QString t = QString::number(thickness);
        const QString expected =
            "QScrollBar:" + o + "{border:0px;background:transparent;" + sizeWord + ":" + t +
            "px;margin-top:0px; margin-bottom:0px;margin-left:0px;margin-right:0px;}" +
            "QScrollBar::handle:" + o + " {background: #404045;" + sizeWord + ":" + t + "px; " +
            lengthWord + ": 50px;border-radius:" + QString::number(radius) + "px;}" +
            "QScrollBar::add-line:" + o +
            " {border: 0px;background:transparent;height: 0px;subcontrol-position: "
            "bottom;subcontrol-origin: margin;}" +
            "QScrollBar::sub-line:" + o +
            " {border: 0px;background:transparent;height: 0px;subcontrol-position: "
            "top;subcontrol-origin: margin;}" +
            "QScrollBar::up-arrow:" + o + ", QScrollBar::down-arrow:" + o +
            " {border: 0px;width: 0px;height: 0px;background: transparent;}" +
            "QScrollBar::add-page:" + o + ", QScrollBar::sub-page:" + o +
            " {background: transparent;}";
        // Unscaled: the caller passes the thickness it wants written.
        for (float scale : {1.0f, 1.5f}) {
            g_ScaleDxy = scale;
            QCOMPARE(skin()->GetQScrollBarQSS(orientation, thickness, "QScrollBar"), expected);
        }
    }

    // Spells out one full sheet with nothing filled in from the row data, so the template above
    // cannot hide a mistake shared by both.
    void scrollBarExampleText()
    {
        QCOMPARE(skin()->GetQScrollBarQSS("vertical", 10, "QScrollBar"),
                 QString("QScrollBar:vertical{border:0px;background:transparent;width:10px;"
                         "margin-top:0px; margin-bottom:0px;margin-left:0px;margin-right:0px;}"
                         "QScrollBar::handle:vertical {background: #404045;width:10px; "
                         "min-height: 50px;border-radius:5px;}"
                         "QScrollBar::add-line:vertical {border: 0px;background:transparent;"
                         "height: 0px;subcontrol-position: bottom;subcontrol-origin: margin;}"
                         "QScrollBar::sub-line:vertical {border: 0px;background:transparent;"
                         "height: 0px;subcontrol-position: top;subcontrol-origin: margin;}"
                         "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical "
                         "{border: 0px;width: 0px;height: 0px;background: transparent;}"
                         "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
                         "{background: transparent;}"));
    }

    void sliderSheet_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("groove");
        QTest::addColumn<int>("handle");
        QTest::addColumn<QString>("expected");
        // %3 is the scaled groove thickness, %4 the groove radius, %5 the scaled handle size and
        // %6 the handle radius, also used as a negative margin so the handle overhangs the groove.
        // The disabled handle and disabled sub-page colours are empty in the default skin.
        const QString text =
            "QSlider::groove:%1 {border: 0px;%2: %3px;background:#616161;border-radius:%4px;}"
            "QSlider::handle:%1{border: 1px solid #d2d2d2;width: %5px;height: "
            "%5px;background:#d2d2d2;border-radius: %6px;margin-top:-%6px;margin-bottom:-%6px;}"
            "QSlider::handle:%1:!enabled{border: 1px solid ;width: %5px;height: "
            "%5px;background:;border-radius: %6px;margin-top:-%6px;margin-bottom:-%6px;}"
            "QSlider::add-page:%1{background:qlineargradient(spread:pad, "
            "x1:0,y1:1,x2:0,y2:0,stop:0 #616161,stop:0.25 #616161,stop:0.5 #616161,stop:1 "
            "#616161);}"
            "QSlider::sub-page:%1{background:qlineargradient(spread:pad, "
            "x1:0,y1:1,x2:0,y2:0,stop:0 #cccccc,stop:0.25 #cccccc, stop:0.5 #cccccc, stop:1 "
            "#cccccc);}"
            "QSlider::sub-page:%1:!enabled{background:qlineargradient(spread:pad, "
            "x1:0,y1:1,x2:0,y2:0,stop:0 ,stop:0.25 , stop:0.5 , stop:1 );}";
        // At scale 1, groove 2 and handle 8 give radii 1 and 4, half of each.
        QTest::newRow("zoom slider") << 1.0f << "horizontal" << 2 << 8
                                     << text.arg("horizontal", "height", "2", "1", "8", "4");
        // Radii are halved before scaling: groove 3 gives 3/2 = 1, then 1 × 1.5 = 1.5, written as
        // 1; handle 9 gives 4 × 1.5 = 6, while the handle itself is 9 × 1.5 = 13.5, written as 13.
        QTest::newRow("scale 1.5, groove 3, handle 9")
            << 1.5f << "horizontal" << 3 << 9
            << text.arg("horizontal", "height", "4", "1", "13", "6");
        QTest::newRow("vertical") << 1.0f << "vertical" << 6 << 12
                                  << text.arg("vertical", "width", "6", "3", "12", "6");
        // At scale 2, groove 3 becomes 6 with radius (3/2) × 2 = 2, and handle 7 becomes 14 with
        // radius (7/2) × 2 = 6. "Vertical" takes the horizontal word "height".
        QTest::newRow("capital V")
            << 2.0f << "Vertical" << 3 << 7 << text.arg("Vertical", "height", "6", "2", "14", "6");
    }

    void sliderSheet()
    {
        QFETCH(float, scale);
        QFETCH(QString, orientation);
        QFETCH(int, groove);
        QFETCH(int, handle);
        QFETCH(QString, expected);
        g_ScaleDxy = scale;
        QCOMPARE(skin()->GetQSliderQSS(orientation, groove, handle, "QSlider"), expected);
    }

    void splitterSheet()
    {
        // The handle colour comes from the given section: QSplitter has no such key and leaves it
        // empty, while QScrollBar supplies #404045.
        QCOMPARE(skin()->GetQSplitterQSS("QSplitter"),
                 QString("QSplitter{background-color:transparent; "
                         "border:none;}QSplitter::handle {background-color:;}"));
        QCOMPARE(skin()->GetQSplitterQSS("QScrollBar"),
                 QString("QSplitter{background-color:transparent; "
                         "border:none;}QSplitter::handle {background-color:#404045;}"));
    }

    void toolTipSheet_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("expected");
        // The minimum width, height and font scale: 50, 20 and 12 become 100, 40 and 24 at scale
        // 2. Padding and radius stay at 4, and the border colour is empty in the default skin.
        QTest::newRow("scale 1") << 1.0f
                                 << "QToolTip{min-width: 50px;height:20px;border: 1px solid ; "
                                    "padding:4px; border-radius: 4px;color:#ffffff;font-size:"
                                    "12px;background-color: #29292d;}";
        QTest::newRow("scale 2") << 2.0f
                                 << "QToolTip{min-width: 100px;height:40px;border: 1px solid ; "
                                    "padding:4px; border-radius: 4px;color:#ffffff;font-size:"
                                    "24px;background-color: #29292d;}";
    }

    void toolTipSheet()
    {
        QFETCH(float, scale);
        QFETCH(QString, expected);
        g_ScaleDxy = scale;
        QCOMPARE(skin()->GetQToolTipQSS(12, 1, 4, 50, 20, "QToolTip"), expected);
    }

    void treeSheet_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("sides");
        QTest::addColumn<QString>("expected");
        // With no sides on, every border is "none"; the background and selected colours come from
        // the section passed in.
        QTest::newRow("no borders, default section")
            << 1.0f << "QTreeWidget" << false
            << "QTreeWidget{background:#29292d;color: ;font-size:12px ;border-radius: "
               "3px;border-left: none;border-top: none;border-right: none;border-bottom: none;} "
               "QTreeWidget::item{height:30px;}QTreeView::item:selected{background:;color: ;}"
               "QTreeView::branch{background:#29292d;} QTreeView::branch:selected{background:;}";
        // At 1.5 the font 12 becomes 18 and the item height 30 becomes 45, while the border width
        // 2 is written unscaled.
        QTest::newRow("all borders, menu colours, scale 1.5")
            << 1.5f << "QMenu" << true
            << "QTreeWidget{background:#202124;color: ;font-size:18px ;border-radius: "
               "3px;border-left:2px solid #393b3e;border-top:2px solid #393b3e;border-right:2px "
               "solid #393b3e;border-bottom:2px solid #393b3e;} QTreeWidget::item{height:45px;}"
               "QTreeView::item:selected{background:#3f4042;color: #ffffff;}"
               "QTreeView::branch{background:#202124;} "
               "QTreeView::branch:selected{background:#3f4042;}";
    }

    void treeSheet()
    {
        QFETCH(float, scale);
        QFETCH(QString, section);
        QFETCH(bool, sides);
        QFETCH(QString, expected);
        g_ScaleDxy = scale;
        // The border width is 2 when all sides are on and 1 when none are, so the width only shows
        // in rows that draw borders.
        QCOMPARE(skin()->GetQTreeWidgetQSS(30, 12, 3, sides ? 2 : 1, sides, sides, sides, sides,
                                           section),
                 expected);
    }

    // Each of the four side flags acts on its own: top and bottom get 1px borders while left and
    // right stay "none".
    void treeSheetMixedSides()
    {
        const QString sheet =
            skin()->GetQTreeWidgetQSS(30, 12, 3, 1, false, true, false, true, "QMenu");
        QVERIFY(sheet.contains("border-left: none;border-top:1px solid #393b3e;border-right: "
                               "none;border-bottom:1px solid #393b3e;} "));
    }

    void groupBoxSheet_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("expected");
        // Only the title font scales (14 becomes 21 at 1.5). The border width and the 4px radius
        // do not, and the border colour is empty in the default skin.
        QTest::newRow("scale 1") << 1.0f
                                 << "QGroupBox{background-color:transparent; border:1px solid "
                                    ";border-radius: 4px;}QGroupBox::title{color:#ffffff;"
                                    "font-size:14px;}";
        QTest::newRow("scale 1.5") << 1.5f
                                   << "QGroupBox{background-color:transparent; border:1px solid "
                                      ";border-radius: 4px;}QGroupBox::title{color:#ffffff;"
                                      "font-size:21px;}";
    }

    void groupBoxSheet()
    {
        QFETCH(float, scale);
        QFETCH(QString, expected);
        g_ScaleDxy = scale;
        QCOMPARE(skin()->GetQGroupBoxQSS(14, 1, 4, "QGroupBox"), expected);
    }

    void tabWidgetSheet_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("expected");
        const QString text = "QTabWidget::pane{color:#ffffff;border: 2px solid "
                             ";background-color:#29292d;}QTabBar::tab{color:;font-size:%1px;"
                             "min-width:%2px; height:%3px; border: 1px solid "
                             ";border-top-left-radius: 4px; border-top-right-radius: 4px; "
                             "background-color:;padding-left:5px;padding-right:5px;}"
                             "QTabBar::tab:selected{background-color:; border: 1px solid ;}"
                             "QTabBar::tab:hover:!selected{background-color:;}"
                             "QTabWidget::tab-bar{margin-right:100px;}"
                             "QTabBar::scroller{width:0px;}";
        // Font 13, minimum width 80 and height 30 become 19 (19.5 truncated), 120 and 45 at scale
        // 1.5. The border widths, radii, paddings and 100px margin stay fixed.
        QTest::newRow("scale 1") << 1.0f << text.arg(13).arg(80).arg(30);
        QTest::newRow("scale 1.5") << 1.5f << text.arg(19).arg(120).arg(45);
    }

    void tabWidgetSheet()
    {
        QFETCH(float, scale);
        QFETCH(QString, expected);
        g_ScaleDxy = scale;
        QCOMPARE(skin()->GetQTabWidgetQSS(13, 1, 2, 4, 80, 30, "QTabWidget"), expected);
    }

    // Each key is looked up where it is used, so a skin that holds the keys
    // shows them in their places.
    void keysLandInTheirPlaces()
    {
        // Writes a skin file of its own into a temporary directory, with placeholder values that
        // show where each key ends up.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString path = scratch.filePath("tabs.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[main]\ntxtcolor=#t0\nbgcolor=#b0\n"
                   "[Tabs]\nbordercolor=#p1\ntab_txtcolor=#t1\ntab_bordercolor=#b1\n"
                   "tab_bgcolor=#g1\ntab_selected_bgcolor=#s1\ntab_selected_bordercolor=#s2\n"
                   "tab_hover_bgcolor=#h1\n"
                   "[Spin]\narrowbuttonwidth=wide\narrow_width=7px\narrow_height= 9 \n");
        file.close();
        // A separate instance keeps the shared default-skin instance untouched for the other
        // tests.
        SkinHelper_QSetting store;
        store.SetSkinConfigFile(path);
        // The pane's text and background come from [main], and every other colour comes from the
        // Tabs section.
        QCOMPARE(store.GetQTabWidgetQSS(13, 1, 2, 4, 80, 30, "Tabs"),
                 QString("QTabWidget::pane{color:#t0;border: 2px solid #p1;background-color:#b0;}"
                         "QTabBar::tab{color:#t1;font-size:13px;min-width:80px; height:30px; "
                         "border: 1px solid #b1;border-top-left-radius: 4px; "
                         "border-top-right-radius: 4px; background-color:#g1;padding-left:5px;"
                         "padding-right:5px;}QTabBar::tab:selected{background-color:#s1; "
                         "border: 1px solid #s2;}QTabBar::tab:hover:!selected{background-color:"
                         "#h1;}QTabWidget::tab-bar{margin-right:100px;}"
                         "QTabBar::scroller{width:0px;}"));
        // Sizes that are not decimal integers are written as 0 pixels.
        const QString spin = store.GetQSpinBoxQSS(12, 1, 3, "Spin");
        // "wide" and "7px" are not plain integers, so both widths come out as 0px.
        QVERIFY(spin.contains("top right;width: 0px;background-color: transparent;}"));
        QVERIFY(spin.contains("bottom right;width: 0px;background-color:transparent;}"));
        // " 9 " gives 9px, so blanks around a number are allowed. The test file has no arrow image
        // key, so the url is empty.
        QVERIFY(spin.contains("::up-arrow{image: url();width: 0px;height: 9px;}"));
    }

private:
    // Every test except keysLandInTheirPlaces goes through this shared instance, so they all read
    // the default skin loaded in initTestCase.
    static SkinHelper_QSetting *skin() { return SkinHelper_QSetting::GetInstance(); }
};

// No widgets are created, so the builders are tested without a widget application.
QTEST_GUILESS_MAIN(tst_SkinSheets)
#include "tst_skinsheets.moc"
