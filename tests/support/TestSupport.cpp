/*
 * Gathers helpers for the test programs: running programs and ffmpeg, reading files and /proc, and
 * scoped guards that change process or thread state in the constructor and undo it in the
 * destructor, with isActive telling whether the change took. Warnings land in one mutex-guarded
 * list shared by every collector, and each new collector clears it.
 */
#include "TestSupport.h"

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QtGlobal>

namespace TestSupport {

QString appDir()
{
    return qEnvironmentVariable("HALCREST_APP_DIR");
}

QString sourceDir()
{
    return qEnvironmentVariable("HALCREST_SOURCE_DIR");
}

QString fakeHelperPath()
{
    return qEnvironmentVariable("HALCREST_FAKEHELPER");
}

int runProgram(const QString &program, const QStringList &arguments, QString *output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(kHangLimitMs)) {
        qWarning("%s did not start: %s", qPrintable(program), qPrintable(process.errorString()));
        return -1;
    }
    // With a timeoutMs of -1, waitForFinished waits without limit.
    if (!process.waitForFinished(timeoutMs)) {
        qWarning("%s did not finish within %d ms", qPrintable(program), timeoutMs);
        process.kill();
        process.waitForFinished(kHangLimitMs);
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    // A crash is reported as -1, not as its exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

FolderBlocked::FolderBlocked(const QString &path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return;
    m_path = path;
    // Whatever is at the path, folder or file, is cleared so that the placeholder file can take
    // its place.
    QDir(path).removeRecursively();
    QFile::remove(path);
    // The guard is active only when the write worked and a regular file is really there.
    m_active = writeFile(path, "not a folder") && QFileInfo(path).isFile();
}

FolderBlocked::~FolderBlocked()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

QString FolderBlocked::reason() const
{
    return "The folder " + m_path +
           " could not be created: " + QString::fromLocal8Bit(std::strerror(ENOTDIR));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool makeMedia(const QString &path, const QStringList &ffmpegArguments)
{
    QStringList arguments{"-y", "-hide_banner", "-loglevel", "error"};
    arguments << ffmpegArguments << path;
    QString output;
    const int code = runProgram("ffmpeg", arguments, &output);
    if (code != 0)
        qWarning("ffmpeg failed for %s: %s", qPrintable(path), qPrintable(output));
    return code == 0;
}

bool isLibraryLoaded(const QString &name)
{
    QFile maps("/proc/self/maps");
    // This is a plain substring search over the whole map text, so any mapped path that contains
    // name counts.
    return maps.open(QIODevice::ReadOnly) && QString::fromLatin1(maps.readAll()).contains(name);
}

bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the command name, which may hold blanks and ')'.
    const QByteArray line = stat.readAll();
    const int nameEnd = line.lastIndexOf(')');
    // The state letter sits two bytes past the last ')', after a blank: in "42 (a) b) S 1" it is
    // S.
    return nameEnd > 0 && line.mid(nameEnd + 2, 1) != "Z";
}

bool anyHoldsAll(const QStringList &messages, const QStringList &parts)
{
    // With empty parts every message qualifies, so the result is true whenever messages is not
    // empty; an empty messages list gives false.
    for (const QString &message : messages) {
        bool all = true;
        for (const QString &part : parts)
            all = all && message.contains(part);
        if (all)
            return true;
    }
    return false;
}

namespace {
QMutex collectedMutex;
QStringList collected;
QtMessageHandler previousHandler = nullptr;

void collectingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only warnings and criticals are kept, and the mutex guards the list against messages logged
    // from other threads.
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        QMutexLocker locker(&collectedMutex);
        collected << text;
    }
    // Chains to the handler it replaced, so messages still reach their usual output.
    if (previousHandler)
        previousHandler(type, context, text);
}
} // namespace

WarningCollector::WarningCollector(const QStringList &allowedPatterns) : m_allowed(allowedPatterns)
{
    QMutexLocker locker(&collectedMutex);
    collected.clear();
    previousHandler = qInstallMessageHandler(collectingHandler);
}

WarningCollector::~WarningCollector()
{
    qInstallMessageHandler(previousHandler);
}

QStringList WarningCollector::warnings() const
{
    QMutexLocker locker(&collectedMutex);
    return collected;
}

QStringList WarningCollector::unexpected() const
{
    QStringList result;
    for (const QString &text : warnings()) {
        bool allowed = false;
        for (const QString &pattern : m_allowed)
            allowed = allowed || text.contains(QRegularExpression(pattern));
        if (!allowed)
            result << text;
    }
    return result;
}

namespace {

bool capabilities(__user_cap_data_struct (&data)[2], bool set)
{
    // Version 3 uses two 32-bit words for each set, hence the two-entry array; pid 0 names the
    // calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

PermissionsEnforced::PermissionsEnforced()
{
    // Without root the permissions already bind, so the guard counts as active without changing
    // anything.
    if (::geteuid() != 0) {
        m_active = true;
        return;
    }
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false))
        return;
    m_savedEffective[0] = data[0].effective;
    m_savedEffective[1] = data[1].effective;
    // Only the effective set changes: the permitted set keeps them, so they
    // can be taken back.
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[capability / 32].effective &= ~(1u << (capability % 32));
    // Each capability picks word capability/32 and bit capability%32, so 33 is bit 1 of word 1.
    // m_changed tells the destructor whether there is anything to restore.
    m_changed = capabilities(data, true);
    m_active = m_changed;
}

PermissionsEnforced::~PermissionsEnforced()
{
    if (!m_changed)
        return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false))
        return;
    // Reads the sets afresh and puts back only the saved effective words.
    data[0].effective = m_savedEffective[0];
    data[1].effective = m_savedEffective[1];
    capabilities(data, true);
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_savedSoft = limit.rlim_cur;
    // Ignoring SIGXFSZ turns a write past the limit into an EFBIG failure instead of ending the
    // process.
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    // Only the soft limit changes; a value above the hard limit makes setrlimit fail, which leaves
    // the guard inactive.
    m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = m_savedSoft;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::signal(SIGXFSZ, m_savedHandler);
}

void Gate::wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate returns at once when the gate is already open, and it ignores spurious
    // wakeups.
    m_opened.wait(lock, [this] { return m_open; });
}

void Gate::open()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The flag is set under the lock so that a waiter cannot miss it between checking and
        // sleeping; notify_all then wakes every waiter.
        m_open = true;
    }
    m_opened.notify_all();
}

} // namespace TestSupport
