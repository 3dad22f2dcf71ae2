#include "helper/ResultFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The permissions a new file gets: what QFile gives it (0666 less the umask).
// The umask is read from /proc, so that no other thread sees it changed.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    mode_t mask = 022;
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            bool ok = false;
            const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
            if (line.startsWith("Umask:") && ok)
                mask = static_cast<mode_t>(value);
        }
    }
    return 0666 & ~mask;
}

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
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = cannotWrite(path, file.errorString());
        return false;
    }
    // A file replaced keeps its permissions, a new one gets the usual ones.
    struct stat existing = {};
    const QByteArray target = QFile::encodeName(path);
    const mode_t mode =
        ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 07777 : newFileMode();
    const QByteArray written = QFile::encodeName(file.fileName());
    if (::fchmod(file.handle(), mode) != 0 ||
        ::rename(written.constData(), target.constData()) != 0) {
        *error = cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

bool ResultFile::checkCreatable(const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = cannotWrite(path, file.errorString());
        return false;
    }
    file.cancelWriting();
    return true;
}
