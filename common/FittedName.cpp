/*
 * Builds file paths whose last name fits the folder's byte limit: path measures stem and tail in
 * the file-name encoding and, when the stem does not fit, cut trims it to the room left by the
 * tail and a nine-character "~" digest mark.
 */
#include "common/FittedName.h"

#include <QCryptographicHash>
#include <QFile>

#include <unistd.h>

int FittedName::longestName(const QString &folder)
{
    const long longest =
        ::pathconf(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                   _PC_NAME_MAX);
    // A limit the system cannot report counts as 255 bytes.
    return int(longest > 0 ? longest : 255);
}

QString FittedName::cut(QString name, int bytes)
{
    while (!name.isEmpty() && QFile::encodeName(name).size() > bytes)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return name;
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
    // With a 255-byte limit and a 4-byte tail, room is 251 and the stem is cut to at most 242
    // bytes.
    return prefix + cut(stem, room - mark.size()) + mark + tail;
}
