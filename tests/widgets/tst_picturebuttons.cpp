/*
 * Tests the picture and colour push buttons. For each mouse state the tests check the button's
 * look, the signals it emits and where it places its picture and text labels. The helper act
 * delivers enter and leave as plain events, and presses, releases and right clicks through QTest
 * at the widget's centre. windowColour and windowPicture read the look back from the palette's
 * Window brush, as a colour or as a texture. expectedPart cuts one look out of the shared
 * four-look strip and scales it, so a texture can be compared pixel by pixel with what the button
 * should show. Data-driven slots pair a _data function of rows with a body that fetches one row
 * per run.
 */
#include "resources/HalcrestResources.h"
#include "widgets/MyLabel.h"
#include "widgets/MyLinkPushButton.h"
#include "widgets/MyPushButton.h"
#include "widgets/MyPushButton2.h"
#include "widgets/MyTempButton1.h"
#include "widgets/MyTempButton5.h"

#include <QSignalSpy>
#include <QtTest>

using namespace MyQtCustom;

namespace {

const QString kStrip = ":/images/login/close.png"; // four 48 x 48 looks side by side

QColor windowColour(QWidget *widget)
{
    return widget->palette().brush(QPalette::Window).color();
}

// Both this image and expectedPart's are converted to the same premultiplied format, so equality
// depends on the pixels and not on how each image was stored.
QImage windowPicture(QWidget *widget)
{
    return widget->palette()
        .brush(QPalette::Window)
        .texture()
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Look n starts at x = n * 48: look 3 starts at 144, which matches the disabled rectangle set
// below. The part is scaled to the given size, ignoring aspect ratio, with smooth filtering, so
// for a 24 x 24 button a 48 x 48 part is halved.
QImage expectedPart(int look, QSize size)
{
    return QPixmap(kStrip)
        .copy(look * 48, 0, 48, 48)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Any other action, such as the empty one in the "idle" row, does nothing. The button then keeps
// its state from construction.
void act(QWidget *widget, const QString &action)
{
    const QPoint inside = widget->rect().center();
    // Enter and leave go straight to the widget with sendEvent, so hover changes are handled
    // before act returns.
    if (action == "enter" || action == "leave") {
        QEvent e(action == "enter" ? QEvent::Enter : QEvent::Leave);
        QApplication::sendEvent(widget, &e);
    } else if (action == "press") {
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, inside);
    } else if (action == "release") {
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, inside);
    } else if (action == "rightClick") {
        QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, inside);
    }
}

} // namespace

class TestPictureButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void colourButtonWithoutHighlightPicture_data();
    void colourButtonWithoutHighlightPicture();
    void picturePartsPerLook();
    void emptyPathKeepsRectangle();
    void layoutModes_data();
    void layoutModes();
    void disabledButtonsIgnoreTheMouse();
    void linkButtonSwapsTexts();
    void colourButton();
    void pictureTextButton();
};

void TestPictureButtons::initTestCase()
{
    halcrestInitResources();
}

// Each row gives the action, the Window colour expected after it and the signals expected, joined
// by commas in the fixed order built below. With no highlight picture the button uses gray when
// idle, lightGray on hover and darkGray while pressed.
void TestPictureButtons::colourButtonWithoutHighlightPicture_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("signal");
    QTest::newRow("idle") << "" << QColor(Qt::gray) << "";
    QTest::newRow("enter") << "enter" << QColor(Qt::lightGray) << "enterButton";
    QTest::newRow("press") << "press" << QColor(Qt::darkGray) << "Pressclicked";
    QTest::newRow("release") << "release" << QColor(Qt::gray) << "clicked";
    QTest::newRow("leave") << "leave" << QColor(Qt::gray) << "leaveButton";
    QTest::newRow("right click") << "rightClick" << QColor(Qt::gray) << "";
}

void TestPictureButtons::colourButtonWithoutHighlightPicture()
{
    QFETCH(QString, action);
    QFETCH(QColor, colour);
    QFETCH(QString, signal);
    MyPushButton2 button;
    button.setGeometry(0, 0, 60, 30);
    button.SetPicture(kStrip, "", kStrip, kStrip);
    QSignalSpy clicked(&button, &MyPushButton::clicked);
    QSignalSpy pressed(&button, &MyPushButton::Pressclicked);
    QSignalSpy entered(&button, &MyPushButton::enterButton);
    QSignalSpy left(&button, &MyPushButton::leaveButton);
    // The release row presses first, so the release follows a press, as in a real click.
    if (action == "release")
        act(&button, "press");
    act(&button, action);
    QCOMPARE(windowColour(&button), colour);
    // Without autoFillBackground the Window brush would not be painted, so the colour check alone
    // would prove nothing on screen.
    QVERIFY(button.autoFillBackground());
    // Names are appended in one fixed order, so a row expecting two signals must list them in that
    // order. Pressclicked is left out for the release row because the setup press fired it, not
    // the action under test.
    QStringList fired;
    if (entered.count())
        fired << "enterButton";
    if (left.count())
        fired << "leaveButton";
    if (clicked.count())
        fired << "clicked";
    if (pressed.count() && action != "release")
        fired << "Pressclicked";
    QCOMPARE(fired.join(","), signal);
}

// With all four paths set, each look shows its own rectangle of the strip. After release the
// button returns to the normal look 0, not the hover look. A disabled button shows look 3.
void TestPictureButtons::picturePartsPerLook()
{
    MyPushButton button;
    button.setGeometry(0, 0, 24, 24);
    button.SetPicture(kStrip, kStrip, kStrip, kStrip);
    button.SetnormalPicRect(0, 0, 48, 48);
    button.SethighlightPicRect(48, 0, 48, 48);
    button.SetclickPicRect(96, 0, 48, 48);
    button.SetdisablePicRect(144, 0, 48, 48);
    button.enableorNotShow();
    QCOMPARE(windowPicture(&button), expectedPart(0, QSize(24, 24)));
    act(&button, "enter");
    QCOMPARE(windowPicture(&button), expectedPart(1, QSize(24, 24)));
    act(&button, "press");
    QCOMPARE(windowPicture(&button), expectedPart(2, QSize(24, 24)));
    act(&button, "release");
    QCOMPARE(windowPicture(&button), expectedPart(0, QSize(24, 24)));
    button.setEnabled(false);
    QCOMPARE(windowPicture(&button), expectedPart(3, QSize(24, 24)));

    // Another button mirrors the hover without signals.
    QSignalSpy entered(&button, &MyPushButton::enterButton);
    button.setEnabled(true);
    button.OtherMouseEnter();
    QCOMPARE(windowPicture(&button), expectedPart(1, QSize(24, 24)));
    button.OtherMouseLeave();
    QCOMPARE(windowPicture(&button), expectedPart(0, QSize(24, 24)));
    QCOMPARE(entered.count(), 0);
}

void TestPictureButtons::emptyPathKeepsRectangle()
{
    MyPushButton button;
    // This rectangle is set before SetPicture, whose highlight path is empty. The rectangle
    // survives. The normal rectangle becomes the whole 192 x 48 strip, four 48-wide looks. The
    // click rectangle stays null because it was never set and its path is empty.
    button.SethighlightPicRect(1, 2, 3, 4);
    button.SetPicture(kStrip, "", "", "");
    QCOMPARE(button.pictureRect(MyPushButton::Normal), QRect(0, 0, 192, 48));
    QCOMPARE(button.pictureRect(MyPushButton::Highlight), QRect(1, 2, 3, 4));
    QVERIFY(button.pictureRect(MyPushButton::Click).isNull());
}

// Each row gives a layout mode and the expected geometry of the picture and text labels inside a
// 100 x 40 button. In mode 2 the picture takes the right quarter (x 75, width 25) and the text the
// other 75. In mode 5 each takes a 20-pixel half, top and bottom.
void TestPictureButtons::layoutModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QRect>("text");
    QTest::newRow("2: text left, picture right quarter")
        << 2 << QRect(75, 0, 25, 40) << QRect(0, 0, 75, 40);
    QTest::newRow("5: picture on top, caption below")
        << 5 << QRect(0, 0, 100, 20) << QRect(0, 20, 100, 20);
}

void TestPictureButtons::layoutModes()
{
    QFETCH(int, mode);
    QFETCH(QRect, picture);
    QFETCH(QRect, text);
    MyPushButton button;
    button.setGeometry(0, 0, 100, 40);
    button.SetPicture(kStrip, kStrip, kStrip, kStrip);
    button.SetPicAlignFlags(mode);
    button.setText("Open");
    QVERIFY(button.pictureLabel());
    QCOMPARE(button.pictureLabel()->geometry(), picture);
    QCOMPARE(button.textLabel()->geometry(), text);
    QCOMPARE(button.textLabel()->text(), QString("Open"));
    // The caption moves into the text label, so the button's own text stays empty.
    QVERIFY(button.text().isEmpty());
    // When the mode uses a picture label, the look is drawn on that label, and its texture is
    // scaled to the label's size, not the button's.
    QCOMPARE(button.lookWidget(), static_cast<QWidget *>(button.pictureLabel()));
    QCOMPARE(windowPicture(button.pictureLabel()).size(), picture.size());

    // Mode 3 hides the picture label and moves the look back onto the button itself.
    button.SetPicAlignFlags(3);
    QVERIFY(button.pictureLabel()->isHidden());
    QCOMPARE(button.lookWidget(), static_cast<QWidget *>(&button));
}

// All three kinds of button, once disabled, must keep their disabled look through every mouse
// action and emit nothing. The push button stays gray. Both colour buttons stay at their third,
// disabled colour.
void TestPictureButtons::disabledButtonsIgnoreTheMouse()
{
    MyPushButton push;
    push.setGeometry(0, 0, 40, 20);
    push.setEnabled(false);
    MyTempButton1 colour;
    colour.resize(40, 20);
    colour.setColor("#111111", "#222222", "#333333");
    colour.setEnabled(false);
    MyTempButton5 picture;
    picture.resize(40, 20);
    picture.setColor("#111111", "#222222", "#333333");
    picture.setEnabled(false);

    QSignalSpy pushClicks(&push, &MyPushButton::clicked);
    QSignalSpy pushPress(&push, &MyPushButton::Pressclicked);
    QSignalSpy pushEnter(&push, &MyPushButton::enterButton);
    QSignalSpy colourClicks(&colour, &MyTempButton1::clicked);
    QSignalSpy pictureClicks(&picture, &MyTempButton5::clicked);
    // Each action is applied to all three buttons before the colours are checked, so a change
    // caused by any one action is caught at once.
    for (const QString action : {"enter", "press", "release", "leave"}) {
        act(&push, action);
        act(&colour, action);
        act(&picture, action);
        QCOMPARE(windowColour(&push), QColor(Qt::gray));
        QCOMPARE(windowColour(&colour), QColor("#333333"));
        QCOMPARE(windowColour(&picture), QColor("#333333"));
    }
    QCOMPARE(pushClicks.count() + pushPress.count() + pushEnter.count(), 0);
    QCOMPARE(colourClicks.count(), 0);
    QCOMPARE(pictureClicks.count(), 0);
}

void TestPictureButtons::linkButtonSwapsTexts()
{
    MyLinkPushButton link;
    link.resize(80, 20);
    // The three texts are shown when normal, on hover and while pressed. A left release after a
    // press emits one click.
    link.setLinkText("<a>help</a>", "<a><u>help</u></a>", "<a><b>help</b></a>");
    QCOMPARE(link.text(), QString("<a>help</a>"));
    QSignalSpy clicked(&link, &MyLinkPushButton::clicked);
    act(&link, "enter");
    QCOMPARE(link.text(), QString("<a><u>help</u></a>"));
    act(&link, "press");
    QCOMPARE(link.text(), QString("<a><b>help</b></a>"));
    act(&link, "release");
    QCOMPARE(clicked.count(), 1);
    act(&link, "leave");
    QCOMPARE(link.text(), QString("<a>help</a>"));
    // A right click after leaving emits no click, so the count stays at 1.
    act(&link, "rightClick");
    QCOMPARE(clicked.count(), 1);
}

void TestPictureButtons::colourButton()
{
    MyTempButton1 button;
    button.resize(40, 20);
    // The third, disabled colour is empty here, in contrast with the disabled test above.
    button.setColor("#102030", "#405060", "");
    QCOMPARE(windowColour(&button), QColor("#102030"));
    act(&button, "enter");
    QCOMPARE(windowColour(&button), QColor("#405060"));
    act(&button, "leave");
    QCOMPARE(windowColour(&button), QColor("#102030"));
    button.setEnabled(false); // no disabled colour: the colour stays
    QCOMPARE(windowColour(&button), QColor("#102030"));
    button.setEnabled(true);
    QSignalSpy clicked(&button, &MyTempButton1::clicked);
    // With no position given, mouseClick clicks at the widget's centre.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TestPictureButtons::pictureTextButton()
{
    MyTempButton5 button;
    button.resize(100, 40);
    // The test places the labels itself, and the picture is scaled to the picture label's 32 x 32
    // size.
    button.pictureLabel()->setGeometry(4, 4, 32, 32);
    button.textLabel()->setGeometry(40, 0, 60, 40);
    button.setPicture(QPixmap(kStrip));
    button.SetnormalPicRect(0, 0, 48, 48);
    button.SethighlightPicRect(48, 0, 48, 48);
    button.SetclickPicRect(96, 0, 48, 48);
    button.SetdisablePicRect(144, 0, 48, 48);
    // The three style sheets are used for normal, hover and disabled in that order, as the checks
    // on entering and disabling show. The same order holds for the text label's sheets.
    button.setBgStyleSheets("QWidget{background:#010101;}", "QWidget{background:#020202;}",
                            "QWidget{background:#030303;}");
    button.setTextStyleSheets("QLabel{color:#0a0a0a;}", "QLabel{color:#0b0b0b;}",
                              "QLabel{color:#0c0c0c;}");
    button.setMyText("Convert");
    QCOMPARE(button.textLabel()->text(), QString("Convert"));
    QCOMPARE(windowPicture(button.pictureLabel()), expectedPart(0, QSize(32, 32)));
    QCOMPARE(button.backgroundWidget()->styleSheet(), QString("QWidget{background:#010101;}"));

    act(&button, "enter");
    QCOMPARE(windowPicture(button.pictureLabel()), expectedPart(1, QSize(32, 32)));
    QCOMPARE(button.backgroundWidget()->styleSheet(), QString("QWidget{background:#020202;}"));
    QCOMPARE(button.textLabel()->styleSheet(), QString("QLabel{color:#0b0b0b;}"));
    act(&button, "press");
    QCOMPARE(windowPicture(button.pictureLabel()), expectedPart(2, QSize(32, 32)));
    QSignalSpy clicked(&button, &MyTempButton5::clicked);
    act(&button, "release");
    QCOMPARE(clicked.count(), 1);
    // After release this button shows the hover look 1, unlike MyPushButton, which went back to
    // the normal look.
    QCOMPARE(windowPicture(button.pictureLabel()), expectedPart(1, QSize(32, 32)));
    button.setEnabled(false);
    QCOMPARE(windowPicture(button.pictureLabel()), expectedPart(3, QSize(32, 32)));
    QCOMPARE(button.textLabel()->styleSheet(), QString("QLabel{color:#0c0c0c;}"));
}

QTEST_MAIN(TestPictureButtons)
#include "tst_picturebuttons.moc"
