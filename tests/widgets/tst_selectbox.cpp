/*
 * Tests MySelectQMessageBox, a modal box that offers a combo box of texts, each paired with a
 * value, and returns the value chosen. Some tests answer it through ModalResponder, showing that
 * Import returns the picked value and any other way out returns an invalid QVariant. Others check
 * the layout of the title, combo box and buttons, and that a press-and-drag does not move the box.
 * The last test uses StateRecordingStyle to see what state flags item views are painted with. It
 * shows that NoFocusFrameDelegate removes the focus flag and keeps the selection flag.
 */
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MySelectQMessageBox.h"
#include "widgets/NoFocusFrameDelegate.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QtTest>

using MyQtCustom::ModalResponder;

namespace {

// Records the state flags the styled delegate is asked to paint with.
class StateRecordingStyle : public QProxyStyle
{
public:
    // The style records the state of every item-view item it is asked to draw, then draws it as
    // usual. The list is mutable because drawControl is const.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem)
            states.append(option->state);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable QList<QStyle::State> states;
};

// These are parallel lists: the text at index i in the combo box maps to the value at index i.
const QStringList kTexts{"movie.en.srt", "movie.fr.srt", "movie.de.srt"};
const QList<QVariant> kValues{QString("/media/movie.en.srt"), QString("/media/movie.fr.srt"),
                              QString("/media/movie.de.srt")};

} // namespace

class TestSelectBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void mismatchedListsLeaveComboEmpty();
    void longQuestionPushesComboDown();
    void pressAndDragDoesNotMoveDialog();
    void delegateDropsOnlyTheFocusFrame();
};

void TestSelectBox::initTestCase()
{
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

// Each row gives the combo box index to pick, the child to press or "escape", and the expected
// result. Only firstButton (Import) returns the picked value. No, the close button and Escape all
// return an invalid QVariant.
void TestSelectBox::answers_data()
{
    QTest::addColumn<int>("pick");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("second of three, Import") << 1 << "firstButton" << kValues.at(1);
    QTest::newRow("first, Import") << 0 << "firstButton" << kValues.at(0);
    QTest::newRow("No") << 1 << "secondButton" << QVariant();
    QTest::newRow("close button") << 2 << "closeButton" << QVariant();
    QTest::newRow("escape") << 2 << "escape" << QVariant();
}

void TestSelectBox::answers()
{
    QFETCH(int, pick);
    QFETCH(QString, press);
    QFETCH(QVariant, result);
    ModalResponder responder;
    responder.answerNext([&](QWidget *modal) {
        auto *dialog = qobject_cast<MySelectQMessageBox *>(modal);
        QVERIFY(dialog);
        // The box opens with all three texts and the first one selected.
        QCOMPARE(dialog->comboBox()->count(), 3);
        QCOMPARE(dialog->comboBox()->currentIndex(), 0);
        dialog->comboBox()->setCurrentIndex(pick);
        if (press == "escape")
            ModalResponder::pressEscape()(modal);
        else
            ModalResponder::clickChildNamed(press)(modal);
    });
    const QVariant picked = MySelectQMessageBox::SelectInfo(
        "The current video file had the subtitle file. Do you want to import it?", kTexts, kValues,
        "Import", "No");
    QVERIFY(responder.allAnswered());
    QCOMPARE(picked, result);
}

// There are three texts but only two values. The combo box is left empty and hidden, and even
// Import then returns an invalid QVariant.
void TestSelectBox::mismatchedListsLeaveComboEmpty()
{
    ModalResponder responder;
    bool comboHidden = false;
    responder.answerNext([&](QWidget *modal) {
        auto *dialog = qobject_cast<MySelectQMessageBox *>(modal);
        comboHidden = !dialog->comboBox()->isVisible() && dialog->comboBox()->count() == 0;
        ModalResponder::click(dialog->firstButton());
    });
    const QVariant picked =
        MySelectQMessageBox::SelectInfo("Pick one", kTexts, kValues.mid(0, 2), "Import", "No");
    QVERIFY(comboHidden);
    QVERIFY(!picked.isValid());
}

void TestSelectBox::longQuestionPushesComboDown()
{
    MySelectQMessageBox shortOne(480, 252);
    shortOne.setTitle("Import it?", QString());
    shortOne.setItems(kTexts, kValues);
    MySelectQMessageBox longOne(480, 252);
    longOne.setTitle(QString("The current video file had the subtitle file. Do you want to import "
                             "it? ")
                         .repeated(4),
                     QString());
    longOne.setItems(kTexts, kValues);

    for (MySelectQMessageBox *dialog : {&shortOne, &longOne}) {
        QLabel *label = dialog->titleLabel();
        QCOMPARE(label->x(), 30);
        QCOMPARE(label->width(), 420);
        // The label is centred vertically in the space above an 84-pixel bottom strip. For
        // example, a 40-pixel label gets y = (252 - 40 - 84) / 2 = 64. The combo box sits 10
        // pixels below the label, is 30 high and has the label's x and width: 420 = 480 - 2 * 30.
        QCOMPARE(label->y(), (252 - label->height() - 84) / 2);
        QCOMPARE(dialog->comboBox()->geometry(),
                 QRect(30, label->y() + label->height() + 10, 420, 30));
    }
    // The long title wraps to more lines, so the combo box ends up lower than in the short box.
    QVERIFY(longOne.titleLabel()->height() > 2 * shortOne.titleLabel()->height());
    QVERIFY(longOne.comboBox()->y() > shortOne.comboBox()->y());

    longOne.setButtons("Import", "No");
    // The buttons sit 54 pixels above the bottom edge. The first ends 20 pixels left of the
    // centre, 240, and the second starts 20 pixels right of it, at 260.
    QCOMPARE(longOne.firstButton()->y(), 252 - 54);
    QCOMPARE(longOne.firstButton()->x() + longOne.firstButton()->width(), 240 - 20);
    QCOMPARE(longOne.secondButton()->x(), 260);
}

void TestSelectBox::pressAndDragDoesNotMoveDialog()
{
    MySelectQMessageBox dialog(480, 252);
    dialog.move(100, 100);
    // The press is near the top edge and the drag moves it by (30, 20), yet the box must stay
    // where move put it.
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    QTest::mouseMove(&dialog, QPoint(230, 30));
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(230, 30));
    QCOMPARE(dialog.pos(), QPoint(100, 100));
}

void TestSelectBox::delegateDropsOnlyTheFocusFrame()
{
    QStandardItemModel model;
    for (const QString &text : kTexts)
        model.appendRow(new QStandardItem(text));
    QListView view;
    StateRecordingStyle *style = new StateRecordingStyle;
    view.setStyle(style);
    view.setModel(&model);
    view.setItemDelegate(new NoFocusFrameDelegate(&view));
    view.resize(200, 120);
    view.show();
    // Waiting for the window to be exposed makes the repaints below really paint through the
    // style.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    // Row 1 is both current and selected in a focused view. That is the case where a plain
    // delegate adds the focus flag.
    view.setCurrentIndex(model.index(1, 0));
    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select);
    // Clearing first drops the states from earlier paints. repaint paints at once, so the list is
    // full before the checks.
    style->states.clear();
    view.viewport()->repaint();
    QVERIFY(!style->states.isEmpty());
    bool selectedSeen = false;
    for (QStyle::State state : qAsConst(style->states)) {
        // No item is painted with focus, yet the selected state must still reach the style for at
        // least one item.
        QVERIFY(!(state & QStyle::State_HasFocus));
        selectedSeen = selectedSeen || (state & QStyle::State_Selected);
    }
    QVERIFY(selectedSeen);

    // The plain delegate would have painted the focus frame on the current item.
    view.setItemDelegate(new QStyledItemDelegate(&view));
    style->states.clear();
    view.viewport()->repaint();
    bool focusSeen = false;
    for (QStyle::State state : qAsConst(style->states))
        focusSeen = focusSeen || (state & QStyle::State_HasFocus);
    QVERIFY(focusSeen);
}

QTEST_MAIN(TestSelectBox)
#include "tst_selectbox.moc"
