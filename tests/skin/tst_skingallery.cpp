/*
 * Builds one window holding a sample of each widget kind, styles each sample with the matching
 * SkinHelper_QSetting builder from the default skin, and checks the rendered page for known skin
 * colours. initTestCase has to register the resources and load the skin file first, because the
 * gallery's constructor reads every sheet from the shared instance while it builds the widgets.
 * The test shows the page, grabs it to an image, fails on any unexpected warning, and then scans
 * the pixels with hasColour for six colours.
 */
#include "TestSupport.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A page of skinned widgets in the default skin, one of each kind the
// builders style, so the whole look can be seen at once. Run the test with
// HALCREST_GALLERY_SECONDS=n to keep the window on screen for n seconds.
class SkinGallery : public QWidget
{
public:
    // Column 0 of the grid holds row titles and columns 1 to 5 hold samples. The shared row
    // counter starts after the button rows and goes up by one for each band of widgets.
    SkinGallery()
    {
        SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
        setObjectName("gallery");
        // The #gallery selector keeps the background rule on the page itself, so child widgets do
        // not pick it up.
        setStyleSheet("QWidget#gallery{background-color:" + skin->GetSkinValue("main", "bgcolor") +
                      ";}");
        // A plain QWidget paints a style-sheet background only with this attribute set; without it
        // the page colour would be missing from the grab.
        setAttribute(Qt::WA_StyledBackground);
        auto *grid = new QGridLayout(this);
        grid->setSpacing(12);
        grid->setContentsMargins(16, 16, 16, 16);

        // Buttons: one row per button section, one column per state.
        const QStringList states = {"Normal", "Hover", "Pressed", "Disabled", "Checked"};
        // Three sections by five states gives fifteen sample buttons, filling rows 0 to 2 and
        // columns 1 to 5.
        const QStringList sections = {"Button1", "Button2", "Button-Export"};
        for (int row = 0; row < sections.size(); ++row) {
            auto *title = new QLabel(sections[row]);
            title->setStyleSheet("color:" + skin->GetSkinValue("main", "txtcolor2") + ";");
            grid->addWidget(title, row, 0);
            for (int state = 0; state < states.size(); ++state) {
                // A QLabel stands in for each button: kind 1 makes the builder write a QLabel
                // selector, and the state index from this loop fixes the look, so hover, pressed
                // and checked show without any mouse input.
                auto *button = new QLabel(states[state]);
                button->setAlignment(Qt::AlignCenter);
                button->setFixedSize(96, 30);
                // In order, the arguments are kind 1, this row's section, the state index, font
                // size 14, weight 0, radius 15, border width 1 and all four sides on.
                button->setStyleSheet(skin->GetButtonSheet(1, sections[row], state, 14, 0, 15, 1,
                                                           true, true, true, true));
                grid->addWidget(button, row, state + 1);
            }
        }

        // Three button rows took rows 0 to 2, so the next band starts at row 3.
        int row = sections.size();
        auto *unchecked = new QCheckBox("Unchecked");
        auto *checked = new QCheckBox("Checked");
        checked->setChecked(true);
        auto *disabled = new QCheckBox("Disabled");
        disabled->setEnabled(false);
        for (QCheckBox *box : {unchecked, checked, disabled})
            box->setStyleSheet(skin->GetQCheckBoxQSS(13, 15, "QCheckBox", false));
        grid->addWidget(unchecked, row, 1);
        grid->addWidget(checked, row, 2);
        grid->addWidget(disabled, row, 3);
        auto *radioOff = new QRadioButton("Radio");
        auto *radioOn = new QRadioButton("Radio on");
        radioOn->setChecked(true);
        for (QRadioButton *radio : {radioOff, radioOn}) {
            // Auto-exclusive radio buttons under one parent uncheck each other when clicked;
            // turning this off lets each one keep its own state.
            radio->setAutoExclusive(false);
            // The radio buttons read their colours from the same QCheckBox section as the check
            // boxes.
            radio->setStyleSheet(skin->GetQRadioButtonQSS(13, 15, "QCheckBox"));
        }
        grid->addWidget(radioOff, row, 4);
        grid->addWidget(radioOn, row, 5);

        ++row;
        auto *combo = new QComboBox;
        combo->addItems({"English", "Deutsch", "Français"});
        combo->setStyleSheet(skin->GetQComboBoxQSS(13, 30, 3, 6, 1, 1, 1, "QComboBox"));
        combo->setFixedHeight(30);
        // The combo box spans columns 1 and 2, and the line edit next to it spans columns 3 and 4.
        grid->addWidget(combo, row, 1, 1, 2);
        auto *line = new QLineEdit("Line edit");
        line->setStyleSheet(skin->GetQLineEditQSS(14, 1, 3, "QLineEdit"));
        line->setFixedHeight(30);
        grid->addWidget(line, row, 3, 1, 2);
        auto *spin = new QSpinBox;
        spin->setValue(42);
        spin->setStyleSheet(skin->GetQSpinBoxQSS(12, 1, 3, "QSpinBox"));
        spin->setFixedHeight(26);
        grid->addWidget(spin, row, 5);

        ++row;
        auto *doubleSpin = new QDoubleSpinBox;
        doubleSpin->setValue(1.5);
        doubleSpin->setStyleSheet(skin->GetQDoubleSpinBoxQSS(12, 1, 3, "QDoubleSpinBox"));
        doubleSpin->setFixedHeight(26);
        grid->addWidget(doubleSpin, row, 1);
        auto *time = new QTimeEdit(QTime(0, 1, 30));
        time->setDisplayFormat("hh:mm:ss");
        // The time edit borrows the QSpinBox section for its colours.
        time->setStyleSheet(skin->GetQTimeEditQSS(12, 1, 3, "QSpinBox"));
        time->setFixedHeight(26);
        grid->addWidget(time, row, 2);
        auto *progress = new QProgressBar;
        progress->setValue(60);
        // Alignment "right", radius 5, chunk width 10 and chunk margin 0.
        progress->setStyleSheet(skin->GetQProgressBarQSS("right", 5, 10, 0.0f, "QProgressBar"));
        grid->addWidget(progress, row, 3, 1, 2);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setValue(40);
        slider->setStyleSheet(skin->GetQSliderQSS("horizontal", 2, 8, "QSlider"));
        grid->addWidget(slider, row, 5);

        ++row;
        auto *text = new QTextEdit;
        QString lines;
        for (int index = 1; index <= 30; ++index)
            lines += QString("Subtitle line %1\n").arg(index);
        text->setPlainText(lines);
        text->setStyleSheet(skin->GetQTextEditQSS(12, 1, 3, "QTextEdit"));
        // The sheet goes on the text edit's own vertical scroll bar. Thirty lines in a
        // 120-pixel-high box overflow it, so the scroll bar is actually drawn.
        text->verticalScrollBar()->setStyleSheet(
            skin->GetQScrollBarQSS("vertical", 10, "QScrollBar"));
        text->setFixedHeight(120);
        grid->addWidget(text, row, 1, 1, 2);

        auto *menu = new QMenu;
        menu->addAction("New project");
        menu->addAction("Open project");
        menu->addSeparator();
        menu->addAction("Export")->setEnabled(false);
        menu->setStyleSheet(skin->GetQMenuQSS(100, 30, 13, "QMenu"));
        // Shown in place, as a child, so it is part of the page.
        menu->setWindowFlags(Qt::Widget);
        // Marking the second action active gives it the selected item style in the grab, with no
        // hover needed.
        menu->setActiveAction(menu->actions().at(1));
        grid->addWidget(menu, row, 3, 1, 1, Qt::AlignTop);

        auto *group = new QGroupBox("Group box");
        // The group box takes its colours from the QMenu section.
        group->setStyleSheet(skin->GetQGroupBoxQSS(13, 1, 4, "QMenu"));
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(10, 20, 10, 10);
        auto *tree = new QTreeWidget;
        tree->setHeaderHidden(true);
        auto *top = new QTreeWidgetItem(tree, {"Project"});
        new QTreeWidgetItem(top, {"Video"});
        new QTreeWidgetItem(top, {"Subtitles"});
        tree->expandAll();
        tree->setStyleSheet(
            skin->GetQTreeWidgetQSS(24, 12, 3, 1, true, true, true, true, "ProfileItem"));
        groupLayout->addWidget(tree);
        grid->addWidget(group, row, 4, 1, 2);

        ++row;
        auto *tabs = new QTabWidget;
        tabs->addTab(new QLabel("  First page"), "First");
        tabs->addTab(new QLabel("  Second page"), "Second");
        // The skin has no tab keys of its own: the tabs keep Qt's colours.
        tabs->setStyleSheet(skin->GetQTabWidgetQSS(13, 1, 1, 4, 80, 26, "QMenu") +
                            "QLabel{color:#e8e8e8;}");
        tabs->setFixedHeight(90);
        grid->addWidget(tabs, row, 1, 1, 3);
        auto *splitter = new QSplitter;
        splitter->addWidget(new QLabel("Left"));
        splitter->addWidget(new QLabel("Right"));
        // The splitter handle colour comes from the QScrollBar section, and the extra QLabel rule
        // keeps the two labels readable on the dark page.
        splitter->setStyleSheet(skin->GetQSplitterQSS("QScrollBar") + "QLabel{color:#e8e8e8;}");
        grid->addWidget(splitter, row, 4, 1, 2);
    }
};

// Returns true as soon as one pixel matches the named colour exactly. Converting to RGB32 makes
// each scan line an array of QRgb, and masking to the low 24 bits ignores alpha. There is no
// tolerance, so blended edge pixels never count. An empty image returns false.
bool hasColour(const QImage &picture, const QString &name)
{
    const QRgb wanted = QColor(name).rgb();
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xffffff) == (wanted & 0xffffff))
                return true;
    }
    return false;
}

} // namespace

// Needs a widget application, which QTEST_MAIN supplies; the sheet tests run without one.
class tst_SkinGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Resources are registered first because the skin file below is a resource path.
        halcrestInitResources();
        SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    }

    // The page comes out in the skin's colours, with no sheet refused.
    void galleryShowsTheSkin()
    {
        // The offscreen platform warns about size hints it cannot pass on.
        TestSupport::WarningCollector collector({"propagateSizeHints"});
        // The collector exists before the gallery is built, so warnings from construction, showing
        // and painting are all gathered by the time of the check after the grab.
        SkinGallery gallery;
        gallery.resize(760, 560);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        // grab() renders the widget and its children into a pixmap, and the pixels are then
        // checked as an image.
        const QImage page = gallery.grab().toImage();
        QVERIFY2(collector.unexpected().isEmpty(), qPrintable(collector.unexpected().join("\n")));

        for (const char *colour : {"#29292d",    // page background
                                   "#39393d",    // common button
                                   "#00c1cd",    // export button
                                   "#00a2ea",    // progress chunk and checked box
                                   "#202124",    // fields
                                   "#cccccc"}) { // progress bar and slider
            QVERIFY2(hasColour(page, colour), colour);
        }

        // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so by
        // default the test ends at once.
        const int seconds = qEnvironmentVariableIntValue("HALCREST_GALLERY_SECONDS");
        if (seconds > 0)
            QTest::qWait(seconds * 1000);
    }
};

QTEST_MAIN(tst_SkinGallery)
#include "tst_skingallery.moc"
