/*
 * Drives modal windows in tests from a 20 ms timer. On each tick it takes the active modal widget,
 * and the first time a window is seen it records the window's visible label texts and hands it to
 * the oldest queued answer, or rejects it when none is queued. Windows already handled are only
 * watched, so that the last answered one can be rejected if it stays open over ten seconds. The
 * static factories build answers that click, press Escape, reject or fill in file dialogs, falling
 * back to reject() when their target is missing.
 */
#include "widgets/ModalResponder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

namespace MyQtCustom {

namespace {
constexpr qint64 kStuckMs = 10000;
}

ModalResponder::ModalResponder(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalResponder::poll);
    m_timer.start();
}

ModalResponder::~ModalResponder() = default;

void ModalResponder::answerNext(const Answer &answer)
{
    m_answers.append(answer);
}

void ModalResponder::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // m_handled only grows; the QPointer of a deleted window turns null and never matches again.
    for (const QPointer<QWidget> &handled : qAsConst(m_handled)) {
        if (handled != modal)
            continue;
        // An answer that left its window open (a failed check inside it) must
        // not hang the test: the window is rejected after a while.
        if (modal == m_lastAnswered && m_answeredAt.elapsed() > kStuckMs) {
            qWarning("ModalResponder: the answered window stayed open; rejecting it");
            // Clearing m_lastAnswered means a stuck window is rejected once, not on every tick.
            m_lastAnswered = nullptr;
            reject()(modal);
        }
        return;
    }
    m_handled.append(modal);
    m_lastAnswered = modal;
    m_answeredAt.start();

    QStringList texts;
    const QList<QLabel *> labels = modal->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->isVisible() && !label->text().isEmpty())
            texts.append(label->text());
    }
    // One entry per new window, its labels joined with newlines; windows rejected for want of an
    // answer are recorded too.
    m_seenTexts.append(texts.join('\n'));

    if (m_answers.isEmpty()) {
        ++m_unexpectedCount;
        reject()(modal);
        return;
    }
    const Answer answer = m_answers.takeFirst();
    ++m_answeredCount;
    // Re-arming gives the poll a new timer, which Qt may fire again inside
    // this one: an answer can open a modal window of its own.
    m_timer.start();
    // Typing focus is taken off the window's fields first, so that an answer
    // that selects programmatically (QFileDialog::selectFile) is not ignored
    // as if the user were typing.
    if (QWidget *focus = modal->focusWidget())
        focus->clearFocus();
    answer(modal);
}

void ModalResponder::forgetLastFileDialogFolder()
{
    QTemporaryDir gone;
    const QString folder = gone.filePath("parent/folder");
    QDir().mkpath(folder);
    // The dialog is built while the folder exists and is destroyed before the QTemporaryDir
    // removes the folder and its parent, since locals are destroyed in reverse order.
    const QFileDialog dialog(nullptr, QString(), folder);
}

void ModalResponder::click(QWidget *widget)
{
    if (!widget)
        return;
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
        return;
    }
    const QPoint centre = widget->rect().center();
    const QPoint global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The release carries NoButton as the held buttons, since none is down after it.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

ModalResponder::Answer ModalResponder::clickButtonWithText(const QString &text)
{
    return [text](QWidget *modal) {
        // Only widgets that report clicks count: a title may carry the same text.
        const QList<QWidget *> children = modal->findChildren<QWidget *>();
        for (QWidget *child : children) {
            if (!child->isVisible())
                continue;
            QString childText;
            if (auto *button = qobject_cast<QAbstractButton *>(child))
                childText = button->text();
            else if (auto *label = qobject_cast<QLabel *>(child))
                childText = label->metaObject()->indexOfSignal("clicked()") >= 0 ? label->text()
                                                                                 : QString();
            // An empty `text` never matches anything; the first match in findChildren order wins.
            if (!childText.isEmpty() && childText == text) {
                click(child);
                return;
            }
        }
        qWarning("ModalResponder: no button \"%s\"; rejecting the window", qPrintable(text));
        reject()(modal);
    };
}

ModalResponder::Answer ModalResponder::clickChildNamed(const QString &objectName)
{
    return [objectName](QWidget *modal) {
        // findChild searches all descendants and does not check visibility, so a hidden child can
        // be clicked.
        QWidget *child = modal->findChild<QWidget *>(objectName);
        if (child) {
            click(child);
            return;
        }
        qWarning("ModalResponder: no child \"%s\"; rejecting the window", qPrintable(objectName));
        reject()(modal);
    };
}

ModalResponder::Answer ModalResponder::pressEscape()
{
    return [](QWidget *modal) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &release);
    };
}

ModalResponder::Answer ModalResponder::reject()
{
    return [](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    };
}

ModalResponder::Answer ModalResponder::noteFileDialog(QString *folder, QString *proposal)
{
    return [folder, proposal](QWidget *modal) {
        // The caller's strings must outlive the answer and are left untouched for other windows;
        // value(0) gives an empty proposal when no file is selected.
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            *folder = dialog->directory().absolutePath();
            *proposal = dialog->selectedFiles().value(0);
        }
        reject()(modal);
    };
}

ModalResponder::Answer ModalResponder::typeFileName(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        auto *name = dialog ? dialog->findChild<QLineEdit *>("fileNameEdit") : nullptr;
        // Anything else is turned down: the caller then misses its file.
        if (!name) {
            reject()(modal);
            return;
        }
        name->setText(path);
        // Accept is queued so that it runs in the dialog's loop after this answer and the poll
        // have returned.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

} // namespace MyQtCustom
