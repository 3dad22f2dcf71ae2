/*
 * Builds failure messages for profile files and shows them in one box with an OK button. Paths and
 * reasons come from outside, so each passes through escapeOutsideText, and paths are shown with
 * native separators.
 */
#include "style/ProfileSaveNotice.h"

#include "widgets/MyQMessageBox.h"

#include <QDir>

namespace {

QString shownPath(const QString &path)
{
    return MyQMessageBox::escapeOutsideText(QDir::toNativeSeparators(path));
}

} // namespace

void ProfileSaveNotice::show(const QString &text)
{
    MyQMessageBox::information(QString(), text, tr("OK"), QString());
}

void ProfileSaveNotice::report(const QString &failure)
{
    // The whole text is escaped, because the failure already holds the path and the reason.
    show(MyQMessageBox::escapeOutsideText(failureText(failure)));
}

QString ProfileSaveNotice::failureText(const QString &failure)
{
    return tr("The subtitle style could not be saved. %1").arg(failure);
}

void ProfileSaveNotice::reportCopy(const QString &source, const QString &reason)
{
    show(tr("The subtitle style %1 could not be copied: %2")
             .arg(shownPath(source), MyQMessageBox::escapeOutsideText(reason)));
}

void ProfileSaveNotice::reportDelete(const QString &path, const QString &reason)
{
    show(tr("The subtitle style %1 could not be deleted: %2. It stays in the list.")
             .arg(shownPath(path), MyQMessageBox::escapeOutsideText(reason)));
}
