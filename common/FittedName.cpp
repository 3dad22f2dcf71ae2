#include "common/FittedName.h"

#include <QCryptographicHash>
#include <QFile>

#include <unistd.h>

int FittedName::longestName(const QString &folder)
{
    const long longest =
        ::pathconf(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                   _PC_NAME_MAX);
    return int(longest > 0 ? longest : 255);
}

QString FittedName::path(const QString &folder, const QString &stem, const QString &tail)
{
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    const int room = longestName(folder) - QFile::encodeName(tail).size();
    if (QFile::encodeName(stem).size() <= room)
        return prefix + stem + tail;
    const QString mark =
        QLatin1Char('~') +
        QString::fromLatin1(
            QCryptographicHash::hash(stem.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    QString kept = stem;
    while (!kept.isEmpty() && QFile::encodeName(kept).size() + mark.size() > room)
        kept.chop(kept.size() >= 2 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
    return prefix + kept + mark + tail;
}
