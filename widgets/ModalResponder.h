#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

namespace MyQtCustom {

// The one way tests answer modal boxes and dialogs.
//
// Code under test runs a dialog with exec() (a MyQMessageBox, a
// MySelectQMessageBox, a QFileDialog, any QDialog) and blocks in the nested
// event loop. Queue one answer per modal window you expect, before the code
// that opens it runs; the responder watches for the active modal widget and
// hands each new one, once, to the next queued answer:
//
//     MyQtCustom::ModalResponder responder;
//     responder.answerNext(MyQtCustom::ModalResponder::clickButtonWithText("Delete"));
//     page->deleteProject();                   // runs MyQMessageBox::information
//     QVERIFY(responder.allAnswered());
//     QCOMPARE(responder.seenTexts().first().contains("Delete this project?"), true);
//
// An answer is any function of the modal widget: click a button, pick a combo
// entry, type a file name, or just reject(). Answers run on the GUI thread
// inside the dialog's event loop. A modal window that appears when no answer
// is queued is rejected (counted in unexpectedCount()), and so is an answered
// window still open ten seconds later, so a test never hangs.
class ModalResponder : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget *modal)>;

    explicit ModalResponder(QObject *parent = nullptr);
    ~ModalResponder() override;

    void answerNext(const Answer &answer);
    bool allAnswered() const { return m_answers.isEmpty(); }
    int answeredCount() const { return m_answeredCount; }
    int unexpectedCount() const { return m_unexpectedCount; }
    // The visible label texts of every modal window answered so far.
    QStringList seenTexts() const { return m_seenTexts; }

    // Ready-made answers.
    // Clicks the first visible button (a label button, a push button ...)
    // whose text is `text`; plain labels are not buttons.
    static Answer clickButtonWithText(const QString &text);
    // Presses and releases on the child widget with that object name.
    static Answer clickChildNamed(const QString &objectName);
    // Sends Escape to the modal window.
    static Answer pressEscape();
    // Calls QDialog::reject() (or close() on another widget).
    static Answer reject();
    // Notes the folder a file dialog opened in and the file it proposed, then
    // turns it down; both stay empty when the window is no file dialog.
    static Answer noteFileDialog(QString *folder, QString *proposal);
    // Types `path` into a file dialog's name field and accepts it, as a user
    // would; the dialog's own question about an existing file comes next.
    static Answer typeFileName(const QString &path);

    // A user's click: QAbstractButton::click() for Qt buttons, else a left
    // press and release at the centre of `widget`.
    static void click(QWidget *widget);

    // A file dialog given no folder that exists opens where the last one
    // looked, else in the working folder. After this the last one looked
    // into a folder that is gone with its parent, as in a program that has
    // shown no file dialog yet.
    static void forgetLastFileDialogFolder();

private:
    void poll();

    QTimer m_timer;
    QList<Answer> m_answers;
    QList<QPointer<QWidget>> m_handled;
    QStringList m_seenTexts;
    QPointer<QWidget> m_lastAnswered;
    QElapsedTimer m_answeredAt;
    int m_answeredCount = 0;
    int m_unexpectedCount = 0;
};

} // namespace MyQtCustom
