/*
 * Qt Test suite for three skinned button kinds, each driven with synthetic enter, leave and mouse
 * events and then checked for the look it shows and the signals it fired. makeButton wraps each
 * kind in a ButtonUnderTest. It gives every look its own sheet from sheet(), and gives the picture
 * button its own solid pixmap per look, so look() can read the current state back by plain
 * comparison. initTestCase runs once before every case and loads the resources and skin file.
 * Later cases cover press propagation to a parent, checking while disabled, resizing, icon
 * rotation, text sizing, sheets built from the skin config, and the simpler MyTempButton2, MyLabel
 * and MyLineEdit widgets.
 */
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "widgets/BgIconButton.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/MyLabel.h"
#include "widgets/MyLineEdit.h"
#include "widgets/MyTempButton2.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace MyQtCustom;

namespace {

// One sheet per look, told apart by colour: 0 normal .. 4 checked.
QString sheet(const char *kind, int look)
{
    // The look number plus one becomes the last colour digit: sheet("QLabel", 0) gives
    // "QLabel{background-color:#000001;}" and look 4 gives "#000005". Looks stay in 0..4, so each
    // sheet string differs from the others only in that one digit.
    return QString("%1{background-color:#00000%2;}").arg(kind).arg(look + 1);
}

// An 8x8 pixmap filled with one colour, so any pixel sampled from it, including the centre that
// shownColour reads, is that colour.
QPixmap solid(const QColor &colour)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(colour);
    return pixmap;
}

// Colour at the centre of the picture a widget shows as its background.
QColor shownColour(QWidget *widget)
{
    // The picture is taken from the Window brush's texture. With no texture, an invalid QColor is
    // returned, which equals none of kPictures, so look() cannot match on it.
    const QBrush brush = widget->palette().brush(QPalette::Window);
    if (brush.texture().isNull())
        return QColor();
    const QImage image = brush.texture().toImage();
    // For an 8x8 texture this samples pixel (4, 4).
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The pictures for normal, light, disabled and checked, in the order setIconPixmap takes them.
const QColor kPictures[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// Gives the three skinned button kinds one face for the look table.
struct ButtonUnderTest
{
    // Owns the button. The three functions capture the raw pointer, so they must not be called
    // after widget is reset or destroyed.
    std::unique_ptr<QWidget> widget;
    std::function<void(bool)> setEnabled;
    std::function<void(bool)> setChecked;
    // Returns the index 0..4 of the look whose sheets (and picture) are all in place, or -1 when
    // the state matches none of them.
    std::function<int()> look;
};

// Any kind other than the first two names builds a BgIconTextButton.
ButtonUnderTest makeButton(const QString &kind)
{
    ButtonUnderTest b;
    if (kind == "LabelButton") {
        auto *button = new LabelButton;
        // The five sheets go in look order: 0 normal, 1 hover, 2 pressed, 3 disabled, 4 checked,
        // which matches the looks the test rows expect after enter, press, disable and check.
        button->setBgStyeSheet(sheet("QLabel", 0), sheet("QLabel", 1), sheet("QLabel", 2),
                               sheet("QLabel", 3), sheet("QLabel", 4));
        b.widget.reset(button);
        b.setEnabled = [button](bool on) { button->setEnabled(on); };
        b.setChecked = [button](bool on) { button->setChecked(on); };
        b.look = [button] {
            for (int look = 0; look < 5; ++look) {
                if (button->styleSheet() == sheet("QLabel", look))
                    return look;
            }
            return -1;
        };
    } else if (kind == "BgIconButton") {
        auto *button = new BgIconButton;
        // A real size gives perform() a centre to press, and an outside point, here (60, 60),
        // beyond the bottom-right corner.
        button->resize(40, 40);
        button->setIconPixmap(solid(kPictures[0]), solid(kPictures[1]), solid(kPictures[2]),
                              solid(kPictures[3]));
        // Its sheets are normal, light, disabled, checked; a press shows light.
        button->setBgStyeSheet(sheet("QWidget", 0), sheet("QWidget", 1), sheet("QWidget", 3),
                               sheet("QWidget", 4));
        b.widget.reset(button);
        b.setEnabled = [button](bool on) { button->setEnabled(on); };
        b.setChecked = [button](bool on) { button->setChecked(on); };
        b.look = [button] {
            // Looks 1 and 2 both show the light picture; look 3 shows the disabled picture and
            // look 4 the checked one.
            const QColor pictureOf[5] = {kPictures[0], kPictures[1], kPictures[1], kPictures[2],
                                         kPictures[3]};
            for (int look = 0; look < 5; ++look) {
                // Both the background sheet and the icon's picture must agree with the same look
                // before it counts.
                if (button->backgroundWidget()->styleSheet() == sheet("QWidget", look) &&
                    shownColour(button->iconWidget()) == pictureOf[look])
                    return look;
            }
            return -1;
        };
    } else {
        auto *button = new BgIconTextButton;
        // Geometry 60x30 with the icon at (2, 2) sized 20x20.
        button->setGeometry(0, 0, 60, 30);
        button->setIconGeometry(2, 2, 20, 20);
        button->setBgStyeSheet(sheet("QWidget", 0), sheet("QWidget", 1), sheet("QWidget", 2),
                               sheet("QWidget", 3), sheet("QWidget", 4));
        // The text label has its own parallel sheets, and look() requires the label and the
        // background to be at the same index.
        button->setTextStyeSheet(sheet("QLabel", 0), sheet("QLabel", 1), sheet("QLabel", 2),
                                 sheet("QLabel", 3), sheet("QLabel", 4));
        b.widget.reset(button);
        b.setEnabled = [button](bool on) { button->setEnabled(on); };
        b.setChecked = [button](bool on) { button->setChecked(on); };
        b.look = [button] {
            for (int look = 0; look < 5; ++look) {
                if (button->backgroundWidget()->styleSheet() == sheet("QWidget", look) &&
                    button->textLabel()->styleSheet() == sheet("QLabel", look))
                    return look;
            }
            return -1;
        };
    }
    return b;
}

void sendEnterOrLeave(QWidget *widget, QEvent::Type type)
{
    // A plain QEvent is sent synchronously; no real cursor takes part, so hover state comes only
    // from these calls.
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint position)
{
    // The held-buttons field is the pressed button for a press and NoButton for a release,
    // matching a real release where no button stays down; the global position is mapped from the
    // widget.
    QMouseEvent event(type, position, widget->mapToGlobal(position), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Counts the presses that travel on to it from a child.
class PressRecorder : public QWidget
{
public:
    // Counts each press that reaches this widget.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // Accepting stops the press from going past the recorder.
        event->accept();
    }
};

void perform(QWidget *widget, const QString &action)
{
    // For the 40x40 picture button, inside is (19, 19), the integer centre of its rect, and
    // outside is (60, 60).
    const QPoint inside = widget->rect().center();
    const QPoint outside(widget->width() + 20, widget->height() + 20);
    // Action names come from the comma-separated lists in lookAndSignals_data.
    if (action == "enter")
        sendEnterOrLeave(widget, QEvent::Enter);
    else if (action == "leave")
        sendEnterOrLeave(widget, QEvent::Leave);
    else if (action == "press")
        sendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, inside);
    else if (action == "release")
        sendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, inside);
    else if (action == "releaseOutside")
        sendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, outside);
    else if (action == "pressRight")
        sendMouse(widget, QEvent::MouseButtonPress, Qt::RightButton, inside);
    else if (action == "releaseRight")
        sendMouse(widget, QEvent::MouseButtonRelease, Qt::RightButton, inside);
    else
        QFAIL(qPrintable("unknown action " + action));
}

} // namespace

class TestSkinnedButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookAndSignals_data();
    void lookAndSignals();
    void pressTravelsOnOnlyFromALabel_data();
    void pressTravelsOnOnlyFromALabel();
    void checkedWhileDisabledShowsOnceEnabled();
    void resizeKeepsCheckedLook();
    void emptyLightSheetKeepsBackgroundOnHover();
    void rotationAddsUpAndSparesCheckedPicture();
    void textAdjustSizeAddsTen();
    void skinConfigBuildsLabelRules_data();
    void skinConfigBuildsLabelRules();
    void tempButtonWithoutDisabledSheetKeepsSheet();
    void labelAndLineEditReportClicks();
};

void TestSkinnedButtons::initTestCase()
{
    // Resources are set up before the skin file under ":/" is named, and this runs once before the
    // first case.
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

void TestSkinnedButtons::lookAndSignals_data()
{
    // Each kind gets thirteen rows; actions is a comma-separated list for perform(), look the
    // expected index, and signalsSeen the names in the fixed order lookAndSignals builds them.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("look");
    QTest::addColumn<QStringList>("signalsSeen");

    // Each literal is turned into a QString for the row's kind column.
    for (const QString kind : {"LabelButton", "BgIconButton", "BgIconTextButton"}) {
        // The picture button has no pressed sheet, so a press shows the light look, 1, instead of
        // 2.
        const int pressedLook = kind == "BgIconButton" ? 1 : 2;
        // Prefixes every row name with the kind so names stay unique across kinds; the address is
        // returned so rows can be streamed into as *row(...).
        auto row = [&kind](const char *name) {
            return &QTest::newRow(qPrintable(kind + ": " + name));
        };
        *row("idle") << kind << true << false << "" << 0 << QStringList();
        *row("enter") << kind << true << false << "enter" << 1 << QStringList{"mouseEnter"};
        *row("enter, leave") << kind << true << false << "enter,leave" << 0
                             << QStringList{"mouseEnter", "mouseLeave"};
        *row("press") << kind << true << false << "press" << pressedLook
                      << QStringList{"Pressclicked"};
        *row("click") << kind << true << false << "enter,press,release" << 0
                      << QStringList{"mouseEnter", "Pressclicked", "clicked", "clickedSelf"};
        *row("release outside") << kind << true << false << "press,releaseOutside" << 0
                                << QStringList{"Pressclicked"};
        *row("right button") << kind << true << false << "pressRight,releaseRight" << 0
                             << QStringList();
        *row("checked") << kind << true << true << "" << 4 << QStringList();
        *row("checked, enter") << kind << true << true << "enter" << 1 << QStringList{"mouseEnter"};
        *row("checked, enter, leave") << kind << true << true << "enter,leave" << 4
                                      << QStringList{"mouseEnter", "mouseLeave"};
        *row("checked, click") << kind << true << true << "press,release" << 4
                               << QStringList{"Pressclicked", "clicked", "clickedSelf"};
        *row("disabled") << kind << false << false << "enter,press,release,leave" << 3
                         << QStringList();
        *row("disabled, checked") << kind << false << true << "enter,press,release" << 3
                                  << QStringList();
    }
}

void TestSkinnedButtons::lookAndSignals()
{
    QFETCH(QString, kind);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(QString, actions);
    QFETCH(int, look);
    QFETCH(QStringList, signalsSeen);

    ButtonUnderTest button = makeButton(kind);
    QWidget *widget = button.widget.get();
    // Enabled is set before checked; the reverse case is covered by
    // checkedWhileDisabledShowsOnceEnabled.
    button.setEnabled(enabled);
    button.setChecked(checked);

    QSignalSpy enter(widget, SIGNAL(mouseEnter()));
    QSignalSpy leave(widget, SIGNAL(mouseLeave()));
    QSignalSpy press(widget, SIGNAL(Pressclicked()));
    QSignalSpy click(widget, SIGNAL(clicked()));
    // For example "clicked(MyQtCustom::LabelButton*)".
    const QByteArray selfSignal = "clicked(MyQtCustom::" + kind.toLatin1() + "*)";
    // The "2" prefix is what SIGNAL() adds, so the spy connects by that signature; isValid fails
    // if the kind has no such signal.
    QSignalSpy clickSelf(widget, qPrintable("2" + selfSignal));
    QVERIFY(clickSelf.isValid());

    // SkipEmptyParts turns the empty action list of the idle and checked rows into no actions at
    // all.
    for (const QString &action : actions.split(',', Qt::SkipEmptyParts))
        perform(widget, action);

    QCOMPARE(button.look(), look);
    // fired records only whether each signal came, in a fixed order, so rows list names in this
    // order and not in the order the signals were emitted.
    QStringList fired;
    if (enter.count())
        fired << "mouseEnter";
    if (leave.count())
        fired << "mouseLeave";
    if (press.count())
        fired << "Pressclicked";
    if (click.count())
        fired << "clicked";
    if (clickSelf.count()) {
        fired << "clickedSelf";
        // The pointer the signal carries must be the button itself.
        QCOMPARE(clickSelf.first().first().value<QObject *>(), static_cast<QObject *>(widget));
    }
    QCOMPARE(fired, signalsSeen);
    // Each signal at most once, so the yes or no list above does not hide repeats.
    for (QSignalSpy *spy : {&enter, &leave, &press, &click, &clickSelf})
        QVERIFY(spy->count() <= 1);
}

void TestSkinnedButtons::pressTravelsOnOnlyFromALabel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reachesParent");
    // Only LabelButton is expected to let an unhandled press go on to its parent.
    QTest::newRow("LabelButton") << "LabelButton" << true;
    QTest::newRow("BgIconButton") << "BgIconButton" << false;
    QTest::newRow("BgIconTextButton") << "BgIconTextButton" << false;
}

// A label hands the press to its own handler, which lets a plain-text label's
// press go on to the parent; the picture buttons keep theirs.
void TestSkinnedButtons::pressTravelsOnOnlyFromALabel()
{
    QFETCH(QString, kind);
    QFETCH(bool, reachesParent);
    PressRecorder parent;
    parent.resize(100, 100);
    ButtonUnderTest button = makeButton(kind);
    QWidget *widget = button.widget.get();
    // The button is put under the recorder at (10, 10), sized 60x30, so the press at local (5, 5)
    // lands on the button.
    widget->setParent(&parent);
    widget->setGeometry(10, 10, 60, 30);
    QSignalSpy press(widget, SIGNAL(Pressclicked()));
    // QTest sends the press to the button itself; Qt passes an ignored press up to the parent,
    // which counts it.
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(press.count(), 1);
    QCOMPARE(parent.presses, reachesParent ? 1 : 0);
    widget->setParent(nullptr); // the button's owner deletes it
}

void TestSkinnedButtons::checkedWhileDisabledShowsOnceEnabled()
{
    for (const QString kind : {"LabelButton", "BgIconButton", "BgIconTextButton"}) {
        ButtonUnderTest button = makeButton(kind);
        // Checking while disabled still shows the disabled look; the checked look only shows once
        // the button is enabled again.
        button.setEnabled(false);
        button.setChecked(true);
        QCOMPARE(button.look(), 3);
        button.setEnabled(true);
        QCOMPARE(button.look(), 4);
    }
}

void TestSkinnedButtons::resizeKeepsCheckedLook()
{
    ButtonUnderTest button = makeButton("BgIconButton");
    button.setChecked(true);
    // Shown first, so the resize event reaches the button at once instead of waiting until it is
    // shown.
    button.widget->show();
    button.widget->resize(64, 24);
    QCOMPARE(button.look(), 4);
    auto *icon = static_cast<BgIconButton *>(button.widget.get());
    // Both children must fill the new 64x24 area while the checked look stays in place.
    QCOMPARE(icon->iconWidget()->geometry(), QRect(0, 0, 64, 24));
    QCOMPARE(icon->backgroundWidget()->geometry(), QRect(0, 0, 64, 24));
}

void TestSkinnedButtons::emptyLightSheetKeepsBackgroundOnHover()
{
    BgIconButton button;
    button.resize(20, 20);
    button.setIconPixmap(solid(kPictures[0]), solid(kPictures[1]), solid(kPictures[2]),
                         solid(kPictures[3]));
    // The light sheet is empty: on hover the background keeps the normal sheet, yet the icon still
    // switches to the light picture.
    button.setBgStyeSheet(sheet("QWidget", 0), QString(), sheet("QWidget", 3), sheet("QWidget", 4));
    sendEnterOrLeave(&button, QEvent::Enter);
    QCOMPARE(button.backgroundWidget()->styleSheet(), sheet("QWidget", 0));
    QCOMPARE(shownColour(button.iconWidget()), kPictures[1]);
}

void TestSkinnedButtons::rotationAddsUpAndSparesCheckedPicture()
{
    // Left half red, right half blue: a half turn swaps them.
    QImage image(2, 1, QImage::Format_ARGB32);
    // Two 90 degree turns make a half turn, which for a 2x1 image keeps the size and swaps the two
    // pixels, showing that rotations add up rather than replace each other.
    image.setPixelColor(0, 0, Qt::red);
    image.setPixelColor(1, 0, Qt::blue);
    const QPixmap picture = QPixmap::fromImage(image);
    for (const QString kind : {"BgIconButton", "BgIconTextButton"}) {
        QPixmap pictures[4];
        if (kind == "BgIconButton") {
            // Each button lives only in its own branch, so it is destroyed before the next kind
            // runs.
            BgIconButton button;
            button.setIconPixmap(picture, picture, picture, picture);
            button.setIconRotate(90);
            button.setIconRotate(90);
            pictures[0] = button.normalPixmap();
            pictures[1] = button.lightPixmap();
            pictures[2] = button.disabledPixmap();
            pictures[3] = button.checkedPixmap();
        } else {
            BgIconTextButton button;
            button.setIconPixmap(picture, picture, picture, picture);
            button.setIconRotate(90);
            button.setIconRotate(90);
            pictures[0] = button.normalPixmap();
            pictures[1] = button.lightPixmap();
            pictures[2] = button.disabledPixmap();
            pictures[3] = button.checkedPixmap();
        }
        // The normal, light and disabled pictures are turned; the checked one must keep red at (0,
        // 0).
        for (int i = 0; i < 3; ++i) {
            const QImage turned = pictures[i].toImage();
            QCOMPARE(turned.size(), QSize(2, 1));
            QCOMPARE(turned.pixelColor(0, 0), QColor(Qt::blue));
            QCOMPARE(turned.pixelColor(1, 0), QColor(Qt::red));
        }
        QCOMPARE(pictures[3].toImage().pixelColor(0, 0), QColor(Qt::red));
    }
}

void TestSkinnedButtons::textAdjustSizeAddsTen()
{
    BgIconTextButton button;
    button.setGeometry(0, 0, 200, 30);
    button.textLabel()->setText("Convert all");
    const int natural = button.textLabel()->sizeHint().width();
    // The call returns the text's natural width plus ten and sizes the label to exactly the
    // natural width; a hint of 70 would return 80 and leave the label 70 wide.
    QCOMPARE(button.setTextadjustSize(), natural + 10);
    QCOMPARE(button.textLabel()->width(), natural);
}

void TestSkinnedButtons::skinConfigBuildsLabelRules_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("normalSheet");
    // Shared tail of both expected sheets, including the closing brace; the rows differ only in
    // the border-left clause, whose "none" form has a space after the colon.
    const QString rest = "border-top:1px solid #39393d;border-right:1px solid #39393d;"
                         "border-bottom:1px solid #39393d;}";
    QTest::newRow("all four sides")
        << true
        << "QLabel{font-size:14px;border-radius:18px;color:#d2d2d2;background-color:#39393d;"
           "border-left:1px solid #39393d;" +
               rest;
    QTest::newRow("left side off")
        << false
        << "QLabel{font-size:14px;border-radius:18px;color:#d2d2d2;background-color:#39393d;"
           "border-left: none;" +
               rest;
}

void TestSkinnedButtons::skinConfigBuildsLabelRules()
{
    QFETCH(bool, left);
    QFETCH(QString, normalSheet);
    LabelButton button;
    // 14, 18 and 1 show up as font-size, border-radius and the border widths in the expected
    // sheet, and the first of the four flags decides the left border.
    button.setSkinConfig("Button1", 14, 0, 18, 1, left, true, true, true);
    QCOMPARE(button.lookSheet(0), normalSheet);
    // The normal sheet is also applied to the button straight away.
    QCOMPARE(button.styleSheet(), normalSheet);
    // Only fragments of the light (1) and disabled (3) sheets are checked.
    QVERIFY(button.lookSheet(1).contains("background-color:#3f3f45;"));
    QVERIFY(button.lookSheet(3).contains("color:#4b4b4e;"));

    BgIconTextButton textButton;
    textButton.setSkinConfig("Button1", 14, 0, 18, 1, left, true, true, true);
    QVERIFY(textButton.backgroundWidget()->styleSheet().startsWith("QWidget{"));
    QVERIFY(textButton.textLabel()->styleSheet().startsWith("QLabel{"));
    // In both rows, including the one with the left flag set, the text label's sheet is expected
    // to have no left border.
    QVERIFY(textButton.textLabel()->styleSheet().contains("border-left: none;"));
}

void TestSkinnedButtons::tempButtonWithoutDisabledSheetKeepsSheet()
{
    MyTempButton2 button;
    // The default frame shape is Box.
    QCOMPARE(button.frameShape(), QFrame::Box);
    button.normalStyleSheet = sheet("QLabel", 0);
    button.lightStyleSheet = sheet("QLabel", 1);
    // With no disabled sheet set, disabling leaves the current sheet as it is.
    button.setStyleSheet("QLabel{color:#123456;}");
    button.setEnabled(false);
    QCOMPARE(button.styleSheet(), QString("QLabel{color:#123456;}"));

    // Once a disabled sheet exists, disabling applies it, enabling applies the normal one, and
    // entering applies the light one.
    button.disabledStyleSheet = sheet("QLabel", 3);
    button.setEnabled(false);
    QCOMPARE(button.styleSheet(), sheet("QLabel", 3));
    button.setEnabled(true);
    QCOMPARE(button.styleSheet(), sheet("QLabel", 0));
    sendEnterOrLeave(&button, QEvent::Enter);
    QCOMPARE(button.styleSheet(), sheet("QLabel", 1));

    button.resize(50, 20);
    QSignalSpy click(&button, SIGNAL(clicked()));
    QSignalSpy press(&button, SIGNAL(Pressclicked()));
    // Only the left click counts; the right click emits neither signal.
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::RightButton);
    QCOMPARE(click.count(), 1);
    QCOMPARE(press.count(), 1);
}

void TestSkinnedButtons::labelAndLineEditReportClicks()
{
    MyLabel label;
    label.resize(50, 20);
    QSignalSpy labelClick(&label, &MyLabel::clicked);
    QTest::mouseClick(&label, Qt::LeftButton);
    // The label counts the left click only.
    QTest::mouseClick(&label, Qt::RightButton);
    QCOMPARE(labelClick.count(), 1);

    MyLineEdit edit;
    edit.resize(100, 20);
    QSignalSpy editClick(&edit, &MyLineEdit::clicked);
    QSignalSpy editDouble(&edit, &MyLineEdit::doubleClicked);
    QTest::mouseDClick(&edit, Qt::LeftButton);
    // Only the left double click is counted.
    QTest::mouseDClick(&edit, Qt::RightButton);
    QCOMPARE(editDouble.count(), 1);
    QTest::mouseClick(&edit, Qt::LeftButton);
    // Requires at least one click, leaving room for clicks the earlier double clicks may have
    // caused.
    QVERIFY(editClick.count() >= 1);
}

QTEST_MAIN(TestSkinnedButtons)
#include "tst_skinnedbuttons.moc"
