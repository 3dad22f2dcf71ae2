#pragma once

#include <QStringList>

#include <functional>

// Faults of the system's file calls, as file systems show them, for the
// process of the test that links this file: its definitions take the place of
// the C library's (for the program's own code and for Qt alike) and hand each
// call on unchanged while no fault is set.
namespace SystemCallFaults {

// While alive, fchmod() answers `error`, as a file system that keeps no
// modes does (a FUSE FAT driver answers ENOSYS).
class ModesRefused
{
public:
    explicit ModesRefused(int error);
    ~ModesRefused();
    ModesRefused(const ModesRefused &) = delete;
    ModesRefused &operator=(const ModesRefused &) = delete;

    // How many calls were refused so far.
    int refusals() const;
};

// While alive, no file without a name can be made (open with O_TMPFILE
// answers EOPNOTSUPP), as on a file system that does not know them.
class NoUnnamedFiles
{
public:
    NoUnnamedFiles();
    ~NoUnnamedFiles();
    NoUnnamedFiles(const NoUnnamedFiles &) = delete;
    NoUnnamedFiles &operator=(const NoUnnamedFiles &) = delete;
};

// While alive, a file without a name cannot be given one (linkat answers
// `error`), as where /proc is hidden or a driver makes no links.
class NamingRefused
{
public:
    explicit NamingRefused(int error);
    ~NamingRefused();
    NamingRefused(const NamingRefused &) = delete;
    NamingRefused &operator=(const NamingRefused &) = delete;

    // How many calls were refused so far.
    int refusals() const;
};

// While alive, notes each call that forces files to the disk, as the call's
// name, a blank and the path of the file it was given ("fsync /a/b.txt";
// files without a name read "/a/#12345 (deleted)").
class SyncsSeen
{
public:
    SyncsSeen();
    ~SyncsSeen();
    SyncsSeen(const SyncsSeen &) = delete;
    SyncsSeen &operator=(const SyncsSeen &) = delete;

    QStringList calls() const;
};

// While alive, flock() answers `error`, as a file system that keeps no locks
// does (ENOLCK, or ENOSYS from a FUSE driver).
class LocksRefused
{
public:
    explicit LocksRefused(int error);
    ~LocksRefused();
    LocksRefused(const LocksRefused &) = delete;
    LocksRefused &operator=(const LocksRefused &) = delete;
};

// While alive, rename() of a folder moves the folder but loses what it held:
// the call succeeds and the folder at its new name is empty, as under a FUSE
// FAT driver, whose folder renames drop the folder's entries.
class FolderRenamesLoseFiles
{
public:
    FolderRenamesLoseFiles();
    ~FolderRenamesLoseFiles();
    FolderRenamesLoseFiles(const FolderRenamesLoseFiles &) = delete;
    FolderRenamesLoseFiles &operator=(const FolderRenamesLoseFiles &) = delete;

    // How many folders lost their files so far.
    int losses() const;
};

// While alive, no thread can be started: pthread_create() answers `error`,
// as it does when the system or a limit on processes allows no more (EAGAIN).
class ThreadsRefused
{
public:
    explicit ThreadsRefused(int error);
    ~ThreadsRefused();
    ThreadsRefused(const ThreadsRefused &) = delete;
    ThreadsRefused &operator=(const ThreadsRefused &) = delete;

    // How many threads were refused so far.
    int refusals() const;
};

// While alive, notes the path of each folder whose entries are read
// (opendir() and fdopendir()), once per reading.
class FolderReadsSeen
{
public:
    FolderReadsSeen();
    ~FolderReadsSeen();
    FolderReadsSeen(const FolderReadsSeen &) = delete;
    FolderReadsSeen &operator=(const FolderReadsSeen &) = delete;

    QStringList folders() const;
};

// While alive, each look at the file or folder `path`, named by the same
// absolute name, answers `error`, as a failing disk does (EIO): stat(),
// lstat(), fstatat() and statx(), and their 64-bit names, which glibc 2.33
// and later export and its headers call directly.
class StatFails
{
public:
    StatFails(const QString &path, int error);
    ~StatFails();
    StatFails(const StatFails &) = delete;
    StatFails &operator=(const StatFails &) = delete;
};

// While alive, statx() does not mark the root of a mount
// (STATX_ATTR_MOUNT_ROOT), as Linux before 5.8 does not.
class MountRootsUnmarked
{
public:
    MountRootsUnmarked();
    ~MountRootsUnmarked();
    MountRootsUnmarked(const MountRootsUnmarked &) = delete;
    MountRootsUnmarked &operator=(const MountRootsUnmarked &) = delete;
};

// While alive, no folder can be made but in `folder` or below it: mkdir()
// of any other path, a relative one too, answers EACCES, as where the user
// may not write, and notes the path.
class FoldersMadeOnlyIn
{
public:
    explicit FoldersMadeOnlyIn(const QString &folder);
    ~FoldersMadeOnlyIn();
    FoldersMadeOnlyIn(const FoldersMadeOnlyIn &) = delete;
    FoldersMadeOnlyIn &operator=(const FoldersMadeOnlyIn &) = delete;

    // The paths refused so far.
    QStringList refused() const;
};

// Runs `action` once, right before the next flock() of the process takes
// place: what another writer does between a file's making and its locking.
void beforeNextLock(const std::function<void()> &action);

// Runs `action` once, right before the process's next mkdir() of `path`:
// what another process does between a look at a place and the making of a
// folder there.
void beforeFolderMade(const QString &path, const std::function<void()> &action);

} // namespace SystemCallFaults
