/*
 * Replaces read() for the whole process so that reads of one chosen file, known by device and
 * inode, succeed up to a byte offset and then fail with a set errno. The constructor stores the
 * file, the limit and the error in shared atomics, resets the failure count and turns the check on
 * last; the destructor turns it off. All instances share these globals, so the last constructed
 * chooses the file and any destructor ends the check.
 */
#include "FailingReads.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file is known by its device and node, whatever name it is opened by.
std::atomic<bool> g_active{false};
std::atomic<dev_t> g_device{0};
std::atomic<ino_t> g_node{0};
std::atomic<qint64> g_good{0};
std::atomic<int> g_error{0};
std::atomic<int> g_failures{0};

} // namespace

extern "C" ssize_t read(int handle, void *buffer, size_t count)
{
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, void *, size_t)>(::dlsym(RTLD_NEXT, "read"));
    struct stat status = {};
    if (g_active.load() && ::fstat(handle, &status) == 0 && status.st_dev == g_device.load() &&
        status.st_ino == g_node.load()) {
        const off_t at = ::lseek(handle, 0, SEEK_CUR);
        // The handle's current offset decides: with good = 1000, a read at offset 600 asking 4096
        // bytes is clipped to 400, and the next read, at 1000, fails and is counted.
        if (at >= g_good.load()) {
            ++g_failures;
            errno = g_error.load();
            return -1;
        }
        count = std::min<size_t>(count, size_t(g_good.load() - at));
    }
    return real(handle, buffer, count);
}

FailingReads::FailingReads(const QString &path, qint64 good, int error)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return;
    g_device = status.st_dev;
    g_node = status.st_ino;
    g_good = good;
    g_error = error;
    g_failures = 0;
    g_active = true;
    m_active = true;
}

FailingReads::~FailingReads()
{
    g_active = false;
}

int FailingReads::failures() const
{
    return g_failures.load();
}
