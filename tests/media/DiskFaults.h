#pragma once

#include <QString>
#include <QStringList>

class QProcess;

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

// A small file system (tmpfs) of `bytes` mounted over `folder` for the
// object's life; the folder keeps its owner and modes.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    // The bytes files may still take.
    qint64 room() const;
    // Takes all but `room` bytes with a file of its own (in the folder
    // "filler" of the disk); false when it cannot.
    bool leaveRoom(qint64 room);
    // Gives back what leaveRoom took.
    bool freeRoom();

private:
    QString m_folder;
    QString m_filler;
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
