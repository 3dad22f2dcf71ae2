/*
 * Tests for ModalResponder, which takes answers queued with answerNext and applies each one, in
 * queue order, to the modal window that a later blocking call opens. Each test queues its answers
 * and then makes a blocking call: a message box, a non-native file dialog, a select box, or exec
 * on a box it built itself. The answer receives the modal widget, works its controls or clicks a
 * button, and so ends the call. The test then checks the call's return value and the responder's
 * counters. Several answers capture test locals by reference and set them while the modal is open,
 * so the checks after the blocking call can see them.
 */
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyQMessageBox.h"
#include "widgets/MySelectQMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QTemporaryDir>
#include <QtTest>

using MyQtCustom::ModalResponder;

class TestModalResponder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersInOrderByButtonText();
    void answersAFileDialog();
    void fileDialogTakesProgrammaticSelection();
    void answersABoxOpenedFromAnotherBox();
    void missingButtonRejects();
    void waitTextAndDoNotShowAgain();
};

// Qt Test runs this once before the other slots, so every box below is created after the resources
// are registered and the skin configuration file is set.
void TestModalResponder::initTestCase()
{
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

void TestModalResponder::answersInOrderByButtonText()
{
    ModalResponder responder;
    // Answers are used in the order queued: the first box opened gets "No" and the second gets
    // "Delete". So with buttons "Delete" and "No", box A returns 2 and box B returns 1.
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    responder.answerNext(ModalResponder::clickButtonWithText("Delete"));
    QCOMPARE(MyQMessageBox::information("Delete", "Delete A?", "Delete", "No"), 2);
    QCOMPARE(MyQMessageBox::information("Delete", "Delete B?", "Delete", "No"), 1);
    // Both queued answers were used, and seenTexts keeps each box's text in the order the boxes
    // appeared.
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.answeredCount(), 2);
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY(responder.seenTexts().at(0).contains("Delete A?"));
    QVERIFY(responder.seenTexts().at(1).contains("Delete B?"));
}

void TestModalResponder::answersAFileDialog()
{
    // An empty file is written first because an open-file dialog accepts only a name that exists
    // on disk.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("clip.srt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    ModalResponder responder;
    // The answer works through the dialog's own widgets. QVERIFY inside the lambda returns only
    // from the lambda, so a failure is recorded without ending the dialog.
    responder.answerNext([&path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // Typed into the name field, as a user would.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // DontUseNativeDialog makes the dialog a real QFileDialog widget, which the responder and
    // qobject_cast can reach. A native dialog is not a QWidget.
    const QString chosen = QFileDialog::getOpenFileName(nullptr, "Select Subtitle File",
                                                        folder.path(), "Subtitle (*.srt *.vtt)",
                                                        nullptr, QFileDialog::DontUseNativeDialog);
    QCOMPARE(chosen, path);
    QVERIFY(responder.allAnswered());
}

void TestModalResponder::fileDialogTakesProgrammaticSelection()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Each QFile closes its file when it goes out of scope at the end of its loop pass, which
    // leaves two empty files.
    for (const char *name : {"a.srt", "b.srt"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ModalResponder responder;
    responder.answerNext([](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // Quoted names separated by a space select several files at once, here both a.srt and
        // b.srt.
        dialog->selectFile("\"a.srt\" \"b.srt\"");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The name field holds the typing focus when the answer comes; the
    // selection made by the answer must still count.
    bool focused = false;
    // The zero-delay timer fires inside the dialog's own event loop, while the dialog is the
    // active modal widget. It puts the focus on the name field, so the answer runs with that field
    // focused.
    QTimer::singleShot(0, [&focused] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            QApplication::setActiveWindow(dialog);
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            name->setFocus();
            focused = name->hasFocus();
        }
    });
    const QStringList chosen = QFileDialog::getOpenFileNames(
        nullptr, "Add Files", folder.path(), QString(), nullptr, QFileDialog::DontUseNativeDialog);
    // This checks that the timer did find the dialog and give it focus. Without it the test could
    // pass without covering the focused case.
    QVERIFY(focused);
    // The result lists the files in the same order as the quoted names in selectFile.
    QCOMPARE(chosen, (QStringList{folder.filePath("a.srt"), folder.filePath("b.srt")}));
}

void TestModalResponder::answersABoxOpenedFromAnotherBox()
{
    ModalResponder responder;
    QVariant picked;
    // The answer to the first box opens a second box and blocks inside it. The second queued
    // answer is then applied to that nested box. Picking index 1 there gives the value 20, and
    // only after that is OK clicked on the outer box.
    responder.answerNext([&picked](QWidget *modal) {
        // The first box's answer opens a second modal window, answered too.
        picked =
            MySelectQMessageBox::SelectInfo("Which one?", {"a", "b"}, {10, 20}, "Import", "No");
        ModalResponder::clickButtonWithText("OK")(modal);
    });
    responder.answerNext([](QWidget *modal) {
        modal->findChild<QComboBox *>()->setCurrentIndex(1);
        ModalResponder::clickButtonWithText("Import")(modal);
    });
    // The first button, "OK", gives 1.
    QCOMPARE(MyQMessageBox::information("", "Go on?", "OK", ""), 1);
    QCOMPARE(picked, QVariant(20));
}

void TestModalResponder::missingButtonRejects()
{
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("Maybe"));
    // The warning must actually be printed, or ignoreMessage fails the test. The box then ends
    // with 0, a value neither button gives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no button \"Maybe\""));
    QCOMPARE(MyQMessageBox::information("Title", "Text", "Yes", "No"), 0);
}

void TestModalResponder::waitTextAndDoNotShowAgain()
{
    ModalResponder responder;
    bool running = false;
    bool checked = false;
    QMovie *movie = nullptr;
    // The answer runs while the box is shown, so it can see the movie running and the checkbox
    // visible. Then it ticks the box and closes it with OK.
    responder.answerNext([&](QWidget *modal) {
        movie = modal->findChild<QMovie *>();
        running = movie && movie->state() == QMovie::Running;
        auto *check = modal->findChild<QCheckBox *>();
        QCOMPARE(check->text(), QString("Do not show again"));
        QVERIFY(check->isVisible());
        ModalResponder::click(check);
        checked = qobject_cast<MyQMessageBox *>(modal)->donotShowAgain();
        ModalResponder::clickButtonWithText("OK")(modal);
    });
    MyQMessageBox box(480, 252);
    box.setWaitText("Please wait", QString());
    box.setButtons("OK", "");
    box.setDonotShowAgain(false);
    // In wait-text mode the icon label is 16 x 16 and the text label starts at x 90.
    QCOMPARE(box.iconLabel()->size(), QSize(16, 16));
    QCOMPARE(box.textLabel()->x(), 90);
    box.exec();
    QVERIFY(running);
    QVERIFY(checked);
    QCOMPARE(box.result(), 1);
    QVERIFY(movie);
    // The movie is a child of the box, which is still in scope, so the pointer stays valid. It has
    // stopped now that exec has returned.
    QCOMPARE(movie->state(), QMovie::NotRunning);
}

QTEST_MAIN(TestModalResponder)
#include "tst_modalresponder.moc"
