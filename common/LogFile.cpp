#include "common/LogFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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
    QByteArray line = message.toUtf8() + "\r\n";
    const QByteArray nativePath = QFile::encodeName(path);

    QMutexLocker locker(&logMutex());
    if (QFileInfo(path).size() >= kSizeLimit)
        rotateLocked(path);
    // Plain POSIX calls: a Qt warning from in here would re-enter the handler.
    const int fd =
        ::open(nativePath.constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A line a full disk cut short has no line end: the next one starts on
    // a line of its own rather than joined onto it.
    struct stat info;
    char last = '\n';
    if (::fstat(fd, &info) == 0 && info.st_size > 0 &&
        ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
        line.prepend(last == '\r' ? "\n" : "\r\n");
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
