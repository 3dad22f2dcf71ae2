#pragma once

#include <QString>
#include <QStringList>

class QProcess;
struct stat;

// Full disks and writes caught part way, as a user's program meets them: a
// small file system of the test's own, and a writer frozen in the middle of
// a write until it is killed.
namespace DiskFaults {

// Moves the process into a mount namespace of its own (and, for a user
// other than root, a user namespace that lets it mount), so that the small
// disks it mounts are seen by it and its children only and go with it.
// Runs first thing in main, while the process has one thread; false when
// the system does not allow it.
bool enterOwnMountNamespace();
bool inOwnMountNamespace();

// A small file system of `bytes` mounted over `folder` for the object's
// life; the folder keeps its owner and modes. A tmpfs, or an ext4 disk as a
// home folder's is: made by mkfs.ext4 in an image file of the system's
// temporary folder and mounted through a loop device, holding `files` files
// and folders at most (0: as many as mkfs.ext4 gives it).
class SmallDisk
{
public:
    enum class Kind { Tmpfs, Ext4 };

    SmallDisk(const QString &folder, qint64 bytes, Kind kind = Kind::Tmpfs, int files = 0);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why it is not mounted.
    QString failure() const { return m_failure; }
    // The bytes files may still take.
    qint64 room() const;
    // The files and folders that may still be made.
    qint64 filesLeft() const;
    // Takes all but `room` bytes with a file of its own (in the folder
    // "filler" of the disk); false when it cannot.
    bool leaveRoom(qint64 room);
    // Takes all but `files` of the files the disk holds with empty files
    // of its own, in the same folder; false when it cannot.
    bool leaveFiles(qint64 files);
    // Gives back what leaveRoom and leaveFiles took.
    bool freeRoom();

private:
    bool mountImage(const QByteArray &path, const struct stat &before, qint64 bytes, int files);

    QString m_folder;
    QString m_filler;
    QString m_failure;
    bool m_mounted = false;
};

// `folder` bound over `onto` for the object's life, as a bind mount binds
// it: its files show at both places, and `onto` is a mount point. The two
// may lie on one file system.
class BoundFolder
{
public:
    BoundFolder(const QString &folder, const QString &onto);
    ~BoundFolder();
    BoundFolder(const BoundFolder &) = delete;
    BoundFolder &operator=(const BoundFolder &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why it is not mounted.
    QString failure() const { return m_failure; }

private:
    QString m_onto;
    QString m_failure;
    bool m_mounted = false;
};

// For a child process: a write that would make a file larger than `bytes`
// stops the writing thread for good, after it says "held" on its standard
// output, until the process is killed. The file stays as that write found
// it: part written and still open.
void freezeWritesPast(qint64 bytes);

// Starts the test program again with `arguments` as `child` (a mode of it
// that freezes a writer, as above) and waits until it says "held"; false
// (with what it said in `said`) when it ended first.
bool startUntilHeld(QProcess &child, const QStringList &arguments, QByteArray *said);

} // namespace DiskFaults
