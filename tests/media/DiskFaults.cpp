/*
 * Linux helpers that give tests full disks and writers stopped part way. enterOwnMountNamespace
 * must run first; it sets the flag that the SmallDisk and BoundFolder constructors check before
 * they mount anything. SmallDisk mounts a tmpfs or a loop-backed ext4 image over a folder.
 * leaveRoom and leaveFiles fill it through its filler folder, freeRoom empties that folder, and
 * the destructor detaches the mount. freezeWritesPast and startUntilHeld work across two
 * processes: the child sets a file size limit whose signal handler prints "held" and pauses, while
 * the parent starts the child and reads its output until that word appears.
 */
#include "DiskFaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace DiskFaults {

namespace {

// Set only by enterOwnMountNamespace; while it is false, the constructors below refuse to mount.
bool g_ownNamespace = false;

// Writes the text with a single write call; false when the file cannot be opened or the write
// comes up short.
bool writeProcFile(const char *path, const QByteArray &text)
{
    const int handle = ::open(path, O_WRONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool written = ::write(handle, text.constData(), size_t(text.size())) == text.size();
    ::close(handle);
    return written;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Binds the open image `image` to a free loop device, which is dropped once
// the last user (the mount, or `*handle` before it) lets it go; its path,
// with `*handle` open on it, or "" and `*failure`.
QByteArray attachLoopDevice(int image, int *handle, QString *failure)
{
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        *failure = "/dev/loop-control: " + systemReason(errno);
        return QByteArray();
    }
    QByteArray device;
    // Another process may take the free device first: the next one is asked.
    for (int tries = 0; tries < 16 && device.isEmpty(); ++tries) {
        // Asks the loop control device for the number of a free loop device.
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            *failure = "no free loop device: " + systemReason(errno);
            break;
        }
        const QByteArray path = "/dev/loop" + QByteArray::number(number);
        *handle = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (*handle < 0) {
            *failure = path + ": " + systemReason(errno);
            break;
        }
        loop_config config = {};
        config.fd = uint32_t(image);
        // LOOP_CONFIGURE binds the image and sets the auto-clear flag in one call.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(*handle, LOOP_CONFIGURE, &config) == 0) {
            device = path;
            break;
        }
        // EBUSY means the device was taken between the query and the bind, so another is tried, up
        // to 16 times; any other error ends the search with a failure text.
        const int error = errno;
        ::close(*handle);
        *handle = -1;
        if (error != EBUSY) {
            *failure = path + " takes no image: " + systemReason(error);
            break;
        }
    }
    ::close(control);
    return device;
}

// Installed as the SIGXFSZ handler. It calls only write and pause and never returns, so the write
// that raised the signal never completes. The size is one less than sizeof so the terminating NUL
// is not written.
void holdForever(int)
{
    static const char kHeld[] = "held\n";
    const ssize_t said = ::write(STDOUT_FILENO, kHeld, sizeof kHeld - 1);
    (void)said;
    for (;;)
        ::pause();
}

} // namespace

bool enterOwnMountNamespace()
{
    // The ids are read before unshare, because once a new user namespace exists they cannot be
    // read back as the outside ids until the maps are written.
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (user == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
        // An unprivileged process must deny setgroups before it may write gid_map; each map makes
        // the caller's own id root inside, which is what lets it mount.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(user) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(group) + " 1"))
            return false;
    }
    // What is mounted here stays here.
    g_ownNamespace = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return g_ownNamespace;
}

bool inOwnMountNamespace()
{
    return g_ownNamespace;
}

SmallDisk::SmallDisk(const QString &folder, qint64 bytes, Kind kind, int files) : m_folder(folder)
{
    // A file in a folder of its own: lists of the disk's files leave it out.
    m_filler = folder + "/filler/space";
    const QByteArray path = QFile::encodeName(folder);
    // The folder's mode and owner are read before the mount hides the folder.
    struct stat before = {};
    if (!g_ownNamespace) {
        m_failure = "no mount namespace of the test's own";
        return;
    }
    if (::stat(path.constData(), &before) != 0) {
        m_failure = folder + ": " + systemReason(errno);
        return;
    }
    if (kind == Kind::Ext4) {
        m_mounted = mountImage(path, before, bytes, files);
        return;
    }
    // Example: bytes 1048576 over a folder with mode 0700 gives "size=1048576,mode=700", with the
    // mode written in octal.
    const QByteArray options = "size=" + QByteArray::number(bytes) +
                               ",mode=" + QByteArray::number(before.st_mode & 07777, 8);
    m_mounted =
        ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    if (!m_mounted)
        m_failure = "tmpfs cannot be mounted: " + systemReason(errno);
}

// Finds mkfs.ext4, grows a temporary image file to `bytes`, formats it, binds it to a loop device
// and mounts that device over the folder. Each failure sets m_failure and returns false.
bool SmallDisk::mountImage(const QByteArray &path, const struct stat &before, qint64 bytes,
                           int files)
{
    const QString mkfs = QStandardPaths::findExecutable(
        "mkfs.ext4", {"/usr/sbin", "/sbin", "/usr/local/sbin", "/usr/bin", "/bin"});
    if (mkfs.isEmpty()) {
        m_failure = "mkfs.ext4 is not installed";
        return false;
    }
    QTemporaryFile image(QDir::tempPath() + "/disk-XXXXXX.ext4");
    if (!image.open() || !image.resize(bytes)) {
        m_failure = "no image file: " + image.errorString();
        return false;
    }
    // No blocks kept for root (the tests may run as root), and the top folder
    // the user's, as a home folder is.
    QStringList arguments{"-q", "-F",
                          "-m", "0",
                          "-E", QString("root_owner=%1:%2").arg(before.st_uid).arg(before.st_gid)};
    // With files above 0, the inode count is fixed; otherwise mkfs.ext4 chooses it.
    if (files > 0)
        arguments << "-N" << QString::number(files);
    QProcess format;
    format.setProcessChannelMode(QProcess::MergedChannels);
    format.start(mkfs, arguments << image.fileName());
    // Waits without a time limit; the merged output becomes the failure text.
    if (!format.waitForFinished(-1) || format.exitStatus() != QProcess::NormalExit ||
        format.exitCode() != 0) {
        m_failure = "mkfs.ext4 failed: " + QString::fromLocal8Bit(format.readAll());
        return false;
    }
    int handle = -1;
    // attachLoopDevice writes its failure text straight into m_failure.
    const QByteArray device = attachLoopDevice(image.handle(), &handle, &m_failure);
    if (device.isEmpty())
        return false;
    const bool mounted =
        ::mount(device.constData(), path.constData(), "ext4", MS_NOSUID | MS_NODEV, nullptr) == 0;
    if (!mounted)
        m_failure = "the ext4 image cannot be mounted: " + systemReason(errno);
    // The mount holds the device from here on, and the device the image,
    // whose name goes with the temporary file.
    ::close(handle);
    // root_owner sets the owner of the top folder, and this sets its mode to the folder's mode
    // from before the mount.
    if (mounted)
        ::chmod(path.constData(), before.st_mode & 07777);
    return mounted;
}

// MNT_DETACH unmounts lazily, so files still open on the disk do not block the unmount.
SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

qint64 SmallDisk::room() const
{
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(m_folder).constData(), &disk) != 0)
        return -1;
    // Counts blocks free to unprivileged users times the fragment size; for example, 100 blocks of
    // 4096 bytes give 409600.
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

qint64 SmallDisk::filesLeft() const
{
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(m_folder).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_favail);
}

// Example: with 1000000 bytes of room and a target of 4096, 995904 bytes are allocated at the end
// of the filler. The room is then measured again, because ext4 spends extra blocks on extents. A
// failed allocation halves the amount until it is 512 or less. When there is already less room
// than the target, the call returns false without filling anything.
bool SmallDisk::leaveRoom(qint64 room)
{
    if (!m_mounted)
        return false;
    qint64 take = this->room() - room;
    if (take <= 0)
        return take == 0;
    ::mkdir(QFile::encodeName(m_folder + "/filler").constData(), 0700);
    // The filler is opened for appending and its current size read, so later calls grow the same
    // file.
    const int handle = ::open(QFile::encodeName(m_filler).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    struct stat held = {};
    if (::fstat(handle, &held) != 0) {
        ::close(handle);
        return false;
    }
    // An ext4 disk spends blocks of its own on the file's extents: the last
    // bytes are taken in smaller steps.
    qint64 end = held.st_size;
    while (take > 0) {
        if (::posix_fallocate(handle, end, take) == 0) {
            end += take;
            take = this->room() - room;
        } else if (take > 512) {
            take /= 2;
        } else {
            break;
        }
    }
    ::close(handle);
    return this->room() <= room;
}

bool SmallDisk::leaveFiles(qint64 files)
{
    if (!m_mounted)
        return false;
    const QByteArray folder = QFile::encodeName(m_folder + "/filler/");
    ::mkdir(folder.constData(), 0700);
    // Each empty file takes one inode. The loop ends when the count reaches the target, or when
    // statvfs fails and the count reads as -1; the result is true only on an exact match.
    for (qint64 number = 0; filesLeft() > files; ++number) {
        const QByteArray name = folder + "file" + QByteArray::number(number);
        const int handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (handle < 0)
            return false;
        ::close(handle);
    }
    return filesLeft() == files;
}

// Removes every plain file in the filler folder, including the space file, but keeps the folder
// itself; false if any removal fails.
bool SmallDisk::freeRoom()
{
    QDir filler(m_folder + "/filler");
    bool freed = true;
    for (const QString &name : filler.entryList(QDir::Files | QDir::System | QDir::Hidden))
        freed = filler.remove(name) && freed;
    return freed;
}

BoundFolder::BoundFolder(const QString &folder, const QString &onto) : m_onto(onto)
{
    // Like SmallDisk, binds only inside the test's own namespace, so the bind is seen by this
    // process and its children only.
    if (!g_ownNamespace) {
        m_failure = "no mount namespace of the test's own";
        return;
    }
    m_mounted = ::mount(QFile::encodeName(folder).constData(), QFile::encodeName(onto).constData(),
                        nullptr, MS_BIND, nullptr) == 0;
    if (!m_mounted)
        m_failure = folder + " cannot be bound over " + onto + ": " + systemReason(errno);
}

BoundFolder::~BoundFolder()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_onto).constData(), MNT_DETACH);
}

void freezeWritesPast(qint64 bytes)
{
    struct sigaction action = {};
    action.sa_handler = holdForever;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
    // The limit is both soft and hard, so the child cannot raise it again; a write past it raises
    // SIGXFSZ, which holdForever catches.
    const struct rlimit limit = {rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool startUntilHeld(QProcess &child, const QStringList &arguments, QByteArray *said)
{
    // Runs this same test executable. Its standard error is passed through to the test's own, and
    // its standard output is read here.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(arguments);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForStarted())
        return false;
    // Each wait ends with new output or with the child's end.
    while (!said->contains("held") && child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        *said += child.readAllStandardOutput();
    }
    // True only when "held" arrived before the child ended.
    return said->contains("held");
}

} // namespace DiskFaults
