#include "helper/ResultFile.h"

#include "common/WholeFile.h"

namespace {

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("cannot write the output file \"%1\": %2").arg(path, reason);
}

} // namespace

bool ResultFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    // The caller reads the file as soon as the helper ends: it is renamed into
    // place whole but not forced to the disk, which on a busy disk took up to
    // a tenth of a second, as long as a whole translation's own work.
    WholeFile file(path);
    file.setSyncToDisk(false);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    *error = cannotWrite(path, file.errorString());
    return false;
}

bool ResultFile::checkCreatable(const QString &path, QString *error)
{
    WholeFile file(path);
    if (!file.open()) {
        *error = cannotWrite(path, file.errorString());
        return false;
    }
    file.cancel();
    return true;
}
