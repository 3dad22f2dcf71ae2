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

// The mark of `subFolder` open, when it is there; -1 else.
int openMark(const QByteArray &path)
{
    int handle = ::open(path.constData(), O_RDONLY | kOpenFlags);
    if (handle >= 0 && !holdsMarkText(handle)) {
        ::close(handle);
        handle = -1;
    }
    return handle;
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
    const QByteArray path = markPath(subFolder);
    const int handle = openMark(path);
    if (handle < 0)
        return State::None;
    const bool abandoned = HeldFolder::lock(handle) == HeldFolder::Lock::Taken &&
                           HeldFolder::stillNames(AT_FDCWD, path.constData(), handle);
    ::close(handle);
    return abandoned ? State::Abandoned : State::Held;
}

bool SaveAsMark::take(const QString &subFolder, QString *reason)
{
    release();
    const QByteArray path = markPath(subFolder);
    // A mark a killed Save As left becomes this one's.
    int handle = openMark(path);
    if (handle >= 0) {
        if (HeldFolder::lock(handle) == HeldFolder::Lock::Taken &&
            HeldFolder::stillNames(AT_FDCWD, path.constData(), handle)) {
            m_handle = handle;
            m_path = QFile::decodeName(path);
            return true;
        }
        ::close(handle);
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
    const bool written =
        ::write(handle, kMarkText.constData(), size_t(kMarkText.size())) == kMarkText.size() &&
        (::fsync(handle) == 0 || errno == EINVAL) && folderHandle >= 0 &&
        (::fsync(folderHandle) == 0 || errno == EINVAL);
    const int error = written ? 0 : errno ? errno : ENOSPC;
    if (folderHandle >= 0)
        ::close(folderHandle);
    if (!written) {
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
    const int handle = openMark(path);
    if (handle < 0)
        return;
    if (HeldFolder::lock(handle) == HeldFolder::Lock::Taken &&
        HeldFolder::stillNames(AT_FDCWD, path.constData(), handle))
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
