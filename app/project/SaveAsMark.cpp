#include "app/project/SaveAsMark.h"

#include "common/HeldFolder.h"
#include "common/WholeFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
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
    if (HeldFolder::takeAbandoned(AT_FDCWD, path.constData(), handle))
        return handle;
    ::close(handle);
    return -1;
}

// Writes the mark's text into `handle` and forces it to the disk; the
// system's error, else 0.
int writeMarkText(int handle)
{
    const ssize_t written = ::write(handle, kMarkText.constData(), size_t(kMarkText.size()));
    if (written != kMarkText.size())
        return written < 0 ? errno : ENOSPC;
    if (::fsync(handle) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

// Gives the file open as `handle` (unnamed, or named `temporary`) the mark's
// name `path`, never in place of anything there; the system's error, else 0.
int nameMark(int handle, const QByteArray &temporary, const QByteArray &path)
{
    if (temporary.isEmpty()) {
        const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(handle);
        if (::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD, path.constData(),
                     AT_SYMLINK_FOLLOW) == 0)
            return 0;
        return errno;
    }
    if (::link(temporary.constData(), path.constData()) == 0) {
        ::unlink(temporary.constData());
        return 0;
    }
    if (errno == EEXIST)
        return errno;
    // A file system without links renames it, still without replacing.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat existing = {};
    if (::lstat(path.constData(), &existing) == 0)
        return EEXIST;
    return ::rename(temporary.constData(), path.constData()) == 0 ? 0 : errno;
}

// A new mark at `path` in `subFolder`, locked, its text written and on the
// disk before it takes its name: a Save As cut short leaves no mark, or a
// whole one. It is written as a file without a name, or, where the file
// system keeps none or will not name one, as a temporary file of the
// program's, which the next write there clears when it is left. The handle,
// or -1 with the system's reason.
int makeWholeMark(const QString &subFolder, const QByteArray &path, QString *reason)
{
    const QByteArray folder = QFile::encodeName(subFolder);
    for (const bool unnamed : {true, false}) {
        QByteArray temporary;
        int handle = -1;
        if (unnamed) {
            handle = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
            if (handle < 0)
                continue;
            // Nothing else can reach it before it has a name.
            HeldFolder::lock(handle);
        } else {
            QString named;
            handle = WholeFile::makeHeldTemporary(QFile::decodeName(path), &named, reason);
            if (handle < 0)
                return -1;
            temporary = QFile::encodeName(named);
        }
        int error = writeMarkText(handle);
        const bool written = error == 0;
        if (written)
            error = nameMark(handle, temporary, path);
        if (!error)
            return handle;
        if (!temporary.isEmpty() && HeldFolder::stillNames(AT_FDCWD, temporary.constData(), handle))
            ::unlink(temporary.constData());
        ::close(handle);
        // Only a file without a name that the system would not name is
        // written again, under a name; a mark named meanwhile is another
        // Save As's.
        if (!unnamed || !written || error == EEXIST) {
            *reason = systemReason(error == EEXIST ? EBUSY : error);
            return -1;
        }
    }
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
        m_tookOver = true;
        return true;
    }
    // A mark another Save As holds, or anything else of that name, is not
    // this one's to take.
    struct stat existing = {};
    if (marked || ::lstat(path.constData(), &existing) == 0) {
        *reason = systemReason(marked ? EBUSY : EEXIST);
        return false;
    }
    handle = makeWholeMark(subFolder, path, reason);
    if (handle < 0)
        return false;
    m_handle = handle;
    m_path = QFile::decodeName(path);
    // The mark's name reaches the disk before any file it answers for.
    const QByteArray folder = QFile::encodeName(subFolder);
    const int folderHandle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = folderHandle < 0 ? errno : 0;
    if (folderHandle >= 0 && ::fsync(folderHandle) != 0 && errno != EINVAL)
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
    m_tookOver = false;
}
