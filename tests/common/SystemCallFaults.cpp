/*
 * Interposes C library calls for the whole process: the stat family, the sync calls, fchmod, open,
 * linkat, flock, mkdir, rename, pthread_create and the folder openers. Each wrapper checks a
 * global switch and then fails with a set error, records the call, runs a one-shot action or
 * alters the result, and otherwise hands the call to the next definition found through dlsym. The
 * classes in SystemCallFaults turn a switch on, resetting its counter or list, for their lifetime
 * and off in their destructors, while accessors read what was gathered. Switches and counters are
 * atomics; lists, paths and actions sit behind mutexes, as calls may come from any thread.
 */
#include "SystemCallFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

std::atomic<int> g_modeError{0};
std::atomic<int> g_modeRefusals{0};
std::atomic<bool> g_noUnnamedFiles{false};
std::atomic<int> g_namingError{0};
std::atomic<int> g_namingRefusals{0};
std::atomic<int> g_lockError{0};
std::atomic<bool> g_folderRenamesLoseFiles{false};
std::atomic<int> g_folderLosses{0};
std::atomic<bool> g_seeingSyncs{false};
std::mutex g_syncsMutex;
QStringList g_syncs;
std::atomic<int> g_threadError{0};
std::atomic<int> g_threadRefusals{0};
std::atomic<bool> g_seeingFolderReads{false};
std::mutex g_folderReadsMutex;
QStringList g_folderReads;
std::mutex g_lockActionMutex;
std::function<void()> g_lockAction;
thread_local bool t_inLockAction = false;
std::atomic<int> g_statError{0};
std::mutex g_statPathMutex;
QByteArray g_statPath;
std::atomic<bool> g_mountRootsUnmarked{false};
std::atomic<bool> g_foldersKeptIn{false};
std::mutex g_foldersKeptInMutex;
QByteArray g_foldersKeptInFolder;
QStringList g_foldersRefused;
std::mutex g_folderActionMutex;
QByteArray g_folderActionPath;
std::function<void()> g_folderAction;

// Looks up the definition after this one in search order, normally the C library's, cast to the
// given type; each wrapper keeps it in a function-local static, so the lookup runs once, on the
// first call.
template <typename Function> Function *next(const char *name)
{
    return reinterpret_cast<Function *>(::dlsym(RTLD_NEXT, name));
}

void noteSync(const char *call, int handle)
{
    if (!g_seeingSyncs.load())
        return;
    // The handle's path comes from its /proc/self/fd link, giving entries such as "fsync
    // /tmp/x/file".
    const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(handle)).symLinkTarget();
    const std::lock_guard<std::mutex> locked(g_syncsMutex);
    g_syncs << QString::fromLatin1(call) + QLatin1Char(' ') + path;
}

void noteFolderRead(const QString &path)
{
    const std::lock_guard<std::mutex> locked(g_folderReadsMutex);
    // Paths are stored cleaned, so "/a/b/" and "/a/b" are recorded alike.
    g_folderReads << QDir::cleanPath(path);
}

// Whether a look at `path` fails; errno then says why.
bool statFails(const char *path)
{
    // Only an exact byte match with the path stored by StatFails fails; the caller's path is not
    // cleaned, so "/a//b" passes where "/a/b" fails.
    const int error = g_statError.load();
    if (error == 0 || path == nullptr)
        return false;
    {
        const std::lock_guard<std::mutex> locked(g_statPathMutex);
        if (g_statPath != path)
            return false;
    }
    errno = error;
    return true;
}

} // namespace

// The same check sits on each variant of stat, since code may reach any one of them.
extern "C" int stat(const char *path, struct stat *status) __THROW
{
    if (statFails(path))
        return -1;
    static const auto real = next<int(const char *, struct stat *)>("stat");
    return real(path, status);
}

extern "C" int stat64(const char *path, struct stat64 *status) __THROW
{
    if (statFails(path))
        return -1;
    static const auto real = next<int(const char *, struct stat64 *)>("stat64");
    return real(path, status);
}

extern "C" int lstat(const char *path, struct stat *status) __THROW
{
    if (statFails(path))
        return -1;
    static const auto real = next<int(const char *, struct stat *)>("lstat");
    return real(path, status);
}

extern "C" int lstat64(const char *path, struct stat64 *status) __THROW
{
    if (statFails(path))
        return -1;
    static const auto real = next<int(const char *, struct stat64 *)>("lstat64");
    return real(path, status);
}

extern "C" int fstatat(int folder, const char *path, struct stat *status, int flags) __THROW
{
    if (statFails(path))
        return -1;
    static const auto real = next<int(int, const char *, struct stat *, int)>("fstatat");
    return real(folder, path, status, flags);
}

extern "C" int fstatat64(int folder, const char *path, struct stat64 *status, int flags) __THROW
{
    if (statFails(path))
        return -1;
    static const auto real = next<int(int, const char *, struct stat64 *, int)>("fstatat64");
    return real(folder, path, status, flags);
}

extern "C" int statx(int folder, const char *path, int flags, unsigned int mask,
                     struct statx *status) __THROW
{
    if (statFails(path))
        return -1;
    static const auto real =
        next<int(int, const char *, int, unsigned int, struct statx *)>("statx");
    const int result = real(folder, path, flags, mask, status);
    // Dropping the mount-root bit from both the mask and the attributes makes a mount root look
    // like any folder, and also hides that the bit was asked about.
    if (result == 0 && g_mountRootsUnmarked.load()) {
        status->stx_attributes_mask &= ~std::uint64_t(STATX_ATTR_MOUNT_ROOT);
        status->stx_attributes &= ~std::uint64_t(STATX_ATTR_MOUNT_ROOT);
    }
    return result;
}

extern "C" int fsync(int handle)
{
    noteSync("fsync", handle);
    static const auto real = next<int(int)>("fsync");
    return real(handle);
}

extern "C" int fdatasync(int handle)
{
    noteSync("fdatasync", handle);
    static const auto real = next<int(int)>("fdatasync");
    return real(handle);
}

extern "C" int syncfs(int handle) __THROW
{
    noteSync("syncfs", handle);
    static const auto real = next<int(int)>("syncfs");
    return real(handle);
}

extern "C" int fchmod(int handle, mode_t mode) __THROW
{
    // Every fchmod fails and is counted while an error is set, whatever the handle.
    if (const int error = g_modeError.load()) {
        ++g_modeRefusals;
        errno = error;
        return -1;
    }
    static const auto real = next<int(int, mode_t)>("fchmod");
    return real(handle, mode);
}

extern "C" int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    // The mode exists in the arguments only when O_CREAT or O_TMPFILE is given; O_TMPFILE spans
    // several bits, hence the comparison of the whole mask. Otherwise 0 is passed on.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    // An unnamed-file open is refused as a file system without them answers.
    if (g_noUnnamedFiles.load() && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto real = next<int(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to,
                      int flags) __THROW
{
    // Every linkat is refused and counted while an error is set, whatever its flags.
    if (const int error = g_namingError.load()) {
        ++g_namingRefusals;
        errno = error;
        return -1;
    }
    static const auto real = next<int(int, const char *, int, const char *, int)>("linkat");
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int flock(int handle, int operation) __THROW
{
    // The pending action is swapped out, so it runs once, on the first flock by any thread. While
    // it runs, flock calls it makes on this thread neither take nor run a newly set action, which
    // waits for a later lock.
    std::function<void()> action;
    if (!t_inLockAction) {
        std::lock_guard<std::mutex> locked(g_lockActionMutex);
        action.swap(g_lockAction);
    }
    if (action) {
        t_inLockAction = true;
        action();
        t_inLockAction = false;
    }
    // The action has already run even when the lock is then refused.
    if (const int error = g_lockError.load()) {
        errno = error;
        return -1;
    }
    static const auto real = next<int(int, int)>("flock");
    return real(handle, operation);
}

extern "C" int mkdir(const char *path, mode_t mode) __THROW
{
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> locked(g_folderActionMutex);
        // The action runs only for a mkdir of exactly the stored path, and is cleared when taken.
        if (g_folderAction && g_folderActionPath == path) {
            action.swap(g_folderAction);
            g_folderActionPath.clear();
        }
    }
    if (action)
        action();
    if (g_foldersKeptIn.load()) {
        const std::lock_guard<std::mutex> locked(g_foldersKeptInMutex);
        const QByteArray name(path);
        // Only paths strictly under the kept folder pass: with "/t/a" kept, "/t/a/b" is made,
        // while "/t/a", "/t/ab" and relative paths are refused and recorded.
        if (!name.startsWith(g_foldersKeptInFolder + '/')) {
            g_foldersRefused << QFile::decodeName(name);
            errno = EACCES;
            return -1;
        }
    }
    static const auto real = next<int(const char *, mode_t)>("mkdir");
    return real(path, mode);
}

extern "C" int rename(const char *source, const char *target) __THROW
{
    static const auto real = next<int(const char *, const char *)>("rename");
    struct stat status = {};
    // The source is looked at before the rename, as afterwards it no longer exists under that
    // name.
    const bool folder = g_folderRenamesLoseFiles.load() && ::lstat(source, &status) == 0 &&
                        S_ISDIR(status.st_mode);
    const int result = real(source, target);
    // After a successful folder rename its entries are deleted, links removed rather than
    // followed; a loss is counted only when there was something to delete.
    if (result == 0 && folder) {
        // The entries go; the folder stays, empty, at its new name.
        QDir moved(QFile::decodeName(target));
        const QStringList entries =
            moved.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            const QString path = moved.filePath(entry);
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        if (!entries.isEmpty())
            ++g_folderLosses;
    }
    return result;
}

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*start)(void *), void *argument) __THROWNL
{
    // The error number is returned rather than put in errno, as pthread functions report.
    if (const int error = g_threadError.load()) {
        ++g_threadRefusals;
        return error;
    }
    static const auto real =
        next<int(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>("pthread_create");
    return real(thread, attributes, start, argument);
}

extern "C" DIR *opendir(const char *path)
{
    if (g_seeingFolderReads.load())
        noteFolderRead(QFile::decodeName(path));
    static const auto real = next<DIR *(const char *)>("opendir");
    return real(path);
}

extern "C" DIR *fdopendir(int handle)
{
    // The folder's path comes from the handle's /proc/self/fd link.
    if (g_seeingFolderReads.load())
        noteFolderRead(QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(handle)).symLinkTarget());
    static const auto real = next<DIR *(int)>("fdopendir");
    return real(handle);
}

namespace SystemCallFaults {

ModesRefused::ModesRefused(int error)
{
    // The count is reset before the error is set, so refusals() counts only calls made during this
    // object's life.
    g_modeRefusals = 0;
    g_modeError = error;
}

ModesRefused::~ModesRefused()
{
    g_modeError = 0;
}

int ModesRefused::refusals() const
{
    return g_modeRefusals.load();
}

NamingRefused::NamingRefused(int error)
{
    g_namingRefusals = 0;
    g_namingError = error;
}

NamingRefused::~NamingRefused()
{
    g_namingError = 0;
}

int NamingRefused::refusals() const
{
    return g_namingRefusals.load();
}

NoUnnamedFiles::NoUnnamedFiles()
{
    g_noUnnamedFiles = true;
}

NoUnnamedFiles::~NoUnnamedFiles()
{
    g_noUnnamedFiles = false;
}

SyncsSeen::SyncsSeen()
{
    // The list is cleared before recording starts, so calls() holds only this object's calls.
    const std::lock_guard<std::mutex> locked(g_syncsMutex);
    g_syncs.clear();
    g_seeingSyncs = true;
}

SyncsSeen::~SyncsSeen()
{
    g_seeingSyncs = false;
}

QStringList SyncsSeen::calls() const
{
    const std::lock_guard<std::mutex> locked(g_syncsMutex);
    return g_syncs;
}

LocksRefused::LocksRefused(int error)
{
    // No counter is kept; every flock fails with the error until the destructor.
    g_lockError = error;
}

LocksRefused::~LocksRefused()
{
    g_lockError = 0;
}

FolderRenamesLoseFiles::FolderRenamesLoseFiles()
{
    g_folderLosses = 0;
    g_folderRenamesLoseFiles = true;
}

FolderRenamesLoseFiles::~FolderRenamesLoseFiles()
{
    g_folderRenamesLoseFiles = false;
}

int FolderRenamesLoseFiles::losses() const
{
    return g_folderLosses.load();
}

ThreadsRefused::ThreadsRefused(int error)
{
    g_threadRefusals = 0;
    g_threadError = error;
}

ThreadsRefused::~ThreadsRefused()
{
    g_threadError = 0;
}

int ThreadsRefused::refusals() const
{
    return g_threadRefusals.load();
}

FolderReadsSeen::FolderReadsSeen()
{
    const std::lock_guard<std::mutex> locked(g_folderReadsMutex);
    g_folderReads.clear();
    g_seeingFolderReads = true;
}

FolderReadsSeen::~FolderReadsSeen()
{
    g_seeingFolderReads = false;
}

QStringList FolderReadsSeen::folders() const
{
    const std::lock_guard<std::mutex> locked(g_folderReadsMutex);
    return g_folderReads;
}

StatFails::StatFails(const QString &path, int error)
{
    {
        const std::lock_guard<std::mutex> locked(g_statPathMutex);
        // The path is stored before the error is set, so a look that sees the error compares
        // against this path.
        g_statPath = QFile::encodeName(QDir::cleanPath(path));
    }
    g_statError = error;
}

StatFails::~StatFails()
{
    g_statError = 0;
}

MountRootsUnmarked::MountRootsUnmarked()
{
    g_mountRootsUnmarked = true;
}

MountRootsUnmarked::~MountRootsUnmarked()
{
    g_mountRootsUnmarked = false;
}

FoldersMadeOnlyIn::FoldersMadeOnlyIn(const QString &folder)
{
    const std::lock_guard<std::mutex> locked(g_foldersKeptInMutex);
    // The kept folder is cleaned, so a trailing slash given here does not yield a double slash in
    // the prefix test.
    g_foldersKeptInFolder = QFile::encodeName(QDir::cleanPath(folder));
    g_foldersRefused.clear();
    g_foldersKeptIn = true;
}

FoldersMadeOnlyIn::~FoldersMadeOnlyIn()
{
    g_foldersKeptIn = false;
}

QStringList FoldersMadeOnlyIn::refused() const
{
    const std::lock_guard<std::mutex> locked(g_foldersKeptInMutex);
    return g_foldersRefused;
}

void beforeNextLock(const std::function<void()> &action)
{
    // Replaces any action still pending; it runs before the next flock by any thread.
    std::lock_guard<std::mutex> locked(g_lockActionMutex);
    g_lockAction = action;
}

void beforeFolderMade(const QString &path, const std::function<void()> &action)
{
    std::lock_guard<std::mutex> locked(g_folderActionMutex);
    // One action is pending at a time: a second call replaces both the path and the action.
    g_folderActionPath = QFile::encodeName(path);
    g_folderAction = action;
}

} // namespace SystemCallFaults
