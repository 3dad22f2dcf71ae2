#include "DiskFaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace DiskFaults {

namespace {

bool g_ownNamespace = false;

bool writeProcFile(const char *path, const QByteArray &text)
{
    const int handle = ::open(path, O_WRONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool written = ::write(handle, text.constData(), size_t(text.size())) == text.size();
    ::close(handle);
    return written;
}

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
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (user == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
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

SmallDisk::SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat before = {};
    if (!g_ownNamespace || ::stat(path.constData(), &before) != 0)
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) +
                               ",mode=" + QByteArray::number(before.st_mode & 07777, 8);
    m_mounted =
        ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    // A file in a folder of its own: lists of the disk's files leave it out.
    m_filler = folder + "/filler/space";
}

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
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

bool SmallDisk::leaveRoom(qint64 room)
{
    if (!m_mounted)
        return false;
    const qint64 take = this->room() - room;
    if (take <= 0)
        return take == 0;
    ::mkdir(QFile::encodeName(m_folder + "/filler").constData(), 0700);
    const int handle = ::open(QFile::encodeName(m_filler).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    struct stat held = {};
    const bool taken =
        ::fstat(handle, &held) == 0 && ::posix_fallocate(handle, held.st_size, take) == 0;
    ::close(handle);
    return taken;
}

bool SmallDisk::freeRoom()
{
    return !QFile::exists(m_filler) || QFile::remove(m_filler);
}

void freezeWritesPast(qint64 bytes)
{
    struct sigaction action = {};
    action.sa_handler = holdForever;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
    const struct rlimit limit = {rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool startUntilHeld(QProcess &child, const QStringList &arguments, QByteArray *said)
{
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
    return said->contains("held");
}

} // namespace DiskFaults
