#include "style/ProfileSaveNotice.h"

#include "widgets/MyQMessageBox.h"

#include <QDir>

void ProfileSaveNotice::report(const QString &path)
{
    const QString text = tr("The subtitle style could not be saved to %1.")
                             .arg(MyQMessageBox::escapeOutsideText(QDir::toNativeSeparators(path)));
    MyQMessageBox::information(QString(), text, tr("OK"), QString());
}
