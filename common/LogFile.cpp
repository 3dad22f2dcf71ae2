#include "common/LogFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace MyQtCustom {

namespace {

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

// rename(2) replaces the previous file in one step; the caller holds the lock.
void rotateLocked(const QString &path)
{
    std::rename(QFile::encodeName(path).constData(),
                QFile::encodeName(LogFile::previousPath(path)).constData());
}

} // namespace

bool LogFile::append(const QString &path, const QString &message)
{
    const QByteArray line = message.toUtf8() + "\r\n";
    const QByteArray nativePath = QFile::encodeName(path);

    QMutexLocker locker(&logMutex());
    if (QFileInfo(path).size() >= kSizeLimit)
        rotateLocked(path);
    // Plain POSIX calls: a Qt warning from in here would re-enter the handler.
    const int fd = ::open(nativePath.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char *data = line.constData();
    qint64 left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
    ::close(fd);
    return left == 0;
}

void LogFile::rotate(const QString &path)
{
    QMutexLocker locker(&logMutex());
    rotateLocked(path);
}

} // namespace MyQtCustom
