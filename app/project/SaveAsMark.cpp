#include "app/project/SaveAsMark.h"

#include "common/HeldFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kMarkName[] = ".halcrest-save-as";
// What the mark holds, so that a file of someone else's that happens to
// carry its name is never taken for it.
const QByteArray kMarkText = "A Save As of Halcrest is putting this project folder together.\n";

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray markPath(const QString &subFolder)
{
    return QFile::encodeName(subFolder + QLatin1Char('/') + QLatin1String(kMarkName));
}

// Whether `handle` is a file that holds the mark's text.
bool holdsMarkText(int handle)
{
    struct stat info = {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != kMarkText.size())
        return false;
    QByteArray text(kMarkText.size(), '\0');
    return ::pread(handle, text.data(), size_t(text.size()), 0) == text.size() && text == kMarkText;
}

// The mark at `path` open, when it is there; -1 else.
int openMark(const QByteArray &path)
{
    int handle = ::open(path.constData(), O_RDONLY | kOpenFlags);
    if (handle >= 0 && !holdsMarkText(handle)) {
        ::close(handle);
        handle = -1;
    }
    return handle;
}

// The mark at `path` open and locked when nobody holds it: locked and still
// at that name, its Save As is gone. -1 else, and `held` says whether a
// mark is there.
int takeAbandoned(const QByteArray &path, bool *held)
{
    const int handle = openMark(path);
    *held = handle >= 0;
    if (handle < 0)
        return -1;
    if (HeldFolder::lock(handle) == HeldFolder::Lock::Taken &&
        HeldFolder::stillNames(AT_FDCWD, path.constData(), handle))
        return handle;
    ::close(handle);
    return -1;
}

} // namespace

SaveAsMark::~SaveAsMark()
{
    release();
}

bool SaveAsMark::isMarkName(const QString &fileName)
{
    return fileName == QLatin1String(kMarkName);
}

SaveAsMark::State SaveAsMark::stateOf(const QString &subFolder)
{
    bool marked = false;
    const int handle = takeAbandoned(markPath(subFolder), &marked);
    if (handle < 0)
        return marked ? State::Held : State::None;
    ::close(handle);
    return State::Abandoned;
}

bool SaveAsMark::take(const QString &subFolder, QString *reason)
{
    release();
    const QByteArray path = markPath(subFolder);
    // A mark a killed Save As left becomes this one's.
    bool marked = false;
    int handle = takeAbandoned(path, &marked);
    if (handle >= 0) {
        m_handle = handle;
        m_path = QFile::decodeName(path);
        return true;
    }
    if (marked) {
        *reason = systemReason(EBUSY);
        return false;
    }
    handle = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
    if (handle < 0) {
        *reason = systemReason(errno);
        return false;
    }
    // Locked at once: nobody else looks at a mark this young but another
    // Save As into the same place, which then finds it held.
    HeldFolder::lock(handle);
    m_handle = handle;
    m_path = QFile::decodeName(path);
    const QByteArray folder = QFile::encodeName(subFolder);
    const int folderHandle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The mark reaches the disk before any file it answers for.
    int error = 0;
    const ssize_t written = ::write(handle, kMarkText.constData(), size_t(kMarkText.size()));
    if (written != kMarkText.size())
        error = written < 0 ? errno : ENOSPC;
    else if (::fsync(handle) != 0 && errno != EINVAL)
        error = errno;
    else if (folderHandle < 0 || (::fsync(folderHandle) != 0 && errno != EINVAL))
        error = errno;
    if (folderHandle >= 0)
        ::close(folderHandle);
    if (error) {
        remove();
        *reason = systemReason(error);
        return false;
    }
    return true;
}

void SaveAsMark::remove()
{
    if (m_handle < 0)
        return;
    // Removed while still held, and only while the name is still its own.
    const QByteArray path = QFile::encodeName(m_path);
    if (HeldFolder::stillNames(AT_FDCWD, path.constData(), m_handle))
        ::unlink(path.constData());
    release();
}

void SaveAsMark::removeAbandoned(const QString &subFolder)
{
    const QByteArray path = markPath(subFolder);
    bool marked = false;
    const int handle = takeAbandoned(path, &marked);
    if (handle < 0)
        return;
    ::unlink(path.constData());
    ::close(handle);
}

void SaveAsMark::release()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    m_path.clear();
}
