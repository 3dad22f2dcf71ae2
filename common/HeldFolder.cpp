#include "common/HeldFolder.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name that is taken, or a folder that a sweep took for abandoned before it
// was locked, is tried again under another name this often.
constexpr int kNamingAttempts = 100;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The names in the folder open as `folderHandle`.
QList<QByteArray> entryNames(int folderHandle)
{
    QList<QByteArray> names;
    const int listingHandle = ::dup(folderHandle);
    DIR *listing = listingHandle < 0 ? nullptr : ::fdopendir(listingHandle);
    if (!listing) {
        if (listingHandle >= 0)
            ::close(listingHandle);
        return names;
    }
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

bool isOwnFile(int folderHandle, const QByteArray &name, const HeldFolder::EntryTest &isOwnEntry)
{
    struct stat entry = {};
    return isOwnEntry && isOwnEntry(name) &&
           ::fstatat(folderHandle, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(entry.st_mode);
}

// Removes the files of the folder open as `folderHandle` that `isOwnEntry`
// knows; with `onlyWhenAllOwn`, nothing at all when anything else is there.
void removeOwnFiles(int folderHandle, const HeldFolder::EntryTest &isOwnEntry, bool onlyWhenAllOwn)
{
    const QList<QByteArray> names = entryNames(folderHandle);
    QList<QByteArray> own;
    for (const QByteArray &name : names) {
        if (isOwnFile(folderHandle, name, isOwnEntry))
            own << name;
        else if (onlyWhenAllOwn)
            return;
    }
    for (const QByteArray &name : qAsConst(own))
        ::unlinkat(folderHandle, name.constData(), 0);
}

// `folder` open and locked when nobody holds it, else -1.
int openAbandoned(const QByteArray &folder)
{
    const int handle = ::open(folder.constData(), kFolderFlags);
    if (handle < 0)
        return -1;
    if (HeldFolder::takeAbandoned(AT_FDCWD, folder.constData(), handle))
        return handle;
    ::close(handle);
    return -1;
}

} // namespace

HeldFolder::~HeldFolder()
{
    remove();
}

bool HeldFolder::make(const QString &parent, const QString &pattern, QString *reason)
{
    const int lettersEnd = pattern.lastIndexOf(QLatin1Char('X')) + 1;
    int lettersStart = lettersEnd;
    while (lettersStart > 0 && pattern.at(lettersStart - 1) == QLatin1Char('X'))
        --lettersStart;
    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
        QString name = pattern;
        for (int at = lettersStart; at < lettersEnd; ++at)
            name[at] =
                QLatin1Char(m_letters.at(QRandomGenerator::global()->bounded(m_letters.size())));
        const QString path = parent + QLatin1Char('/') + name;
        const QByteArray systemPath = QFile::encodeName(path);
        if (::mkdir(systemPath.constData(), mode_t(m_mode)) != 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            *reason = systemReason(errno);
            return false;
        }
        // Made before it is locked: a sweep in between removes it, and
        // another is made.
        const int handle = ::open(systemPath.constData(), kFolderFlags);
        if (handle < 0)
            continue;
        // Where the file system keeps no locks, no sweep can take one either.
        if (lock(handle) != Lock::HeldElsewhere &&
            stillNames(AT_FDCWD, systemPath.constData(), handle)) {
            m_handle = handle;
            m_path = path;
            return true;
        }
        ::close(handle);
    }
    *reason = systemReason(EEXIST);
    return false;
}

void HeldFolder::remove()
{
    if (m_handle < 0)
        return;
    // Removed while still held, so that no sweep meets it half gone; and
    // only while its name is still its own.
    const QByteArray path = QFile::encodeName(m_path);
    if (stillNames(AT_FDCWD, path.constData(), m_handle)) {
        removeOwnFiles(m_handle, m_isOwnEntry, false);
        ::rmdir(path.constData());
    }
    release();
}

void HeldFolder::release()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}

bool HeldFolder::isAbandoned(const QString &folder)
{
    const int handle = openAbandoned(QFile::encodeName(folder));
    if (handle < 0)
        return false;
    ::close(handle);
    return true;
}

void HeldFolder::removeAbandoned(const QString &folder, const EntryTest &isOwnEntry)
{
    const QByteArray path = QFile::encodeName(folder);
    const int handle = openAbandoned(path);
    if (handle < 0)
        return;
    removeOwnFiles(handle, isOwnEntry, true);
    ::rmdir(path.constData());
    ::close(handle);
}

HeldFolder::Lock HeldFolder::lock(int handle)
{
    while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::NotKept;
    }
    return Lock::Taken;
}

bool HeldFolder::stillNames(int folderHandle, const char *name, int handle)
{
    struct stat named = {};
    struct stat held = {};
    return ::fstatat(folderHandle, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(handle, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

bool HeldFolder::takeAbandoned(int folderHandle, const char *name, int handle)
{
    return lock(handle) == Lock::Taken && stillNames(folderHandle, name, handle);
}
