/*
 * Builds and drives the style editor panel for one subtitle profile. The constructor creates seven
 * framed groups of labels, spin boxes and buttons in a scroll area and wires each control to a
 * slot. Layout places the groups at fixed scaled sizes; FlushText reads the spin box positions
 * Layout set, then sizes the label columns to their translated text. setProfileData loads the
 * edited style into the controls. From then on each slot writes one field under a
 * StyleHolderAccess::Guard and calls applyChange, which marks the profile modified and refreshes
 * the preview. Colours are stored as "&HAABBGGRR" strings and shown as a "#RRGGBB" swatch plus a
 * separate alpha spin box.
 */
#include "style/AttrabuteStyleWidget.h"

#include "common/IconHelper.h"
#include "common/ProgramPaths.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CVideoItemInterface.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "style/ProfileItemData.h"
#include "style/StyleHolderAccess.h"
#include "widgets/BgIconButton.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/NoFocusFrameDelegate.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

using MyQtCustom::BgIconButton;
using MyQtCustom::BgIconTextButton;
using MyQtCustom::LabelButton;
using VESDKManager::V4Style;

namespace {

// Shorthand for UiScale::scaled; every layout size below passes through it.
int S(int n)
{
    return MyQtCustom::UiScale::scaled(n);
}

QString skin(const char *section, const char *key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

// Uses the string's explicit size rather than scanning for a terminating zero.
QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

QString number(int value)
{
    return QString::number(value);
}

// The four looks of a Button1 button: normal, light, disabled, checked.
const char *const kLooks[4] = {"normal", "light", "disabled", "checked"};

// Joins a prefix with one of the four look names; for example ("bgcolor", 2) gives
// "bgcolor_disabled".
QString buttonKey(const char *prefix, int look)
{
    return QString::fromLatin1(prefix) + QLatin1Char('_') + QLatin1String(kLooks[look]);
}

// One skin value from the Button1 section for the given look, 0 to 3.
QString button1(const char *prefix, int look)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue("Button1", buttonKey(prefix, look));
}

// Sheet for a toggle or alignment button in one look: 4 px corners and a 1 px border, using that
// look's colours.
QString toggleSheet(int look)
{
    return QStringLiteral("QWidget{background-color:") + button1("bgcolor", look) +
           QStringLiteral(";border-radius:4px;border: 1px solid ") +
           button1("bordercolor", look) + QStringLiteral(";}");
}

// Reset and the two background-mode buttons differ only in their corners.
QString textButtonSheet(int look, int radius)
{
    // Sheet for a text button in one look, with corners of the given radius and text at scaled(12)
    // px.
    return QStringLiteral("QWidget{background-color:") + button1("bgcolor", look) +
           QStringLiteral(";border-radius:") + number(radius) +
           QStringLiteral("px;border: 1px solid ") + button1("bordercolor", look) +
           QStringLiteral(";font-size:") + number(S(12)) + QStringLiteral("px;color:") +
           button1("txtcolor", look) + QStringLiteral(";}");
}

// A glyph of the icon font in the colour of one Button1 text look.
QPixmap glyph(int code, int look, int glyphSize, int pictureSize)
{
    // A square picture pictureSize wide with the glyph drawn glyphSize large.
    return MyQtCustom::IconHelper::getPixmap(MyQtCustom::ImageFontAwesome,
                                             QColor(button1("txtcolor", look)), code,
                                             glyphSize, pictureSize, pictureSize);
}

QSpinBox *makeSpinBox(QWidget *parent, int minimum, int maximum)
{
    QSpinBox *spinBox = new QSpinBox(parent);
    spinBox->setRange(minimum, maximum);
    return spinBox;
}

// The first free x to the right of the widget; FlushText chains widgets left to right with it.
int rightEdge(const QWidget *widget)
{
    return widget->x() + widget->width();
}

} // namespace

AttrabuteStyleWidget::AttrabuteStyleWidget(QWidget *parent) : QWidget(parent)
{
    titleLabel = new QLabel(this);
    // The profile's name comes from its file: never rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    resetButton = new LabelButton(this);
    exitEditButton = new BgIconTextButton(this);
    scrollArea = new QScrollArea(this);
    // Created without a parent; setWidget below gives it to the scroll area, which then owns it.
    contentWidget = new QWidget;
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setAutoFillBackground(false);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidget(contentWidget);

    fontGroup = new QWidget(contentWidget);
    fontGroupFrame = new QWidget(fontGroup);
    fontLabel = new QLabel(fontGroup);
    fontFamilyComboBox = new QComboBox(fontGroup);
    sizeLabel = new QLabel(fontGroup);
    fontSizeSpinBox = makeSpinBox(fontGroup, 0, 256);
    colorLabel = new QLabel(fontGroup);
    fontColorButton = new LabelButton(fontGroup);
    alphaLabel = new QLabel(fontGroup);
    fontAlpaSpinBox = makeSpinBox(fontGroup, 0, 255);
    spacingLabel = new QLabel(fontGroup);
    fontspacingSpinBox = makeSpinBox(fontGroup, 0, 512);
    angleLabel = new QLabel(fontGroup);
    rotateSpinBox = makeSpinBox(fontGroup, -180, 180);
    // The angle and word wrap controls are hidden but still connected, and setProfileData still
    // loads them.
    angleLabel->hide();
    rotateSpinBox->hide();
    fontFamilyComboBox->setItemDelegate(new NoFocusFrameDelegate(fontFamilyComboBox));
    // The font list is filled once, at construction.
    fontFamilyComboBox->addItems(QFontDatabase().families(QFontDatabase::Any));
    fontFamilyComboBox->setEditable(false);

    fontStyleGroup = new QWidget(contentWidget);
    fontStyleGroupFrame = new QWidget(fontStyleGroup);
    fontBoldButton = new BgIconButton(fontStyleGroup);
    fontitalicButton = new BgIconButton(fontStyleGroup);
    fontunderlineButton = new BgIconButton(fontStyleGroup);
    fontdellineButton = new BgIconButton(fontStyleGroup);
    wordwrapButton = new BgIconButton(fontStyleGroup);
    wordwrapButton->hide();

    marginGroup = new QWidget(contentWidget);
    marginGroupFrame = new QWidget(marginGroup);
    marginLabel = new QLabel(marginGroup);
    leftLabel = new QLabel(marginGroup);
    leftspecSpinBox = makeSpinBox(marginGroup, 0, 1920);
    rightLabel = new QLabel(marginGroup);
    rightspecSpinBox = makeSpinBox(marginGroup, 0, 1920);
    verticalLabel = new QLabel(marginGroup);
    verspecSpinBox = makeSpinBox(marginGroup, 0, 1080);

    alignGroup = new QWidget(contentWidget);
    alignGroupFrame = new QWidget(alignGroup);
    alignmentLabel = new QLabel(alignGroup);
    // Filled by reference, so that each of the nine array slots holds its new button.
    for (BgIconButton *&button : alignButton)
        button = new BgIconButton(alignGroup);

    outlineGroup = new QWidget(contentWidget);
    outlineGroupFrame = new QWidget(outlineGroup);
    outlineLabel = new QLabel(outlineGroup);
    outlineSpinBox = makeSpinBox(outlineGroup, 0, 10);
    outlineColorButton = new LabelButton(outlineGroup);
    outlineAlphaLabel = new QLabel(outlineGroup);
    outlineAlpaSpinBox = makeSpinBox(outlineGroup, 0, 255);

    shadowGroup = new QWidget(contentWidget);
    shadowGroupFrame = new QWidget(shadowGroup);
    shadowLabel = new QLabel(shadowGroup);
    shadowSpinBox = makeSpinBox(shadowGroup, 0, 100);
    shadowColorButton = new LabelButton(shadowGroup);
    shadowAlphaLabel = new QLabel(shadowGroup);
    shadowAlpaSpinBox = makeSpinBox(shadowGroup, 0, 255);

    backgroundGroup = new QWidget(contentWidget);
    backgroundGroupFrame = new QWidget(backgroundGroup);
    backgroundLabel = new QLabel(backgroundGroup);
    bgImageButton1 = new LabelButton(backgroundGroup);
    bgImageButton2 = new LabelButton(backgroundGroup);

    // Signal-to-signal connections: Exit Edit and Reset are re-emitted as this widget's
    // closewidget and resetwidget.
    connect(exitEditButton, SIGNAL(clicked()), this, SIGNAL(closewidget()));
    connect(resetButton, SIGNAL(clicked()), this, SIGNAL(resetwidget()));
    // activated fires only when the user picks a family, so setProfileData's setCurrentIndex
    // writes nothing into the style.
    connect(fontFamilyComboBox, SIGNAL(activated(int)), this,
            SLOT(i1_fontFamilyComboBox_slots()));
    // valueChanged also fires on programmatic setValue. setProfileData's loads therefore reach
    // these slots, and setStyleNumber writes only when the value differs.
    connect(fontSizeSpinBox, SIGNAL(valueChanged(int)), this, SLOT(i1_fontSizeSpinBox_slots()));
    connect(fontspacingSpinBox, SIGNAL(valueChanged(int)), this,
            SLOT(i1_fontspacingSpinBox_slots()));
    connect(rotateSpinBox, SIGNAL(valueChanged(int)), this, SLOT(i1_rotateSpinBox_slots()));
    connect(fontColorButton, SIGNAL(clicked()), this, SLOT(i1_fontColorButton_slots()));
    // setColourAlpha has no equality check, so any value change here, including one from loading,
    // rewrites the colour and calls applyChange.
    connect(fontAlpaSpinBox, SIGNAL(valueChanged(int)), this, SLOT(i1_fontAlpaSpinBox_slots()));
    connect(fontBoldButton, SIGNAL(clicked()), this, SLOT(i2_fontBoldButton_slots()));
    connect(fontitalicButton, SIGNAL(clicked()), this, SLOT(i2_fontitalicButton_slots()));
    connect(fontunderlineButton, SIGNAL(clicked()), this, SLOT(i2_fontunderlineButton_slots()));
    connect(fontdellineButton, SIGNAL(clicked()), this, SLOT(i2_fontdellineButton_slots()));
    connect(wordwrapButton, SIGNAL(clicked()), this, SLOT(i2_wordwrapButton_slots()));
    connect(leftspecSpinBox, SIGNAL(valueChanged(int)), this, SLOT(i3_leftspecSpinBox_slots()));
    connect(rightspecSpinBox, SIGNAL(valueChanged(int)), this,
            SLOT(i3_rightspecSpinBox_slots()));
    connect(verspecSpinBox, SIGNAL(valueChanged(int)), this, SLOT(i3_verspecSpinBox_slots()));
    // Each alignment button passes itself, so one slot serves all nine buttons and finds the index
    // from the sender.
    for (BgIconButton *button : alignButton) {
        connect(button, SIGNAL(clicked(MyQtCustom::BgIconButton *)), this,
                SLOT(i4_alignButton_slots(MyQtCustom::BgIconButton *)));
    }
    connect(outlineSpinBox, SIGNAL(valueChanged(int)), this, SLOT(i5_outlineSpinBox_slots()));
    connect(outlineColorButton, SIGNAL(clicked()), this, SLOT(i5_outlineColorButton_slots()));
    connect(outlineAlpaSpinBox, SIGNAL(valueChanged(int)), this, SLOT(i5_alpaSpinBox_slots()));
    connect(shadowSpinBox, SIGNAL(valueChanged(int)), this, SLOT(i6_shadowSpinBox_slots()));
    connect(shadowColorButton, SIGNAL(clicked()), this, SLOT(i6_shadowColorButton_slots()));
    connect(shadowAlpaSpinBox, SIGNAL(valueChanged(int)), this, SLOT(i6_alpaSpinBox_slots()));
    connect(bgImageButton1, SIGNAL(clicked()), this, SLOT(i7_bgImageButton1_slots()));
    // Both background buttons go to the same slot, which flips the mode whichever one was clicked.
    connect(bgImageButton2, SIGNAL(clicked()), this, SLOT(i7_bgImageButton1_slots()));
}

// ---- Layout, skin and texts --------------------------------------------------

void AttrabuteStyleWidget::Layout()
{
    // Header first: the title, Exit Edit at the right edge, and the scroll area starting below at
    // scaled(12) + scaled(26).
    const int W = width();
    const int H = height();
    titleLabel->setGeometry(S(8), 5, W - S(40) - 2 * S(8), S(26));
    exitEditButton->setGeometry(W - S(126) - S(8), 5, S(126), S(26));
    scrollArea->setGeometry(1, S(12) + S(26), W - 2, H - S(12) - S(26));
    contentWidget->setGeometry(0, 0, W - 2, H - S(12) - S(26));

    const int gw = W - 2 * S(8);
    fontGroup->setGeometry(S(8), 0, gw, S(124));
    // Right column of the font group: size, alpha and angle.
    QSpinBox *const rightColumn[3] = {fontSizeSpinBox, fontAlpaSpinBox, rotateSpinBox};
    QLabel *const rightLabels[3] = {sizeLabel, alphaLabel, angleLabel};
    for (int row = 0; row < 3; ++row) {
        // Rows start at 12, 50 and 88 at factor 1.0. Each spin box sits 8 px from the group's
        // right edge. Its label spans from the group's middle to 4 px left of the box.
        const int y = (row + 1) * S(12) + row * S(26);
        QSpinBox *spinBox = rightColumn[row];
        spinBox->setGeometry(gw - S(8) - S(80), y, S(80), S(26));
        rightLabels[row]->setGeometry(gw / 2, y, spinBox->x() - S(4) - gw / 2, S(26));
    }

    fontStyleGroup->setGeometry(S(8), S(12) + S(124), gw, S(40));
    const int toggleY = (S(40) - S(26)) / 2;
    // Even spacing for the four toggles. Example W = 400 at 1.0: (400 − 32 − 130) / 4 = 59, so the
    // toggles sit at x 8, 93, 178 and 263. The word wrap button sits at the group's right end, x
    // 350.
    const int gap = (W - 4 * S(8) - 5 * S(26)) / 4;
    BgIconButton *const toggles[4] = {fontBoldButton, fontitalicButton, fontunderlineButton,
                                      fontdellineButton};
    for (int k = 0; k < 4; ++k)
        toggles[k]->setGeometry(S(8) + k * (S(26) + gap), toggleY, S(26), S(26));
    wordwrapButton->setGeometry(gw - S(8) - S(26), toggleY, S(26), S(26));

    // Below the font and font style groups with their gaps: 188 at factor 1.0.
    const int marginY = 2 * S(12) + S(124) + S(40);
    // The margin and alignment groups share the row, each half the width less the gaps.
    const int mw = W / 2 - 2 * S(8);
    marginGroup->setGeometry(S(8), marginY, mw, S(152));
    marginLabel->setGeometry(S(8), S(12), mw - 2 * S(8), S(20));
    QSpinBox *const margins[3] = {leftspecSpinBox, rightspecSpinBox, verspecSpinBox};
    QLabel *const marginLabels[3] = {leftLabel, rightLabel, verticalLabel};
    for (int row = 0; row < 3; ++row) {
        const int k = row + 1;
        // Margin rows start at 38, 76 and 114 at factor 1.0, below the group's title label.
        margins[row]->setGeometry(mw - S(8) - S(80), k * S(12) + k * S(26), S(80), S(26));
        marginLabels[row]->setGeometry(S(8), margins[row]->y(), margins[row]->x() - 2 * S(8),
                                       S(26));
    }

    const int aw = W / 2 - 2 * S(8);
    alignGroup->setGeometry(W / 2 + S(8), marginY, aw, S(152));
    alignmentLabel->setGeometry(S(8), S(12), aw - 2 * S(8), S(20));
    // Three equal columns, each with a 20 px button centred in it.
    const int column = aw / 3;
    for (int i = 0; i < 9; ++i) {
        // Numeric-keypad order: 1-3 on the bottom row, 7-9 on the top.
        const int k = 3 - i / 3;
        alignButton[i]->setGeometry((i % 3) * column + (column - S(20)) / 2,
                                    S(3) + k * S(12) + k * S(26), S(20), S(20));
    }

    // The remaining groups stack below the margin row, each S(12) under the previous one: y 352,
    // 404 and 456 at factor 1.0.
    outlineGroup->setGeometry(S(8), 3 * S(12) + S(124) + S(40) + S(152), gw, S(40));
    outlineAlpaSpinBox->setGeometry(gw - S(8) - S(80), (S(40) - S(26)) / 2, S(80), S(26));
    shadowGroup->setGeometry(S(8), 4 * S(12) + S(124) + 2 * S(40) + S(152), gw, S(40));
    shadowAlpaSpinBox->setGeometry(gw - S(8) - S(80), (S(40) - S(26)) / 2, S(80), S(26));
    backgroundGroup->setGeometry(S(8), 5 * S(12) + S(124) + 3 * S(40) + S(152), gw, S(40));

    for (QWidget *frame : {fontGroupFrame, fontStyleGroupFrame, marginGroupFrame, alignGroupFrame,
                           outlineGroupFrame, shadowGroupFrame, backgroundGroupFrame}) {
        // Each frame covers its whole group, so the rounded border sheet outlines the group.
        frame->setGeometry(0, 0, frame->parentWidget()->width(),
                           frame->parentWidget()->height());
    }
    // The background group counts even while hidden.
    contentWidget->setGeometry(0, 0, W - 2,
                               6 * S(12) + S(124) + S(152) + 4 * S(40));
}

void AttrabuteStyleWidget::loadSkin()
{
    SkinHelper_QSetting *skinHelper = SkinHelper_QSetting::GetInstance();
    contentWidget->setStyleSheet(QStringLiteral("QWidget{background-color:transparent;}"));
    // The scroll bar width of 5 is passed unscaled.
    scrollArea->verticalScrollBar()->setStyleSheet(
        skinHelper->GetQScrollBarQSS("vertical", 5, "QScrollBar"));
    scrollArea->setStyleSheet(QStringLiteral("QScrollArea{background-color:transparent;}"));

    // One rounded, bordered sheet shared by all seven group frames.
    const QString frameSheet = QStringLiteral("QWidget{border: 1px solid ") +
                               skin("ProfileItem", "bordercolor") +
                               QStringLiteral("; background-color:") +
                               skin("ProfileItem", "bgcolor") +
                               QStringLiteral(";border-radius:8px;}");
    for (QWidget *frame : {fontGroupFrame, fontStyleGroupFrame, marginGroupFrame, alignGroupFrame,
                           outlineGroupFrame, shadowGroupFrame, backgroundGroupFrame})
        frame->setStyleSheet(frameSheet);

    const QString labelSheet = QStringLiteral("QLabel{font-size:") + number(S(12)) +
                               QStringLiteral("px;color:") + skin("ProfileItem", "textcolor") +
                               QStringLiteral(";}");
    for (QLabel *label :
         {titleLabel, fontLabel, sizeLabel, colorLabel, alphaLabel, spacingLabel, angleLabel,
          marginLabel, leftLabel, rightLabel, verticalLabel, alignmentLabel, outlineLabel,
          outlineAlphaLabel, shadowLabel, shadowAlphaLabel, backgroundLabel})
        label->setStyleSheet(labelSheet);

    fontFamilyComboBox->setStyleSheet(
        skinHelper->GetQComboBoxQSS(12, 30, 3, 1, 1, 1, 1, "QComboBox"));
    for (QSpinBox *spinBox : {fontSizeSpinBox, fontspacingSpinBox, rotateSpinBox, fontAlpaSpinBox,
                              leftspecSpinBox, rightspecSpinBox, verspecSpinBox, outlineSpinBox,
                              outlineAlpaSpinBox, shadowSpinBox, shadowAlpaSpinBox})
        spinBox->setStyleSheet(skinHelper->GetQSpinBoxQSS(12, 1, 3, "QSpinBox"));

    // Each toggle gets the four toggle sheets and a glyph drawn in each look's text colour.
    const QPair<BgIconButton *, int> toggles[5] = {{fontBoldButton, 0xF032},
                                                   {fontitalicButton, 0xF033},
                                                   {fontunderlineButton, 0xF0CD},
                                                   {fontdellineButton, 0xF0CC},
                                                   {wordwrapButton, 0xF266}};
    for (const auto &toggle : toggles) {
        BgIconButton *button = toggle.first;
        button->setBgStyeSheet(toggleSheet(0), toggleSheet(1), toggleSheet(2), toggleSheet(3));
        button->setIconPixmap(glyph(toggle.second, 0, S(13), S(30)),
                              glyph(toggle.second, 1, S(13), S(30)),
                              glyph(toggle.second, 2, S(13), S(30)),
                              glyph(toggle.second, 3, S(13), S(30)));
        button->setEnabled(button->isButtonEnabled());
    }
    // Shows index 1 as checked until setProfileData or a click checks another button. The style's
    // Alignment is not changed here.
    styleToggleButton(1);

    // Exit Edit's normal, light and disabled backgrounds have a zero-width border; its checked
    // look borrows the toggle sheet.
    QString exitSheets[3];
    for (int look = 0; look < 3; ++look) {
        exitSheets[look] = QStringLiteral("QWidget{background-color:") + button1("bgcolor", look) +
                           QStringLiteral(";border-radius:4px;border: 0px solid ") +
                           button1("bordercolor", look) + QStringLiteral(";}");
    }
    const auto exitText = [](int look) {
        return QStringLiteral("QLabel{font-size:") + number(S(11)) + QStringLiteral("px;color:") +
               button1("txtcolor", look) + QStringLiteral(";}");
    };
    exitEditButton->setBgStyeSheet(exitSheets[0], exitSheets[1], exitSheets[2], toggleSheet(3),
                                   QString());
    // The disabled and checked looks reuse the normal text colour.
    exitEditButton->setTextStyeSheet(exitText(0), exitText(1), exitText(0), exitText(0),
                                     QString());
    exitEditButton->setIconPixmap(glyph(0xF08B, 0, S(13), S(24)), glyph(0xF08B, 1, S(13), S(24)),
                                  glyph(0xF08B, 2, S(13), S(24)), glyph(0xF08B, 3, S(13), S(24)));
    exitEditButton->setIconGeometry(S(1), S(2), S(22), S(22));
    // Provisional: FlushText sets the text geometry again once the text and its width are known.
    exitEditButton->setTextGeometry(S(28), 0, exitEditButton->width() - S(30),
                                    exitEditButton->height());
    exitEditButton->setEnabled(exitEditButton->isButtonEnabled());

    // Reset has 6 px corners; the two background buttons have square corners.
    resetButton->setBgStyeSheet(textButtonSheet(0, 6), textButtonSheet(1, 6),
                                textButtonSheet(2, 6), textButtonSheet(3, 6), QString());
    for (LabelButton *button : {bgImageButton1, bgImageButton2}) {
        button->setBgStyeSheet(textButtonSheet(0, 0), textButtonSheet(1, 0),
                               textButtonSheet(2, 0), textButtonSheet(3, 0), QString());
    }

    for (QLabel *label : {titleLabel, marginLabel, alignmentLabel})
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *label : {leftLabel, rightLabel, verticalLabel})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Needs Layout to have run first: it reads the spin box positions and the group widths that Layout
// set.
void AttrabuteStyleWidget::FlushText()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QLabel *exitText = exitEditButton->textLabel();
    exitText->setText(tr("Exit Edit"));
    exitText->setAlignment(left);
    resetButton->setText(tr("Reset"));
    resetButton->setAlignment(Qt::AlignCenter);
    const QPair<QLabel *, QString> texts[] = {
        {fontLabel, tr("Font:")},           {spacingLabel, tr("Spacing:")},
        {colorLabel, tr("Color:")},         {sizeLabel, tr("Size:")},
        {alphaLabel, tr("Alpha:")},         {angleLabel, tr("Angle:")},
        {marginLabel, tr("Margin: ")},      {leftLabel, tr("Left:")},
        {rightLabel, tr("Right:")},         {verticalLabel, tr("Vertical:")},
        {alignmentLabel, tr("Alignment:")}, {outlineLabel, tr("Outline:")},
        {outlineAlphaLabel, tr("Alpha:")},  {shadowLabel, tr("Shadow:")},
        {shadowAlphaLabel, tr("Alpha:")},   {backgroundLabel, tr("Background:")},
    };
    for (const auto &text : texts)
        text.first->setText(text.second);
    for (QLabel *label : {fontLabel, spacingLabel, colorLabel, outlineLabel, shadowLabel,
                          backgroundLabel})
        label->setAlignment(left);
    for (QLabel *label : {sizeLabel, alphaLabel, angleLabel, outlineAlphaLabel, shadowAlphaLabel})
        label->setAlignment(right);
    bgImageButton1->setText(tr("Adapt video"));
    bgImageButton2->setText(tr("Adapt subtitles"));
    bgImageButton1->setAlignment(Qt::AlignCenter);
    bgImageButton2->setAlignment(Qt::AlignCenter);

    // The header: Exit Edit fits its text at the right edge, Reset beside it.
    exitText->adjustSize();
    // t is the natural width of the translated "Exit Edit".
    const int t = exitText->width();
    exitEditButton->setTextGeometry(S(24), 0, t + 2, exitEditButton->height());
    // The button is scaled(28) + t + 2 wide and ends scaled(8) from the panel's right edge.
    // Example at 1.0 with t 50 and width 400: x 312, width 80.
    exitEditButton->setGeometry(width() - (t + 2) - S(8) - S(28), 5, S(28) + t + 2, S(26));
    resetButton->adjustSize();
    // Reset is its text width plus scaled(8), placed scaled(8) to the left of Exit Edit on the
    // same y.
    const int resetWidth = resetButton->width() + S(8);
    resetButton->resize(resetWidth, S(26));
    resetButton->move(exitEditButton->x() - S(8) - resetWidth, exitEditButton->y());

    // The font group's left column shares one label width.
    int c = t + 2;
    for (QLabel *label : {fontLabel, spacingLabel, colorLabel}) {
        label->adjustSize();
        c = std::max(c, label->width() + S(4));
    }
    // Font, colour and spacing share rows with the size, alpha and angle spin boxes, taking their
    // y.
    fontLabel->setGeometry(S(8), fontSizeSpinBox->y(), c, S(26));
    colorLabel->setGeometry(S(8), fontAlpaSpinBox->y(), c, S(26));
    spacingLabel->setGeometry(S(8), rotateSpinBox->y(), c, S(26));
    // The family box runs from the label to scaled(13) past the group's middle.
    fontFamilyComboBox->setGeometry(rightEdge(fontLabel), fontLabel->y(),
                                    fontGroup->width() / 2 + S(13) - rightEdge(fontLabel), S(26));
    fontColorButton->setGeometry(rightEdge(colorLabel), colorLabel->y(), S(80), S(26));
    fontspacingSpinBox->setGeometry(rightEdge(spacingLabel), spacingLabel->y(), S(80), S(26));

    outlineLabel->adjustSize();
    shadowLabel->adjustSize();
    // The outline and shadow labels share one width, so their controls line up.
    const int c2 = std::max(outlineLabel->width(), shadowLabel->width()) + S(4);
    const struct
    {
        QLabel *label;
        QSpinBox *size;
        LabelButton *colour;
        QLabel *alphaLabel;
        QSpinBox *alpha;
    } rows[2] = {
        {outlineLabel, outlineSpinBox, outlineColorButton, outlineAlphaLabel, outlineAlpaSpinBox},
        {shadowLabel, shadowSpinBox, shadowColorButton, shadowAlphaLabel, shadowAlpaSpinBox},
    };
    for (const auto &row : rows) {
        // Each row follows its alpha box's y and height from Layout. In order: the label, an 80 px
        // size box, an 8 px gap, a 50 px swatch, then the alpha label filling up to 4 px before
        // the alpha box.
        const int y = row.alpha->y();
        const int h = row.alpha->height();
        row.label->setGeometry(S(8), y, c2, h);
        row.size->setGeometry(rightEdge(row.label), y, S(80), h);
        row.colour->setGeometry(rightEdge(row.size) + S(8), y, S(50), h);
        row.alphaLabel->setGeometry(rightEdge(row.colour), y,
                                    row.alpha->x() - S(4) - rightEdge(row.colour), h);
    }

    // Vertically centred in the background group.
    const int bgY = (backgroundGroup->height() - S(26)) / 2;
    backgroundLabel->adjustSize();
    backgroundLabel->setGeometry(S(8), bgY, backgroundLabel->width(), S(26));
    bgImageButton1->adjustSize();
    bgImageButton2->adjustSize();
    // Both buttons take the wider text plus scaled(8) and meet at the group's centre.
    const int b = std::max(bgImageButton1->width(), bgImageButton2->width()) + S(8);
    bgImageButton1->setGeometry(backgroundGroup->width() / 2 - b, bgY, b, S(26));
    bgImageButton2->setGeometry(backgroundGroup->width() / 2, bgY, b, S(26));
}

// ---- Loading a profile -----------------------------------------------------------

V4Style *AttrabuteStyleWidget::editedStyle() const
{
    // Null when there is no profile or the index is outside its styles, so every slot then returns
    // without writing.
    if (!m_profile || m_styleIndex < 0 || size_t(m_styleIndex) >= m_profile->styles.size())
        return nullptr;
    return m_profile->styles[size_t(m_styleIndex)];
}

void AttrabuteStyleWidget::showSwatch(LabelButton *swatch, const QString &hex)
{
    // hex is AARRGGBB; mid(2, 6) keeps the RRGGBB part.
    const QString colour = QStringLiteral("#") + hex.mid(2, 6);
    const auto sheet = [&](const char *borderKey) {
        return QStringLiteral("QLabel{border-radius:6px; background-color:") + colour +
               QStringLiteral(";border: 1px solid ") + skin("Button1", borderKey) +
               QStringLiteral(";}");
    };
    const QString normal = sheet("bordercolor_normal");
    // Only the light look gets the light border; every other look uses the normal one.
    swatch->setBgStyeSheet(normal, sheet("bordercolor_light"), normal, normal, QString());
    swatch->setEnabled(swatch->isButtonEnabled());
}

void AttrabuteStyleWidget::loadColour(const std::string &colour, LabelButton *swatch,
                                      QSpinBox *alpha)
{
    // A copy is made because assColorToHex edits its argument.
    QString field = fromUtf8(colour);
    const QString hex = assColorToHex(field);
    showSwatch(swatch, hex);
    bool ok = false;
    // The alpha is the first two hex digits; text that does not parse gives 0.
    const int value = hex.mid(0, 2).toInt(&ok, 16);
    alpha->setValue(ok ? value : 0);
}

void AttrabuteStyleWidget::setProfileData(ProfileItemData *profile)
{
    // A null profile is still stored, so every slot then finds no style and writes nothing.
    m_profile = profile;
    if (!profile)
        return;
    // A change that could not be saved yet stays marked, to be saved when
    // the editor is left.
    if (profile->styles.empty()) {
        // The editor edits the first style; a profile without one gets one.
        StyleHolderAccess::Guard guard;
        // The new style is added under the holder's guard, as is every other write to the profile
        // in this file.
        profile->styles.push_back(ProfileItemData::newStyle());
    }
    V4Style *style = editedStyle();

    const QString builtin = g_AppDirPath + QStringLiteral("/profile/") +
                            QFileInfo(profile->FilePath).fileName();
    // Reset shows only when a built-in file of the same name exists, the same lookup
    // resetProfileToBuiltin uses.
    resetButton->setVisible(QFileInfo(profile->FilePath).fileName().size() > 0 &&
                            QFileInfo::exists(builtin));
    titleLabel->setText(profile->shownName());

    // Margins are bounded by the main video's size, or by 1920 × 1080 when there is no video or
    // its width is below 2.
    int videoWidth = 1920;
    int videoHeight = 1080;
    if (VESDKManager::CVideoItemInterface *video =
            VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem()) {
        const MyUtilsDecoder::VACoderINFO *info = video->getMediaInfo();
        if (info && info->Width >= 2) {
            videoWidth = info->Width;
            videoHeight = info->Height;
        }
    }
    {
        // A range that clamps the value still shown from the previous profile
        // must not write that value into this one.
        const QSignalBlocker left(leftspecSpinBox);
        const QSignalBlocker right(rightspecSpinBox);
        const QSignalBlocker vertical(verspecSpinBox);
        leftspecSpinBox->setRange(0, videoWidth);
        rightspecSpinBox->setRange(0, videoWidth);
        verspecSpinBox->setRange(0, videoHeight);
    }

    // Exact, case-sensitive match. An unknown family shows the first family in the list, but
    // Fontname itself is left unchanged.
    const int fontIndex =
        fontFamilyComboBox->findText(fromUtf8(style->Fontname), Qt::MatchExactly | Qt::MatchCaseSensitive);
    fontFamilyComboBox->setCurrentIndex(fontIndex >= 0 ? fontIndex : 0);

    fontSizeSpinBox->setValue(style->Fontsize);
    fontspacingSpinBox->setValue(style->Spacing);
    rotateSpinBox->setValue(style->Angle);
    loadColour(style->PrimaryColour, fontColorButton, fontAlpaSpinBox);
    fontBoldButton->setChecked(style->Bold == 1);
    fontitalicButton->setChecked(style->Italic == 1);
    fontunderlineButton->setChecked(style->Underline == 1);
    fontdellineButton->setChecked(style->StrikeOut == 1);
    // Checked whenever WrapStyle is anything other than 2.
    wordwrapButton->setChecked(profile->scriptInfo.WrapStyle != 2);
    leftspecSpinBox->setValue(style->MarginL);
    rightspecSpinBox->setValue(style->MarginR);
    verspecSpinBox->setValue(style->MarginV);
    // Alignment 1 to 9 maps to button index 0 to 8; any other value shows index 1 without changing
    // the style.
    styleToggleButton(style->Alignment >= 1 && style->Alignment <= 9 ? style->Alignment - 1 : 1);
    loadColour(style->OutlineColour, outlineColorButton, outlineAlpaSpinBox);
    outlineSpinBox->setValue(style->Outline);
    loadColour(style->BackColour, shadowColorButton, shadowAlpaSpinBox);
    shadowSpinBox->setValue(style->Shadow);

    // A value a spin box had to clamp is what the profile holds from now on,
    // whatever the box showed before.
    i1_fontSizeSpinBox_slots();
    i1_fontspacingSpinBox_slots();
    i1_rotateSpinBox_slots();
    i3_leftspecSpinBox_slots();
    i3_rightspecSpinBox_slots();
    i3_verspecSpinBox_slots();
    i5_outlineSpinBox_slots();
    i6_shadowSpinBox_slots();

    // The background group appears only for a profile with a background image. The button of the
    // mode in effect is disabled: BGHORMode 0 disables "Adapt video".
    if (profile->scriptInfo.BackgroundImage.isNull()) {
        backgroundGroup->hide();
    } else {
        backgroundGroup->show();
        const bool adaptsVideo = profile->scriptInfo.BGHORMode == 0;
        bgImageButton1->setEnabled(!adaptsVideo);
        bgImageButton2->setEnabled(adaptsVideo);
    }
}

void AttrabuteStyleWidget::updatePreview()
{
    // Without a profile there is nothing to mark modified or preview.
    if (m_profile)
        applyChange();
}

// ---- Colours and alignment ----------------------------------------------------------

QString AttrabuteStyleWidget::assColorToHex(QString &colour)
{
    // Removes "&H" from the caller's string, then reverses the last three byte pairs: "&H80112233"
    // becomes "80332211", so the alpha stays first and the rest becomes RRGGBB.
    colour.remove(QStringLiteral("&H"));
    return colour.mid(0, 2) + colour.mid(6, 2) + colour.mid(4, 2) + colour.mid(2, 2);
}

QString AttrabuteStyleWidget::hexToAssColor(QString &colour)
{
    // The inverse of assColorToHex after a "#" is removed: "80332211" becomes "80112233".
    colour.remove(QLatin1Char('#'));
    return colour.mid(0, 2) + colour.mid(6, 2) + colour.mid(4, 2) + colour.mid(2, 2);
}

void AttrabuteStyleWidget::styleToggleButton(int index)
{
    QString sheets[4];
    for (int look = 0; look < 4; ++look)
        sheets[look] = toggleSheet(look);
    // Only the checked button shows the check glyph; the other eight get empty pictures and are
    // unchecked.
    const QPixmap checked = glyph(0xF00C, 3, S(13), S(26));
    const QPixmap light = glyph(0xF00C, 1, S(13), S(26));
    const QPixmap disabled = glyph(0xF00C, 2, S(13), S(26));
    for (int i = 0; i < 9; ++i) {
        BgIconButton *button = alignButton[i];
        button->setBgStyeSheet(sheets[0], sheets[1], sheets[2], sheets[3]);
        if (i == index) {
            button->setIconPixmap(checked, light, disabled, checked);
            button->setChecked(true);
        } else {
            button->setIconPixmap(QPixmap(), QPixmap(), QPixmap(), QPixmap());
            button->setChecked(false);
        }
        button->setEnabled(button->isButtonEnabled());
    }
}

// ---- Slots ---------------------------------------------------------------------------

void AttrabuteStyleWidget::applyChange()
{
    // Requires a profile; every caller has already checked for one, either directly or through
    // editedStyle.
    m_profile->modified = true;
    StyleHolderAccess::refreshPreview();
}

// A member pointer lets one helper serve every integer field. An equal value returns before the
// guard, leaving the profile unmodified.
void AttrabuteStyleWidget::setStyleNumber(int V4Style::*field, int value)
{
    V4Style *style = editedStyle();
    if (!style || style->*field == value)
        return;
    {
        StyleHolderAccess::Guard guard;
        style->*field = value;
    }
    applyChange();
}

void AttrabuteStyleWidget::toggleStyleFlag(int V4Style::*field, BgIconButton *button)
{
    V4Style *style = editedStyle();
    if (!style)
        return;
    // 1 becomes 0 and any other value becomes 1; the button then follows the value written.
    const int value = style->*field == 1 ? 0 : 1;
    {
        StyleHolderAccess::Guard guard;
        style->*field = value;
    }
    button->setChecked(value == 1);
    applyChange();
}

void AttrabuteStyleWidget::chooseColour(std::string V4Style::*field, LabelButton *swatch)
{
    V4Style *style = editedStyle();
    if (!style)
        return;
    QString current = fromUtf8(style->*field);
    const QString hex = assColorToHex(current);
    // The dialog opens on the current RGB.
    const QColor chosen = QColorDialog::getColor(QColor(QStringLiteral("#") + hex.mid(2, 6)),
                                                 nullptr, QString());
    // A cancelled dialog gives no colour and changes nothing.
    if (!chosen.isValid())
        return;
    // The existing alpha is kept, and the chosen "#rrggbb" is appended in upper case. Example:
    // current "&H80112233", pick #aabbcc: chosenHex is "80AABBCC" and "&H80CCBBAA" is stored.
    QString chosenHex = (hex.mid(0, 2) + chosen.name().mid(1)).toUpper();
    showSwatch(swatch, chosenHex);
    const std::string colour = (QStringLiteral("&H") + hexToAssColor(chosenHex)).toStdString();
    {
        StyleHolderAccess::Guard guard;
        style->*field = colour;
    }
    applyChange();
}

void AttrabuteStyleWidget::setColourAlpha(std::string V4Style::*field, int alpha)
{
    V4Style *style = editedStyle();
    if (!style)
        return;
    QString colour = fromUtf8(style->*field);
    // Replaces the two characters after "&H" with the alpha as two upper-case hex digits; 10
    // becomes "0A".
    colour.replace(2, 2, QStringLiteral("%1").arg(alpha, 2, 16, QLatin1Char('0')).toUpper());
    {
        StyleHolderAccess::Guard guard;
        style->*field = colour.toStdString();
    }
    applyChange();
}

void AttrabuteStyleWidget::i1_fontFamilyComboBox_slots()
{
    V4Style *style = editedStyle();
    if (!style)
        return;
    // Compared as UTF-8, the form Fontname holds, so reselecting the same family changes nothing.
    const std::string family = fontFamilyComboBox->currentText().toUtf8().toStdString();
    if (style->Fontname == family)
        return;
    {
        StyleHolderAccess::Guard guard;
        style->Fontname = family;
    }
    applyChange();
}

void AttrabuteStyleWidget::i1_fontSizeSpinBox_slots()
{
    setStyleNumber(&V4Style::Fontsize, fontSizeSpinBox->value());
}

void AttrabuteStyleWidget::i1_fontspacingSpinBox_slots()
{
    setStyleNumber(&V4Style::Spacing, fontspacingSpinBox->value());
}

void AttrabuteStyleWidget::i1_rotateSpinBox_slots()
{
    setStyleNumber(&V4Style::Angle, rotateSpinBox->value());
}

void AttrabuteStyleWidget::i1_fontColorButton_slots()
{
    chooseColour(&V4Style::PrimaryColour, fontColorButton);
}

void AttrabuteStyleWidget::i1_fontAlpaSpinBox_slots()
{
    setColourAlpha(&V4Style::PrimaryColour, fontAlpaSpinBox->value());
}

void AttrabuteStyleWidget::i2_fontBoldButton_slots()
{
    toggleStyleFlag(&V4Style::Bold, fontBoldButton);
}

void AttrabuteStyleWidget::i2_fontitalicButton_slots()
{
    toggleStyleFlag(&V4Style::Italic, fontitalicButton);
}

void AttrabuteStyleWidget::i2_fontunderlineButton_slots()
{
    toggleStyleFlag(&V4Style::Underline, fontunderlineButton);
}

void AttrabuteStyleWidget::i2_fontdellineButton_slots()
{
    toggleStyleFlag(&V4Style::StrikeOut, fontdellineButton);
}

void AttrabuteStyleWidget::i2_wordwrapButton_slots()
{
    if (!m_profile)
        return;
    // Flips between 2 and 0; any value other than 2 becomes 2. The button is checked when the
    // result is 0.
    const int wrapStyle = m_profile->scriptInfo.WrapStyle == 2 ? 0 : 2;
    {
        StyleHolderAccess::Guard guard;
        m_profile->scriptInfo.WrapStyle = wrapStyle;
    }
    wordwrapButton->setChecked(wrapStyle == 0);
    applyChange();
}

void AttrabuteStyleWidget::i3_leftspecSpinBox_slots()
{
    setStyleNumber(&V4Style::MarginL, leftspecSpinBox->value());
}

void AttrabuteStyleWidget::i3_rightspecSpinBox_slots()
{
    setStyleNumber(&V4Style::MarginR, rightspecSpinBox->value());
}

void AttrabuteStyleWidget::i3_verspecSpinBox_slots()
{
    setStyleNumber(&V4Style::MarginV, verspecSpinBox->value());
}

void AttrabuteStyleWidget::i4_alignButton_slots(BgIconButton *button)
{
    V4Style *style = editedStyle();
    if (!style)
        return;
    BgIconButton *const *found = std::find(alignButton, alignButton + 9, button);
    // A sender that is not one of the nine counts as index 1. Alignment is written as index + 1
    // even when it already holds that value.
    const int index = found == alignButton + 9 ? 1 : int(found - alignButton);
    styleToggleButton(index);
    {
        StyleHolderAccess::Guard guard;
        style->Alignment = index + 1;
    }
    applyChange();
}

void AttrabuteStyleWidget::i5_outlineSpinBox_slots()
{
    setStyleNumber(&V4Style::Outline, outlineSpinBox->value());
}

void AttrabuteStyleWidget::i5_outlineColorButton_slots()
{
    chooseColour(&V4Style::OutlineColour, outlineColorButton);
}

void AttrabuteStyleWidget::i5_alpaSpinBox_slots()
{
    setColourAlpha(&V4Style::OutlineColour, outlineAlpaSpinBox->value());
}

void AttrabuteStyleWidget::i6_shadowSpinBox_slots()
{
    setStyleNumber(&V4Style::Shadow, shadowSpinBox->value());
}

void AttrabuteStyleWidget::i6_shadowColorButton_slots()
{
    chooseColour(&V4Style::BackColour, shadowColorButton);
}

void AttrabuteStyleWidget::i6_alpaSpinBox_slots()
{
    setColourAlpha(&V4Style::BackColour, shadowAlpaSpinBox->value());
}

void AttrabuteStyleWidget::i7_bgImageButton1_slots()
{
    if (!m_profile)
        return;
    // Flips between 0 and 1; any value other than 0 becomes 0. The button of the mode now in
    // effect is disabled.
    const int mode = m_profile->scriptInfo.BGHORMode == 0 ? 1 : 0;
    {
        StyleHolderAccess::Guard guard;
        m_profile->scriptInfo.BGHORMode = mode;
    }
    bgImageButton1->setEnabled(mode != 0);
    bgImageButton2->setEnabled(mode == 0);
    applyChange();
}
