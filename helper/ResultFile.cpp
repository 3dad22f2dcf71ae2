#include "helper/ResultFile.h"

#include <QSaveFile>

bool ResultFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error =
            QStringLiteral("cannot write the output file \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool ResultFile::checkCreatable(const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error =
            QStringLiteral("cannot write the output file \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    file.cancelWriting();
    return true;
}
