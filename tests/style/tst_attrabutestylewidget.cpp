/*
 * Qt Test suite for AttrabuteStyleWidget, the panel that edits the first V4Style of a
 * ProfileItemData and the profile's script info. Each test reaches into the widget's public
 * controls and slots, loads a profile made by makeProfile with setProfileData, then checks what
 * the controls show and what was written back into the style, the profile's modified flag and,
 * through StyleHolderAccess, the holder's drawing state. init shows a fresh 260-pixel-wide editor
 * before every test. cleanup deletes the editor before handing the holder nullptr and freeing the
 * profiles. MainVideo supplies a video size for the margin limits, and ModalResponder answers the
 * colour dialogs that clicks open.
 */
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibAssConvert.h"
#include "engine/CMediaManagerInterface.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "style/AttrabuteStyleWidget.h"
#include "style/ProfileItemData.h"
#include "style/StyleHolderAccess.h"
#include "widgets/BgIconButton.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"
#include "StyleTestFiles.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <QFile>

#include <atomic>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

using MyQtCustom::ModalResponder;
using VESDKManager::V4Style;

namespace {

// A main video of the given picture size, registered with the media manager.
class MainVideo
{
public:
    MainVideo(int width, int height)
    {
        // The timeline and the item added to it are both released by the destructor, so a
        // MainVideo on the stack confines the video size to one test.
        m_list = VESDKManager::CMediaManagerInterface::getInstance()->addTimeLine();
        MyUtilsDecoder::VACoderINFO info;
        info.Width = width;
        info.Height = height;
        info.Duration = 1000000;
        // The width and height in info are what the margin tests expect as the margin spin boxes'
        // maxima.
        m_item = m_list->AddVideoItem("/nowhere/video.mp4", &info, 0);
    }
    ~MainVideo()
    {
        // The manager's main video item is cleared first, while the item it may refer to still
        // exists; only then are the item and its timeline deleted.
        auto *manager = VESDKManager::CMediaManagerInterface::getInstance();
        manager->setMainVideoItem(nullptr);
        m_list->DeleteItem(m_item, true);
        manager->deleteTimeLine(m_list);
    }

private:
    VESDKManager::CItemlistInterface *m_list = nullptr;
    VESDKManager::CItemBaseInterface *m_item = nullptr;
};

// Builds a ModalResponder answer that accepts a colour dialog with the given colour; the colour is
// captured by value because the answer runs later, when the click opens the dialog.
ModalResponder::Answer chooseColour(const QColor &colour)
{
    return [colour](QWidget *modal) {
        QColorDialog *dialog = qobject_cast<QColorDialog *>(modal);
        // Any other modal window is closed instead, so an unexpected window does not leave the
        // test blocked.
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->setCurrentColor(colour);
        dialog->accept();
    };
}

} // namespace

class TestAttrabuteStyleWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void colourConversions_data();
    void colourConversions();
    void layoutGeometry_data();
    void layoutGeometry();
    void textPlacement_data();
    void textPlacement();
    void narrowPanelOverlapsTheToggles();
    void loadingShowsTheStyle();
    void alignmentGrid_data();
    void alignmentGrid();
    void clickingAnAlignmentButton();
    void alphaChangesOnlyTheAlphaPair();
    void colourDialog();
    void cancelledColourDialogChangesNothing();
    void toggles();
    void clampedValuesAreWrittenBack();
    void fontFamilies();
    void marginRanges_data();
    void marginRanges();
    void marginRangeOfOneProfileNeverReachesTheNext();
    void backgroundMode();
    void resetButtonOnlyForBuiltinFileNames();
    void profileWithoutStylesGetsOne();
    void editsReachTheHolderAtOnce();
    void editsWaitForTheHoldersLock();
    void slotsDoNothingWithoutAProfile();
    void exitAndResetSignals();

private:
    ProfileItemData *makeProfile();
    void showEditor(int width, int height = 600);

    // Temporary application directory, set as g_AppDirPath in initTestCase; it lives for the whole
    // run and holds the profile folder and the user ini paths of made profiles.
    QTemporaryDir m_app;
    AttrabuteStyleWidget *m_editor = nullptr;
    // Every profile made by makeProfile is owned here and deleted in cleanup, after the editor
    // that may still point at one.
    QList<ProfileItemData *> m_profiles;
};

void TestAttrabuteStyleWidget::initTestCase()
{
    StyleTestFiles::prepareApplication();
    QVERIFY(m_app.isValid());
    // The profile subfolder must exist before resetButtonOnlyForBuiltinFileNames writes
    // shipped.ini into it.
    QVERIFY(QDir().mkpath(m_app.path() + "/profile"));
    g_AppDirPath = m_app.path();
}

void TestAttrabuteStyleWidget::init()
{
    showEditor(260);
}

void TestAttrabuteStyleWidget::cleanup()
{
    // The editor goes first, so it never outlives a profile it shows; the holder is emptied before
    // the profiles it may hold are freed.
    delete m_editor;
    m_editor = nullptr;
    StyleHolderAccess::handOver(nullptr);
    qDeleteAll(m_profiles);
    m_profiles.clear();
}

void TestAttrabuteStyleWidget::showEditor(int width, int height)
{
    // Replaces any editor made by init, so a test can ask for another width.
    delete m_editor;
    m_editor = new AttrabuteStyleWidget;
    m_editor->resize(width, height);
    // Layout runs before FlushText: textPlacement shows that a Layout after the text pass moves
    // Exit Edit back to its wide place, so this order leaves the text pass's placement in force.
    m_editor->Layout();
    m_editor->loadSkin();
    m_editor->FlushText();
    m_editor->show();
}

ProfileItemData *TestAttrabuteStyleWidget::makeProfile()
{
    ProfileItemData *profile = new ProfileItemData;
    // IDs count from 1 and file names from user0.ini, so each profile in a test has its own ID and
    // path in the temporary directory.
    profile->ID = m_profiles.size() + 1;
    profile->Name = "Profile";
    profile->FilePath = m_app.filePath(QString("user%1.ini").arg(m_profiles.size()));
    // One default style; its defaults are what later tests rely on, such as PrimaryColour
    // &H00FFFFFF and Fontsize 50.
    profile->styles.push_back(ProfileItemData::newStyle());
    m_profiles << profile;
    return profile;
}

void TestAttrabuteStyleWidget::colourConversions_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("toHex");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("inputAfter");
    QTest::newRow("ASS to swatch") << "&H80FFFFFF" << true << "80FFFFFF" << "80FFFFFF";
    // ASS text keeps the alpha pair first and the colour pairs reversed: &H003C2B1A splits into
    // 00, 3C, 2B, 1A and becomes 00 followed by 1A2B3C.
    QTest::newRow("ASS order reversed") << "&H003C2B1A" << true << "001A2B3C" << "003C2B1A";
    QTest::newRow("swatch to ASS") << "001A2B3C" << false << "003C2B1A" << "001A2B3C";
    QTest::newRow("dialog hash dropped") << "#001A2B3C" << false << "003C2B1A" << "001A2B3C";
    // With only two pairs, 00 and AB, there is nothing beyond the alpha pair to reverse, so the
    // text comes back unchanged apart from the prefix.
    QTest::newRow("short text keeps the pairs that exist") << "&H00AB" << true << "00AB" << "00AB";
    QTest::newRow("empty") << "" << true << "" << "";
}

void TestAttrabuteStyleWidget::colourConversions()
{
    QFETCH(QString, input);
    QFETCH(bool, toHex);
    QFETCH(QString, output);
    QFETCH(QString, inputAfter);
    // A copy is passed, so the check on the argument sees only what the conversion did to it.
    QString argument = input;
    const QString result = toHex ? AttrabuteStyleWidget::assColorToHex(argument)
                                 : AttrabuteStyleWidget::hexToAssColor(argument);
    QCOMPARE(result, output);
    QCOMPARE(argument, inputAfter);
}

void TestAttrabuteStyleWidget::layoutGeometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("rect");
    // An even and an odd width check the integer halving: at 260 gw is 244 and sizeLabel spans x
    // 122, width 244 - 92 - 122 = 30; at 261 gw is 245, gw / 2 is still 122 and the width becomes
    // 31.
    for (int W : {260, 261}) {
        // gw is the panel width less 8 pixels of margin on each side, the width of the full-width
        // groups.
        const int gw = W - 16;
        const auto row = [W](const QString &control, QRect rect) {
            QTest::newRow(qPrintable(QString("%1 at %2").arg(control).arg(W)))
                << W << control << rect;
        };
        row("titleLabel", QRect(8, 5, W - 56, 26));
        row("scrollArea", QRect(1, 38, W - 2, 562));
        row("contentWidget", QRect(0, 0, W - 2, 508));
        row("fontGroup", QRect(8, 0, gw, 124));
        // Boxes aligned to the right edge of a group sit 8 pixels in from it: at 260, 244 - 88 =
        // 156 for an 80-pixel box.
        row("fontSizeSpinBox", QRect(gw - 88, 12, 80, 26));
        row("fontAlpaSpinBox", QRect(gw - 88, 50, 80, 26));
        row("rotateSpinBox", QRect(gw - 88, 88, 80, 26));
        row("sizeLabel", QRect(gw / 2, 12, gw - 92 - gw / 2, 26));
        row("fontStyleGroup", QRect(8, 136, gw, 40));
        row("fontBoldButton", QRect(8, 7, 26, 26));
        row("fontitalicButton", QRect(58, 7, 26, 26));
        row("fontunderlineButton", QRect(108, 7, 26, 26));
        row("fontdellineButton", QRect(158, 7, 26, 26));
        row("wordwrapButton", QRect(gw - 34, 7, 26, 26));
        row("marginGroup", QRect(8, 188, 114, 152));
        row("marginLabel", QRect(8, 12, 98, 20));
        row("leftspecSpinBox", QRect(26, 38, 80, 26));
        row("rightspecSpinBox", QRect(26, 76, 80, 26));
        row("verspecSpinBox", QRect(26, 114, 80, 26));
        row("leftLabel", QRect(8, 38, 10, 26));
        row("alignGroup", QRect(138, 188, 114, 152));
        row("alignmentLabel", QRect(8, 12, 98, 20));
        // Alignment buttons form a grid 38 pixels apart with index 0 at the bottom left; index 6
        // is at the top left and 4 in the centre.
        row("alignButton0", QRect(9, 117, 20, 20));
        row("alignButton1", QRect(47, 117, 20, 20));
        row("alignButton2", QRect(85, 117, 20, 20));
        row("alignButton4", QRect(47, 79, 20, 20));
        row("alignButton6", QRect(9, 41, 20, 20));
        row("outlineGroup", QRect(8, 352, gw, 40));
        row("outlineAlpaSpinBox", QRect(gw - 88, 7, 80, 26));
        row("shadowGroup", QRect(8, 404, gw, 40));
        row("shadowAlpaSpinBox", QRect(gw - 88, 7, 80, 26));
        row("backgroundGroup", QRect(8, 456, gw, 40));
        row("fontGroupFrame", QRect(0, 0, gw, 124));
    }
}

void TestAttrabuteStyleWidget::layoutGeometry()
{
    QFETCH(int, width);
    QFETCH(QString, control);
    QFETCH(QRect, rect);
    showEditor(width);
    QWidget *widget = nullptr;
    // The text after the 11-character prefix alignButton is the array index, since these buttons
    // are taken from the array rather than found by name.
    if (control.startsWith("alignButton"))
        widget = m_editor->alignButton[control.mid(11).toInt()];
    else
        widget = m_editor->findChild<QWidget *>(control);
    // Controls without an object name are found through their member instead, used only when
    // findChild returned nothing.
    const QMap<QString, QWidget *> named{
        {"titleLabel", m_editor->titleLabel},
        {"scrollArea", m_editor->scrollArea},
        {"contentWidget", m_editor->contentWidget},
        {"fontGroup", m_editor->fontGroup},
        {"fontSizeSpinBox", m_editor->fontSizeSpinBox},
        {"fontAlpaSpinBox", m_editor->fontAlpaSpinBox},
        {"rotateSpinBox", m_editor->rotateSpinBox},
        {"sizeLabel", m_editor->sizeLabel},
        {"fontStyleGroup", m_editor->fontStyleGroup},
        {"fontBoldButton", m_editor->fontBoldButton},
        {"fontitalicButton", m_editor->fontitalicButton},
        {"fontunderlineButton", m_editor->fontunderlineButton},
        {"fontdellineButton", m_editor->fontdellineButton},
        {"wordwrapButton", m_editor->wordwrapButton},
        {"marginGroup", m_editor->marginGroup},
        {"marginLabel", m_editor->marginLabel},
        {"leftspecSpinBox", m_editor->leftspecSpinBox},
        {"rightspecSpinBox", m_editor->rightspecSpinBox},
        {"verspecSpinBox", m_editor->verspecSpinBox},
        {"leftLabel", m_editor->leftLabel},
        {"alignGroup", m_editor->alignGroup},
        {"alignmentLabel", m_editor->alignmentLabel},
        {"outlineGroup", m_editor->outlineGroup},
        {"outlineAlpaSpinBox", m_editor->outlineAlpaSpinBox},
        {"shadowGroup", m_editor->shadowGroup},
        {"shadowAlpaSpinBox", m_editor->shadowAlpaSpinBox},
        {"backgroundGroup", m_editor->backgroundGroup},
        {"fontGroupFrame", m_editor->fontGroupFrame}};
    if (!widget)
        widget = named.value(control);
    QVERIFY2(widget, qPrintable(control));
    QCOMPARE(widget->geometry(), rect);
}

void TestAttrabuteStyleWidget::textPlacement_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("260") << 260;
    QTest::newRow("261") << 261;
    QTest::newRow("400") << 400;
}

// The text pass fits the controls that follow their text; what must hold
// whatever the font measures.
void TestAttrabuteStyleWidget::textPlacement()
{
    QFETCH(int, width);
    showEditor(width);
    // Only positions derived from the panel width or from other controls are compared, because
    // label widths depend on the font's metrics.
    const int gw = width - 16;
    const auto right = [](const QWidget *w) { return w->x() + w->width(); };
    MyQtCustom::BgIconTextButton *exit = m_editor->exitEditButton;
    // At this point Exit Edit has been narrowed by the text pass, but its right edge stays 8
    // pixels inside the panel.
    QCOMPARE(right(exit), width - 8);
    QCOMPARE(exit->y(), 5);
    QCOMPARE(exit->height(), 26);
    QCOMPARE(exit->textLabel()->x(), 24);
    QCOMPARE(right(m_editor->resetButton), exit->x() - 8);
    QCOMPARE(m_editor->resetButton->height(), 26);

    QLabel *fontLabel = m_editor->fontLabel;
    QCOMPARE(fontLabel->geometry().topLeft(), QPoint(8, 12));
    QCOMPARE(m_editor->colorLabel->geometry(), QRect(8, 50, fontLabel->width(), 26));
    QCOMPARE(m_editor->spacingLabel->geometry(), QRect(8, 88, fontLabel->width(), 26));
    // The left labels share one width at least 2 pixels wider than the Exit Edit text, so the
    // controls after them line up in one column.
    QVERIFY(fontLabel->width() >= exit->textLabel()->width() + 2);
    QCOMPARE(m_editor->fontFamilyComboBox->x(), right(fontLabel));
    // At 260 the family combo box ends at 244 / 2 + 13 = 135, whatever the label width in front of
    // it.
    QCOMPARE(right(m_editor->fontFamilyComboBox), gw / 2 + 13);
    QCOMPARE(m_editor->fontColorButton->geometry(), QRect(right(fontLabel), 50, 80, 26));
    QCOMPARE(m_editor->fontspacingSpinBox->geometry(), QRect(right(fontLabel), 88, 80, 26));

    QCOMPARE(m_editor->outlineLabel->width(), m_editor->shadowLabel->width());
    QCOMPARE(m_editor->outlineSpinBox->x(), right(m_editor->outlineLabel));
    QCOMPARE(m_editor->outlineColorButton->x(), right(m_editor->outlineSpinBox) + 8);
    QCOMPARE(m_editor->outlineColorButton->width(), 50);
    // The alpha label fills what is left before the alpha box (nothing, when
    // a narrow panel leaves nothing).
    QCOMPARE(m_editor->outlineAlphaLabel->x(), right(m_editor->outlineColorButton));
    QCOMPARE(m_editor->outlineAlphaLabel->width(),
             qMax(0, m_editor->outlineAlpaSpinBox->x() - 4 - right(m_editor->outlineColorButton)));
    QCOMPARE(m_editor->shadowColorButton->geometry().translated(0, 0),
             QRect(m_editor->outlineColorButton->x(), 7, 50, 26));

    // The two background buttons share the group width equally and meet at its middle, gw / 2.
    QCOMPARE(right(m_editor->bgImageButton1), gw / 2);
    QCOMPARE(m_editor->bgImageButton2->x(), gw / 2);
    QCOMPARE(m_editor->bgImageButton1->width(), m_editor->bgImageButton2->width());
    QCOMPARE(m_editor->bgImageButton1->y(), 7);
    QCOMPARE(m_editor->backgroundLabel->geometry().topLeft(), QPoint(8, 7));

    // A later layout pass alone puts Exit Edit back to its wide place.
    m_editor->Layout();
    // width - 134 + 126 = width - 8, the same right edge the text pass kept, with the full
    // 126-pixel width restored.
    QCOMPARE(exit->geometry(), QRect(width - 134, 5, 126, 26));
}

void TestAttrabuteStyleWidget::narrowPanelOverlapsTheToggles()
{
    showEditor(150);
    // At 150 pixels the toggles need 130 pixels plus 32 of margin, so the space left is -12 and
    // each of the four gaps is -3; italic then starts at 31, inside the bold button that ends at
    // 34.
    const int gap = (150 - 32 - 130) / 4;
    QVERIFY(gap < 0);
    QCOMPARE(m_editor->fontitalicButton->x(), 8 + 26 + gap);
    QVERIFY(m_editor->fontitalicButton->x() < 8 + 26);
}

void TestAttrabuteStyleWidget::loadingShowsTheStyle()
{
    ProfileItemData *profile = makeProfile();
    V4Style *style = profile->styles.front();
    style->Fontsize = 42;
    style->Spacing = 3;
    style->Angle = 15;
    // &H80FFFFFF gives alpha pair 80, expected as 128 in the alpha box and #FFFFFF in the swatch's
    // style sheet.
    style->PrimaryColour = "&H80FFFFFF";
    // Alpha pair 20 goes to the box as 0x20 and the colour pairs 56, 34, 12 are reversed to
    // #123456.
    style->OutlineColour = "&H20563412";
    style->BackColour = "&HFF000000";
    style->Bold = 1;
    style->Italic = 0;
    style->Underline = 1;
    // The test expects StrikeOut 2 to show unchecked, so a non-zero value alone does not check the
    // button.
    style->StrikeOut = 2;
    style->MarginL = 11;
    style->MarginR = 12;
    style->MarginV = 13;
    style->Outline = 4;
    style->Shadow = 5;
    profile->scriptInfo.WrapStyle = 2;
    // The markup in the name must appear as literal text in the title, which the PlainText check
    // confirms.
    profile->Name = "Shown <b>name</b>";
    profile->modified = true;

    m_editor->setProfileData(profile);
    // The alpha boxes changed from the values shown before, and their slots
    // mark the profile modified, so it is saved again when the editor closes.
    QVERIFY(profile->modified);
    QCOMPARE(m_editor->profileData(), profile);
    QCOMPARE(m_editor->titleLabel->text(), QString("Shown <b>name</b>"));
    QCOMPARE(m_editor->titleLabel->textFormat(), Qt::PlainText); // a name from outside
    QCOMPARE(m_editor->fontSizeSpinBox->value(), 42);
    QCOMPARE(m_editor->fontspacingSpinBox->value(), 3);
    QCOMPARE(m_editor->rotateSpinBox->value(), 15);
    // The rotation box keeps the loaded value even though it and its label are hidden.
    QVERIFY(m_editor->rotateSpinBox->isHidden());
    QVERIFY(m_editor->angleLabel->isHidden());
    QVERIFY(m_editor->wordwrapButton->isHidden());
    QVERIFY(!m_editor->wordwrapButton->isChecked());
    QCOMPARE(m_editor->fontAlpaSpinBox->value(), 128);
    QVERIFY(m_editor->fontColorButton->styleSheet().contains("#FFFFFF"));
    QCOMPARE(m_editor->outlineAlpaSpinBox->value(), 0x20);
    QVERIFY(m_editor->outlineColorButton->styleSheet().contains("#123456"));
    QCOMPARE(m_editor->shadowAlpaSpinBox->value(), 255);
    QVERIFY(m_editor->fontBoldButton->isChecked());
    QVERIFY(!m_editor->fontitalicButton->isChecked());
    QVERIFY(m_editor->fontunderlineButton->isChecked());
    QVERIFY(!m_editor->fontdellineButton->isChecked());
    QCOMPARE(m_editor->leftspecSpinBox->value(), 11);
    QCOMPARE(m_editor->rightspecSpinBox->value(), 12);
    QCOMPARE(m_editor->verspecSpinBox->value(), 13);
    QCOMPARE(m_editor->outlineSpinBox->value(), 4);
    QCOMPARE(m_editor->shadowSpinBox->value(), 5);
    // Loading wrote the alpha pairs back as they were.
    QCOMPARE(style->PrimaryColour, std::string("&H80FFFFFF"));
    QCOMPARE(style->OutlineColour, std::string("&H20563412"));
}

void TestAttrabuteStyleWidget::alignmentGrid_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("checked");
    QTest::newRow("bottom left") << 1 << 0;
    QTest::newRow("bottom centre") << 2 << 1;
    QTest::newRow("middle right") << 6 << 5;
    QTest::newRow("top right") << 9 << 8;
    // Out-of-range alignments 0 and 10 check button 1, the one for bottom centre, while the stored
    // value stays as it was, as the last check shows.
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("ten") << 10 << 1;
}

void TestAttrabuteStyleWidget::alignmentGrid()
{
    QFETCH(int, alignment);
    QFETCH(int, checked);
    ProfileItemData *profile = makeProfile();
    profile->styles.front()->Alignment = alignment;
    m_editor->setProfileData(profile);
    // Only the checked button carries a normal pixmap; the other eight have a null one.
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(m_editor->alignButton[i]->isChecked(), i == checked);
        QCOMPARE(m_editor->alignButton[i]->normalPixmap().isNull(), i != checked);
    }
    QCOMPARE(profile->styles.front()->Alignment, alignment);
}

void TestAttrabuteStyleWidget::clickingAnAlignmentButton()
{
    ProfileItemData *profile = makeProfile();
    m_editor->setProfileData(profile);
    QTest::mouseClick(m_editor->alignButton[6], Qt::LeftButton);
    // Buttons are indexed from 0 and alignments from 1, so clicking index 6 stores 7.
    QCOMPARE(profile->styles.front()->Alignment, 7);
    QVERIFY(profile->modified);
    for (int i = 0; i < 9; ++i)
        QCOMPARE(m_editor->alignButton[i]->isChecked(), i == 6);
}

void TestAttrabuteStyleWidget::alphaChangesOnlyTheAlphaPair()
{
    ProfileItemData *profile = makeProfile();
    profile->styles.front()->PrimaryColour = "&H80FFFFFF";
    profile->styles.front()->BackColour = "&H00102030";
    m_editor->setProfileData(profile);
    m_editor->fontAlpaSpinBox->setValue(10);
    // Alpha 10 is written as the pair 0A; the colour pairs FFFFFF are kept.
    QCOMPARE(profile->styles.front()->PrimaryColour, std::string("&H0AFFFFFF"));
    QVERIFY(profile->modified);
    m_editor->shadowAlpaSpinBox->setValue(255);
    QCOMPARE(profile->styles.front()->BackColour, std::string("&HFF102030"));
}

void TestAttrabuteStyleWidget::colourDialog()
{
    ProfileItemData *profile = makeProfile();
    profile->styles.front()->OutlineColour = "&H40000000";
    m_editor->setProfileData(profile);
    ModalResponder responder;
    responder.answerNext(chooseColour(QColor("#1a2b3c")));
    QTest::mouseClick(m_editor->outlineColorButton, Qt::LeftButton);
    QVERIFY(responder.allAnswered());
    // The chosen #1a2b3c is stored reversed as 3C2B1A behind the alpha pair 40 that was already
    // there.
    QCOMPARE(profile->styles.front()->OutlineColour, std::string("&H403C2B1A"));
    QVERIFY(m_editor->outlineColorButton->styleSheet().contains("#1A2B3C"));
    QVERIFY(profile->modified);
}

void TestAttrabuteStyleWidget::cancelledColourDialogChangesNothing()
{
    ProfileItemData *profile = makeProfile();
    m_editor->setProfileData(profile);
    const QString sheet = m_editor->fontColorButton->styleSheet();
    ModalResponder responder;
    // The dialog is rejected, so the default colour, the swatch's style sheet and the unmodified
    // flag must all survive.
    responder.answerNext(ModalResponder::reject());
    QTest::mouseClick(m_editor->fontColorButton, Qt::LeftButton);
    QVERIFY(responder.allAnswered());
    QCOMPARE(profile->styles.front()->PrimaryColour, std::string("&H00FFFFFF"));
    QCOMPARE(m_editor->fontColorButton->styleSheet(), sheet);
    QVERIFY(!profile->modified);
}

void TestAttrabuteStyleWidget::toggles()
{
    ProfileItemData *profile = makeProfile();
    // An unusual stored value shows unchecked, and the first click stores 1 rather than toggling
    // the number.
    profile->styles.front()->Bold = -1;
    m_editor->setProfileData(profile);
    QVERIFY(!m_editor->fontBoldButton->isChecked());
    QTest::mouseClick(m_editor->fontBoldButton, Qt::LeftButton);
    QCOMPARE(profile->styles.front()->Bold, 1);
    QVERIFY(m_editor->fontBoldButton->isChecked());
    QTest::mouseClick(m_editor->fontBoldButton, Qt::LeftButton);
    QCOMPARE(profile->styles.front()->Bold, 0);
    QVERIFY(!m_editor->fontBoldButton->isChecked());
    QTest::mouseClick(m_editor->fontdellineButton, Qt::LeftButton);
    QCOMPARE(profile->styles.front()->StrikeOut, 1);

    // Word wrapping is hidden but still switches between its two values.
    m_editor->i2_wordwrapButton_slots();
    QCOMPARE(profile->scriptInfo.WrapStyle, 2);
    m_editor->i2_wordwrapButton_slots();
    QCOMPARE(profile->scriptInfo.WrapStyle, 0);
    QVERIFY(m_editor->wordwrapButton->isChecked());
}

// A value outside a control's range is shown clamped and stored clamped,
// whatever the control showed before.
void TestAttrabuteStyleWidget::clampedValuesAreWrittenBack()
{
    // The loop first loads while the box already shows 256, the clamped value, so no change of the
    // box's value can be what writes 256 back; the second pass starts from 50.
    for (int shownBefore : {256, 50}) {
        m_editor->fontSizeSpinBox->setValue(shownBefore);
        ProfileItemData *profile = makeProfile();
        profile->styles.front()->Fontsize = 300;
        profile->styles.front()->Outline = 11;
        m_editor->setProfileData(profile);
        QCOMPARE(m_editor->fontSizeSpinBox->value(), 256);
        QCOMPARE(profile->styles.front()->Fontsize, 256);
        // Outline 11 is clamped to 10, the outline box's maximum.
        QCOMPARE(profile->styles.front()->Outline, 10);
        QVERIFY(profile->modified);
    }
}

void TestAttrabuteStyleWidget::fontFamilies()
{
    QComboBox *fonts = m_editor->fontFamilyComboBox;
    // At least two families are needed so that the last item differs from item 0.
    QVERIFY(fonts->count() > 1);
    ProfileItemData *profile = makeProfile();
    profile->styles.front()->Fontname = "No Such Family Qx";
    m_editor->setProfileData(profile);
    // An unknown family selects item 0 but is left in the style untouched.
    QCOMPARE(fonts->currentIndex(), 0);
    QCOMPARE(profile->styles.front()->Fontname, std::string("No Such Family Qx"));

    const QString family = fonts->itemText(fonts->count() - 1);
    profile->styles.front()->Fontname = family.toStdString();
    m_editor->setProfileData(profile);
    QCOMPARE(fonts->currentText(), family);
    // Picking the family already stored writes nothing.
    emit fonts->activated(fonts->currentIndex());
    QVERIFY(!profile->modified);

    fonts->setCurrentIndex(0);
    emit fonts->activated(0);
    QCOMPARE(profile->styles.front()->Fontname, fonts->itemText(0).toStdString());
    QVERIFY(profile->modified);
}

void TestAttrabuteStyleWidget::marginRanges_data()
{
    QTest::addColumn<QSize>("video"); // empty: no main video
    QTest::addColumn<QSize>("limits");
    // An empty QSize creates no MainVideo, and the limits fall back to 1920 by 1080.
    QTest::newRow("no video") << QSize() << QSize(1920, 1080);
    QTest::newRow("1280 x 720") << QSize(1280, 720) << QSize(1280, 720);
    // A main video narrower than 2 pixels is ignored, and the limits fall back to 1920 by 1080 as
    // with no video.
    QTest::newRow("width below 2") << QSize(1, 720) << QSize(1920, 1080);
}

void TestAttrabuteStyleWidget::marginRanges()
{
    QFETCH(QSize, video);
    QFETCH(QSize, limits);
    std::unique_ptr<MainVideo> main;
    if (!video.isEmpty())
        main.reset(new MainVideo(video.width(), video.height()));
    m_editor->setProfileData(makeProfile());
    QCOMPARE(m_editor->leftspecSpinBox->maximum(), limits.width());
    QCOMPARE(m_editor->rightspecSpinBox->maximum(), limits.width());
    QCOMPARE(m_editor->verspecSpinBox->maximum(), limits.height());
}

// Loading B after A: the narrower range must not carry A's margin into B.
void TestAttrabuteStyleWidget::marginRangeOfOneProfileNeverReachesTheNext()
{
    ProfileItemData *first = makeProfile();
    first->styles.front()->MarginL = 1500;
    first->styles.front()->MarginV = 1000;
    m_editor->setProfileData(first);
    // With no main video the limit is 1920, so 1500 shows unchanged.
    QCOMPARE(m_editor->leftspecSpinBox->value(), 1500);

    // From here the 1280 by 720 video lowers the maxima for the profiles loaded next.
    MainVideo video(1280, 720);
    ProfileItemData *second = makeProfile();
    m_editor->setProfileData(second);
    // The second profile keeps its default margins of 10 and stays unmodified, so nothing of the
    // first profile's 1500 was carried over by the narrower range.
    QCOMPARE(second->styles.front()->MarginL, 10);
    QCOMPARE(second->styles.front()->MarginV, 10);
    QVERIFY(!second->modified);
    QCOMPARE(first->styles.front()->MarginL, 1500);
    QCOMPARE(first->styles.front()->MarginV, 1000);
    QCOMPARE(m_editor->leftspecSpinBox->value(), 10);

    // A margin beyond this video is stored as the video's size.
    ProfileItemData *wide = makeProfile();
    wide->styles.front()->MarginR = 1500;
    m_editor->setProfileData(wide);
    QCOMPARE(wide->styles.front()->MarginR, 1280);
    QVERIFY(wide->modified);
}

void TestAttrabuteStyleWidget::backgroundMode()
{
    ProfileItemData *plain = makeProfile();
    m_editor->setProfileData(plain);
    QVERIFY(m_editor->backgroundGroup->isHidden());

    ProfileItemData *banded = makeProfile();
    QImage band(4, 4, QImage::Format_ARGB32);
    band.fill(Qt::black);
    // Any image makes the background group visible; a profile without one keeps it hidden.
    banded->scriptInfo.BackgroundImage = band;
    banded->scriptInfo.BGHORMode = 0;
    m_editor->setProfileData(banded);
    QVERIFY(!m_editor->backgroundGroup->isHidden());
    // The button of the current mode is the disabled one: mode 0 disables button 1, and choosing
    // mode 1 swaps them.
    QVERIFY(!m_editor->bgImageButton1->isButtonEnabled());
    QVERIFY(m_editor->bgImageButton2->isButtonEnabled());
    QTest::mouseClick(m_editor->bgImageButton1, Qt::LeftButton); // disabled: nothing
    QCOMPARE(banded->scriptInfo.BGHORMode, 0);
    QTest::mouseClick(m_editor->bgImageButton2, Qt::LeftButton);
    QCOMPARE(banded->scriptInfo.BGHORMode, 1);
    QVERIFY(m_editor->bgImageButton1->isButtonEnabled());
    QVERIFY(!m_editor->bgImageButton2->isButtonEnabled());
    QVERIFY(banded->modified);
}

void TestAttrabuteStyleWidget::resetButtonOnlyForBuiltinFileNames()
{
    // Only the file name is compared with the shipped profiles: the profile's path points at
    // another folder, yet the button shows.
    StyleTestFiles::writeIni(m_app.path() + "/profile/shipped.ini", {{"Main/ID", "1"}});
    ProfileItemData *profile = makeProfile();
    profile->FilePath = QDir::homePath() + "/somewhere/shipped.ini";
    m_editor->setProfileData(profile);
    QVERIFY(!m_editor->resetButton->isHidden());
    profile->FilePath = QDir::homePath() + "/somewhere/mine.ini";
    m_editor->setProfileData(profile);
    QVERIFY(m_editor->resetButton->isHidden());
}

void TestAttrabuteStyleWidget::profileWithoutStylesGetsOne()
{
    ProfileItemData *profile = makeProfile();
    profile->replaceStyles({});
    m_editor->setProfileData(profile);
    // Loading a profile with no styles adds a default one, whose Fontsize is 50 and which later
    // edits write to.
    QCOMPARE(int(profile->styles.size()), 1);
    QCOMPARE(m_editor->fontSizeSpinBox->value(), 50);
    m_editor->fontSizeSpinBox->setValue(20);
    QCOMPARE(profile->styles.front()->Fontsize, 20);
}

void TestAttrabuteStyleWidget::editsReachTheHolderAtOnce()
{
    ProfileItemData *profile = makeProfile();
    // The profile handed over must be the one loaded, so edits are seen in the holder's drawing
    // state without further calls.
    StyleHolderAccess::handOver(profile);
    m_editor->setProfileData(profile);
    auto *holder = StyleHolderAccess::holder();
    m_editor->fontSizeSpinBox->setValue(77);
    QCOMPARE(holder->drawingState().style.Fontsize, 77);
    m_editor->verspecSpinBox->setValue(33);
    QCOMPARE(holder->drawingState().style.MarginV, 33);
    QTest::mouseClick(m_editor->alignButton[8], Qt::LeftButton);
    // Button index 8 is the top right, alignment 9.
    QCOMPARE(holder->drawingState().style.Alignment, 9);
    // The font size appears between commas in the style line built from the holder's state.
    QVERIFY(QString::fromStdString(holder->convertV4StyletoAssString()).contains(",77,"));
}

namespace {

// Whether the thread sleeps in the kernel waiting on the futex at `word`, as
// a thread waiting for a mutex does: /proc names its system call and the
// call's first argument.
bool waitsOnFutex(long thread, quintptr word)
{
    QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    if (!call.open(QIODevice::ReadOnly))
        return false;
    // The file holds space-separated fields; a line with one field or a first field that is not a
    // number yields false.
    const QList<QByteArray> fields = call.readAll().trimmed().split(' ');
    bool numberOk = false;
    bool wordOk = false;
    // The argument is parsed as hexadecimal and compared with the lock's address to tell this lock
    // apart from other futex waits.
    return fields.size() > 1 && fields.at(0).toLong(&numberOk) == SYS_futex && numberOk &&
           fields.at(1).toULongLong(&wordOk, 16) == word && wordOk;
}

} // namespace

// The export worker copies the held records under the holder's lock; an edit
// made meanwhile waits for the copy to finish.
void TestAttrabuteStyleWidget::editsWaitForTheHoldersLock()
{
    ProfileItemData *profile = makeProfile();
    StyleHolderAccess::handOver(profile);
    m_editor->setProfileData(profile);
    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};
    // Stays -1 unless the worker reads the size while holding the lock, after the editor has
    // started its edit.
    std::atomic<int> seenWhileLocked{-1};
    std::thread worker([&] {
        StyleHolderAccess::holder()->Lock.Lock();
        locked = true;
        // The worker holds the lock until the releaser judges that the edit is blocked on it.
        while (!release)
            std::this_thread::yield();
        // Read before unlocking: 50, the default size, proves the edit had not yet reached the
        // style while the lock was held.
        seenWhileLocked = profile->styles.front()->Fontsize;
        StyleHolderAccess::holder()->Lock.Unlock();
    });
    while (!locked)
        std::this_thread::yield();
    // The lock goes once the edit waits for it (the mutex is the lock's one
    // member, its futex word the mutex's first), or once the edit is done
    // without it.
    const long editor = syscall(SYS_gettid);
    const auto lockWord = reinterpret_cast<quintptr>(&StyleHolderAccess::holder()->Lock);
    std::atomic<bool> edited{false};
    std::thread releaser([&] {
        // If the edit never takes the lock, edited ends the wait; the worker then reads 61 and the
        // test fails instead of hanging.
        while (!edited && !waitsOnFutex(editor, lockWord))
            std::this_thread::yield();
        release = true;
    });
    // Blocks in this thread until the worker unlocks.
    m_editor->fontSizeSpinBox->setValue(61);
    edited = true;
    // Both threads are joined before the checks, so no thread still touches the locals captured by
    // reference.
    worker.join();
    releaser.join();
    QCOMPARE(seenWhileLocked.load(), 50);
    QCOMPARE(profile->styles.front()->Fontsize, 61);
}

void TestAttrabuteStyleWidget::slotsDoNothingWithoutAProfile()
{
    // With no profile loaded, none of these calls may open a modal window; any window that does is
    // counted as unexpected.
    ModalResponder responder;
    m_editor->fontSizeSpinBox->setValue(99);
    QTest::mouseClick(m_editor->fontBoldButton, Qt::LeftButton);
    QTest::mouseClick(m_editor->alignButton[0], Qt::LeftButton);
    QTest::mouseClick(m_editor->fontColorButton, Qt::LeftButton);
    m_editor->i7_bgImageButton1_slots();
    m_editor->updatePreview();
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY(!m_editor->profileData());
    // Button 1 was checked by the skin pass when the editor was built, and the click on button 0
    // must not change that.
    QVERIFY(m_editor->alignButton[1]->isChecked()); // the skin pass's default
}

void TestAttrabuteStyleWidget::exitAndResetSignals()
{
    QSignalSpy closed(m_editor, &AttrabuteStyleWidget::closewidget);
    QSignalSpy reset(m_editor, &AttrabuteStyleWidget::resetwidget);
    // Each click must emit its signal exactly once.
    QTest::mouseClick(m_editor->exitEditButton, Qt::LeftButton);
    QTest::mouseClick(m_editor->resetButton, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m_editor->exitEditButton->textLabel()->text(), QString("Exit Edit"));
    QCOMPARE(m_editor->resetButton->text(), QString("Reset"));
    QCOMPARE(m_editor->bgImageButton1->text(), QString("Adapt video"));
    QCOMPARE(m_editor->bgImageButton2->text(), QString("Adapt subtitles"));
}

QTEST_MAIN(TestAttrabuteStyleWidget)
#include "tst_attrabutestylewidget.moc"
