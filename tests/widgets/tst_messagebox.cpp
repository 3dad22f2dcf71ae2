/*
 * Drives MyQMessageBox through its static information and warning calls, which ModalResponder
 * callbacks answer while the modal box is up. It also checks the layout numbers of buttons, title,
 * text and icon, the literal display of escaped text, link handling, dragging by the top band, and
 * the window and skin settings. initTestCase registers resources, the skin file and
 * GlobalUserData, which later tests need for icons, sheets and the window title. All four URL
 * schemes are routed to m_links, so the tests see which links would be opened without the desktop
 * opening anything.
 */
#include "common/GlobalUserData.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "widgets/BgIconButton.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyQMessageBox.h"

#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

using MyQtCustom::ModalResponder;

// Receives the links the box hands to the desktop.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    // Holds the links received, in order; each link test row clears it first.
    QList<QUrl> opened;

public slots:
    void openUrl(const QUrl &url) { opened.append(url); }
};

namespace {

// Sends the event straight to the widget, so its effect is visible on return. The left button
// counts as held except on release. The global position is computed from where the widget is at
// that moment, and that position moves during a drag.
void mouse(QWidget *widget, QEvent::Type type, QPoint position)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void results_data();
    void results();
    void onlySecondButtonIsCentred();
    void buttonWidths_data();
    void buttonWidths();
    void titleMovesTextDownAndButtonsUp();
    void iconByNumber_data();
    void iconByNumber();
    void setTextTwiceReplacesTheText();
    void outsideTextIsShownLiterally();
    void linksOpenOnlyForWebSchemes_data();
    void linksOpenOnlyForWebSchemes();
    void dragByTitleBand_data();
    void dragByTitleBand();
    void bigJumpOnlyReanchors();
    void frameAndTitleFollowSkinAndNames();
    void unexpectedModalIsRejected();

private:
    // Kept as a member so the URL handlers set in initTestCase point at an object that lives
    // through every test.
    LinkCatcher m_links;
};

void TestMessageBox::initTestCase()
{
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.0");
    QDesktopServices::setUrlHandler("http", &m_links, "openUrl");
    QDesktopServices::setUrlHandler("https", &m_links, "openUrl");
    QDesktopServices::setUrlHandler("file", &m_links, "openUrl");
    QDesktopServices::setUrlHandler("ftp", &m_links, "openUrl");
}

void TestMessageBox::results_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    // Each answer runs with and without a title, to check that the close button appears only when
    // there is a title.
    for (const QString title : {"", "Delete project"}) {
        const QString prefix = title.isEmpty() ? "no title, " : "title, ";
        QTest::newRow(qPrintable(prefix + "first button")) << title << "firstButton" << 1;
        QTest::newRow(qPrintable(prefix + "second button")) << title << "secondButton" << 2;
        QTest::newRow(qPrintable(prefix + "escape")) << title << "escape" << 0;
        QTest::newRow(qPrintable(prefix + "window closed")) << title << "reject" << 0;
    }
    QTest::newRow("close button") << "Delete project"
                                  << "closeButton" << 0;
}

void TestMessageBox::results()
{
    QFETCH(QString, title);
    QFETCH(QString, answer);
    QFETCH(int, result);
    ModalResponder responder;
    bool closeButtonShown = false;
    // The callback receives the modal box, notes whether its close button is visible, and then
    // answers as the row says.
    responder.answerNext([&](QWidget *modal) {
        closeButtonShown = modal->findChild<QWidget *>("closeButton")->isVisible();
        if (answer == "escape")
            ModalResponder::pressEscape()(modal);
        else if (answer == "reject")
            ModalResponder::reject()(modal);
        else
            ModalResponder::clickChildNamed(answer)(modal);
    });
    // The first button returns 1, the second returns 2, and escape, reject or the close button
    // return 0.
    QCOMPARE(MyQMessageBox::information(title, "Delete this project?", "Delete", "No"), result);
    QVERIFY(responder.allAnswered());
    QCOMPARE(closeButtonShown, !title.isEmpty());
    QVERIFY(responder.seenTexts().first().contains("Delete this project?"));

    // Escape and reject rows click the first button here instead, so warned is 1 for them and
    // equals the row's result otherwise.
    responder.answerNext(ModalResponder::clickChildNamed(
        answer == "escape" || answer == "reject" ? "firstButton" : answer));
    const int warned = MyQMessageBox::warning(title, "Disk full", "OK", "Cancel", 2);
    QCOMPARE(warned, answer == "escape" || answer == "reject" ? 1 : result);
}

void TestMessageBox::onlySecondButtonIsCentred()
{
    ModalResponder responder;
    int buttons = -1;
    int x = -1;
    int dialogWidth = 0;
    responder.answerNext([&](QWidget *modal) {
        auto *box = qobject_cast<MyQMessageBox *>(modal);
        // An empty first text leaves only one LabelButton. The static call still reports it as
        // result 2, and it sits centred at (width - 80) / 2 with the Button3 sheet.
        buttons = box->findChildren<MyQtCustom::LabelButton *>().size();
        x = box->secondButton()->x();
        dialogWidth = box->width();
        QCOMPARE(box->secondButton()->lookSheet(0),
                 SkinHelper_QSetting::GetInstance()->GetButtonSheet(1, "Button3", 0, 14, 0, 16, 1,
                                                                    true, true, true, true));
        ModalResponder::click(box->secondButton());
    });
    QCOMPARE(MyQMessageBox::information("Note", "Only one way out", "", "Close"), 2);
    QCOMPARE(buttons, 1);
    QCOMPARE(x, (dialogWidth - 80) / 2);
}

void TestMessageBox::buttonWidths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("natural");
    QTest::newRow("short text keeps 80") << "OK" << false;
    QTest::newRow("long text gets natural width plus 32")
        << "Replace the imported subtitles with these" << true;
}

void TestMessageBox::buttonWidths()
{
    QFETCH(QString, text);
    QFETCH(bool, natural);
    MyQMessageBox box(480, 252);
    box.setText("Question", QPixmap(), QString());
    box.setButtons(text, "No");
    MyQtCustom::LabelButton probe;
    probe.setText(text);
    probe.setAlignment(Qt::AlignCenter);
    probe.setSkinConfig("Button1", 14, 0, 16, 1, true, true, true, true);
    probe.adjustSize();
    // The button width is the larger of 80 and the probe's natural width plus 32, measured with
    // the Button1 skin. The second check keeps each row on the side of 80 that it names.
    const int expected = natural ? probe.width() + 32 : 80;
    QVERIFY(natural == (probe.width() + 32 > 80));
    QCOMPARE(box.firstButton()->size(), QSize(expected, 32));
    // The buttons sit 20 to either side of the centre at 240: the first ends at 220 and the second
    // starts at 260.
    QCOMPARE(box.firstButton()->x(), 240 - 20 - expected);
    QCOMPARE(box.secondButton()->x(), 260);
}

void TestMessageBox::titleMovesTextDownAndButtonsUp()
{
    MyQMessageBox plain(480, 252);
    plain.setText("Saved.", QPixmap(), QString());
    plain.setButtons("OK", "");
    MyQMessageBox titled(480, 252);
    titled.setTitle("Export", QString());
    titled.setText("Saved.", QPixmap(), QString());
    titled.setButtons("OK", "");

    // The natural height of the text at the box's text width.
    QLabel probe;
    probe.setStyleSheet(plain.textLabel()->styleSheet());
    // 420 is the text width, which is 480 less a 30 margin on each side.
    probe.setMaximumWidth(420);
    probe.setWordWrap(true);
    probe.setText("Saved.");
    probe.adjustSize();
    const int textHeight = probe.height();
    QVERIFY(textHeight > 0);
    QCOMPARE(plain.textLabel()->y(), 12);
    QCOMPARE(titled.textLabel()->y(), 60);
    // The box height is the text top plus the text height plus 120, and a title moves the text top
    // from 12 to 60.
    QCOMPARE(plain.height(), 12 + textHeight + 120);
    QCOMPARE(titled.height(), 60 + textHeight + 120);
    QCOMPARE(plain.firstButton()->y(), plain.height() - 54);
    // The first button sits 54 above the bottom without a title and 24 + 54 = 78 above it with
    // one.
    QCOMPARE(titled.firstButton()->y(), titled.height() - 24 - 54);
    QCOMPARE(titled.titleLabel()->geometry(), QRect(30, 4, 420, 40));
    QCOMPARE(plain.textLabel()->geometry(), QRect(30, 12, 420, plain.height() - 60 - 12));
    QCOMPARE(plain.textLabel()->alignment(), Qt::AlignCenter);
}

void TestMessageBox::iconByNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("icon");
    QTest::newRow("0 ok1") << 0 << true;
    QTest::newRow("1 ok2") << 1 << true;
    QTest::newRow("2 no1") << 2 << true;
    QTest::newRow("3 none") << 3 << false;
    QTest::newRow("-1 none") << -1 << false;
}

void TestMessageBox::iconByNumber()
{
    QFETCH(int, number);
    QFETCH(bool, icon);
    // Numbers 0 to 2 give icons. 3 and -1 give a null pixmap, and then no icon label is made.
    const QPixmap pixmap = MyQMessageBox::iconByNumber(number);
    QCOMPARE(!pixmap.isNull(), icon);
    MyQMessageBox box(480, 252);
    box.setTitle("Title", QString());
    box.setText("A message", pixmap, QString());
    if (!icon) {
        QVERIFY(!box.iconLabel());
        QCOMPARE(box.textLabel()->x(), 30);
        QCOMPARE(box.textLabel()->alignment(), Qt::AlignCenter);
        return;
    }
    QVERIFY(box.iconLabel());
    // With an icon, the text starts at 90 and is 360 wide, which leaves 90 - 30 - 48 = 12 between
    // icon and text. The 48x48 icon is centred on the text's height.
    QCOMPARE(box.textLabel()->geometry().left(), 90);
    QCOMPARE(box.textLabel()->width(), 480 - 120);
    QCOMPARE(box.textLabel()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(box.iconLabel()->geometry(),
             QRect(30, box.textLabel()->y() + (box.textLabel()->height() - 48) / 2, 48, 48));
    QVERIFY(!box.iconLabel()->palette().brush(QPalette::Window).texture().isNull());
}

void TestMessageBox::setTextTwiceReplacesTheText()
{
    MyQMessageBox box(480, 252);
    box.setText("first text", MyQMessageBox::iconByNumber(0), QString());
    box.setText("second text", QPixmap(), QString());
    QStringList texts;
    // Labels without text, such as an icon label painted through its palette, are left out, so the
    // icon is checked separately below.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    QCOMPARE(texts, QStringList{"second text"});
    QVERIFY(!box.iconLabel());
}

void TestMessageBox::outsideTextIsShownLiterally()
{
    // With a tag in it, and with entities alone (which a label that guesses
    // the format would show as "&quot;").
    for (const QString &fileName :
         {QString("<img src=x>clip&\"one\".mp4"), QString("clip \"one\" --> two.srt")}) {
        MyQMessageBox box(480, 252);
        box.setText("Could not open " + MyQMessageBox::escapeOutsideText(fileName), QPixmap(),
                    QString());
        // Either the label is set to rich text or its text looks rich, so the escaped entities are
        // decoded when shown.
        QVERIFY(box.textLabel()->textFormat() == Qt::RichText ||
                Qt::mightBeRichText(box.textLabel()->text()));
        QTextDocument shown;
        // Rendering through QTextDocument decodes the text the way a rich-text label would, which
        // should give back the file name unchanged.
        shown.setHtml(box.textLabel()->text());
        QCOMPARE(shown.toPlainText(), "Could not open " + fileName);
    }
}

void TestMessageBox::linksOpenOnlyForWebSchemes_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://velmorin.example/help" << true;
    QTest::newRow("http") << "http://velmorin.example/help" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://velmorin.example/x" << false;
    QTest::newRow("no scheme") << "velmorin.example" << false;
}

void TestMessageBox::linksOpenOnlyForWebSchemes()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    m_links.opened.clear();
    ModalResponder responder;
    bool stillOpen = false;
    responder.answerNext([&](QWidget *modal) {
        auto *box = qobject_cast<MyQMessageBox *>(modal);
        // ignoreMessage must come before the emit. It then requires the warning to appear and
        // keeps it out of the log.
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not opening link"));
        // The signal is emitted directly, and the box must still be open afterwards, before the
        // first button closes it with 1.
        emit box->textLabel()->linkActivated(link);
        stillOpen = box->isVisible();
        ModalResponder::click(box->firstButton());
    });
    const QString text = "See <a href=\"" + link + "\">the help page</a>.";
    QCOMPARE(MyQMessageBox::information("Help", text, "OK", ""), 1);
    QVERIFY(stillOpen);
    // Only http and https reach m_links. file and ftp have handlers too, so if either got through
    // it would show up in this count.
    QCOMPARE(m_links.opened.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(m_links.opened.first(), QUrl(link));
}

void TestMessageBox::dragByTitleBand_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("drags");
    QTest::newRow("top edge") << 0 << true;
    QTest::newRow("y 49") << 49 << true;
    QTest::newRow("y 50") << 50 << false;
}

void TestMessageBox::dragByTitleBand()
{
    QFETCH(int, pressY);
    QFETCH(bool, drags);
    MyQMessageBox box(480, 252);
    box.move(200, 150);
    // In the top edge row, a press at (300, 0) with the box at (200, 150) anchors at global (500,
    // 150). A move to local (310, 5) is global (510, 155), which moves the box by (10, 5). A press
    // at y 50 or more does not drag.
    mouse(&box, QEvent::MouseButtonPress, QPoint(300, pressY));
    mouse(&box, QEvent::MouseMove, QPoint(310, pressY + 5));
    QCOMPARE(box.pos(), drags ? QPoint(210, 155) : QPoint(200, 150));
    // The anchor stays: the next move is measured from the same point.
    mouse(&box, QEvent::MouseMove, QPoint(290, pressY - 3));
    QCOMPARE(box.pos(), drags ? QPoint(200, 152) : QPoint(200, 150));
    mouse(&box, QEvent::MouseButtonRelease, QPoint(290, pressY - 3));
    mouse(&box, QEvent::MouseMove, QPoint(320, pressY));
    QCOMPARE(box.pos(), drags ? QPoint(200, 152) : QPoint(200, 150));
}

void TestMessageBox::bigJumpOnlyReanchors()
{
    MyQMessageBox box(480, 252);
    box.move(200, 150);
    mouse(&box, QEvent::MouseButtonPress, QPoint(100, 10));
    // The press anchors at global (300, 160). Local (201, 10) is global (401, 160), a 101-pixel
    // jump that moves nothing. The next move of 10 from there moves the box by 10, so the jump
    // became the new anchor.
    mouse(&box, QEvent::MouseMove, QPoint(201, 10));
    QCOMPARE(box.pos(), QPoint(200, 150));
    mouse(&box, QEvent::MouseMove, QPoint(211, 10));
    QCOMPARE(box.pos(), QPoint(210, 150));
    // With the box at (210, 150), local (100, 111) is global (310, 261), another big jump that
    // leaves the box where it is.
    mouse(&box, QEvent::MouseMove, QPoint(100, 111));
    QCOMPARE(box.pos(), QPoint(210, 150));
}

void TestMessageBox::frameAndTitleFollowSkinAndNames()
{
    MyQMessageBox box(480, 252);
    QCOMPARE(box.windowTitle(), QString("Velmorin Halcrest"));
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(box.windowModality(), Qt::ApplicationModal);
    QVERIFY(box.testAttribute(Qt::WA_TranslucentBackground));
    // The close button is placed at 24x24, while its picture is 48x48.
    QCOMPARE(box.closeButton()->geometry(), QRect(445, 12, 24, 24));
    QVERIFY(!box.closeButton()->normalPixmap().isNull());
    QCOMPARE(box.closeButton()->normalPixmap().size(), QSize(48, 48));
    QCOMPARE(box.titleLine()->geometry(), QRect(0, 48, 480, 1));
    QCOMPARE(box.titleLine()->palette().color(QPalette::Window), QColor("#393b3e"));
    // The first child found is taken as the rounded frame whose sheet carries the border and
    // background.
    QWidget *frame = box.findChildren<QWidget *>().first();
    QCOMPARE(frame->styleSheet(), QString("QWidget{border: 1px solid #040405; border-radius: "
                                          "6px;background-color:#2e3033;}"));
}

void TestMessageBox::unexpectedModalIsRejected()
{
    ModalResponder responder;
    // No answer is queued, so the responder rejects the box, which gives 0, and counts it as
    // unexpected.
    QCOMPARE(MyQMessageBox::information("Surprise", "Nobody expects this", "OK", "No"), 0);
    QCOMPARE(responder.unexpectedCount(), 1);
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
