#include "common/JobProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrent>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Reads the parent id from /proc/<pid>/stat; the command name may hold
// blanks and parentheses, so the fields are counted after its last ')'.
bool readParentId(const QString &pidText, qint64 *parentPid)
{
    QFile stat(QStringLiteral("/proc/") + pidText + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).trimmed().split(' ');
    if (fields.size() < 2)
        return false;
    bool ok = false;
    *parentPid = fields.at(1).toLongLong(&ok);
    return ok;
}

void signalProcess(qint64 pid, int signalNumber)
{
    if (pid > 1 && pid != ::getpid())
        ::kill(static_cast<pid_t>(pid), signalNumber);
}

} // namespace

JobProcess::JobProcess(QObject *parent) : QIODevice(parent)
{
    // For queued connections to the signals.
    static const bool registered = [] {
        qRegisterMetaType<QProcess::ProcessError>();
        qRegisterMetaType<QProcess::ExitStatus>();
        qRegisterMetaType<QProcess::ProcessState>();
        return true;
    }();
    Q_UNUSED(registered)
}

JobProcess::~JobProcess()
{
    // Whoever listened is going too: the end below is not news to anyone.
    blockSignals(true);
    // A stop still searching the tree must end before the child is reaped, or
    // it could signal a process id that has been given to someone else.
    m_stopping.waitForFinished();
    if (m_state != QProcess::NotRunning) {
        killTree();
        if (!waitForFinished(1000)) {
            // Killed but not yet gone: reap it when it goes, leaving no zombie.
            const pid_t pid = static_cast<pid_t>(m_pid);
            std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        }
    }
    closeChannel(m_output);
    closeChannel(m_errors);
    if (m_pidFd >= 0)
        ::close(m_pidFd);
}

void JobProcess::start(const QString &program, const QStringList &arguments, OpenMode mode)
{
    if (m_state != QProcess::NotRunning) {
        qWarning("JobProcess: %s is still running", qUtf8Printable(m_program));
        return;
    }
    if (isOpen())
        QIODevice::close();
    m_program = program;
    m_arguments = arguments;
    m_output.buffer.clear();
    m_errors.buffer.clear();
    m_error = QProcess::UnknownError;
    m_exitCode = 0;
    m_exitStatus = QProcess::NormalExit;
    if (program.isEmpty()) {
        failToStart(ENOENT);
        return;
    }

    // Everything the child needs is made before it exists: between its
    // creation and its program it may not allocate.
    const QByteArray file = QFile::encodeName(program);
    std::vector<QByteArray> argumentBytes{file};
    for (const QString &argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentBytes;
    for (const QString &entry : m_environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);
    char **childEnvironment = m_environment.isEmpty() ? environ : envp.data();
    const QByteArray folder = QFile::encodeName(m_workingDirectory);

    const QProcess::ProcessChannelMode channels = m_channelMode;
    const bool readOutput = channels == QProcess::SeparateChannels ||
                            channels == QProcess::MergedChannels ||
                            channels == QProcess::ForwardedErrorChannel;
    const bool readErrors = channels == QProcess::SeparateChannels ||
                            channels == QProcess::ForwardedOutputChannel;
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    if ((readOutput && ::pipe2(outputPipe, O_CLOEXEC) != 0) ||
        (readErrors && ::pipe2(errorPipe, O_CLOEXEC) != 0)) {
        const int failure = errno;
        for (int fd : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]})
            if (fd >= 0)
                ::close(fd);
        failToStart(failure);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (readOutput)
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    if (channels == QProcess::MergedChannels)
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDERR_FILENO);
    else if (readErrors)
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, no signal blocked, every signal's default.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigfillset(&signalSet);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);

    pid_t pid = 0;
    const bool searchPath = !file.contains('/');
    const auto spawn = [&] {
        return searchPath ? posix_spawnp(&pid, file.constData(), &actions, &attributes,
                                         argv.data(), childEnvironment)
                          : posix_spawn(&pid, file.constData(), &actions, &attributes,
                                        argv.data(), childEnvironment);
    };
    int result = 0;
    if (m_niceness != 0) {
        // Niceness belongs to a thread, and a child takes its creator's: a
        // thread of its own hands it over before the child runs a single step.
        std::thread spawner([&] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), m_niceness);
            result = spawn();
        });
        spawner.join();
    } else {
        result = spawn();
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {outputPipe[1], errorPipe[1]})
        if (fd >= 0)
            ::close(fd);
    if (result != 0) {
        for (int fd : {outputPipe[0], errorPipe[0]})
            if (fd >= 0)
                ::close(fd);
        failToStart(result);
        return;
    }

    m_pid = pid;
    m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (m_pidFd >= 0) {
        ::fcntl(m_pidFd, F_SETFD, FD_CLOEXEC);
        m_endNotifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
        connect(m_endNotifier, &QSocketNotifier::activated, this, [this] {
            if (tryReap())
                endRun();
        });
    } else {
        // No process file descriptors in this kernel: look now and then.
        m_endPoll = new QTimer(this);
        connect(m_endPoll, &QTimer::timeout, this, [this] {
            if (tryReap())
                endRun();
        });
        m_endPoll->start(20);
    }
    const auto watch = [this](Channel &channel, int fd, bool standardError) {
        channel.fd = fd;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        channel.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(channel.notifier, &QSocketNotifier::activated, this,
                [this, &channel, standardError] { channelReadable(channel, standardError); });
    };
    if (readOutput)
        watch(m_output, outputPipe[0], false);
    if (readErrors)
        watch(m_errors, errorPipe[0], true);
    QIODevice::open(mode | QIODevice::ReadOnly | QIODevice::Unbuffered);
    setState(QProcess::Running);
    emit started();
}

void JobProcess::failToStart(int errorNumber)
{
    m_error = QProcess::FailedToStart;
    // For the log: the users' own texts say which program failed.
    setErrorString(QStringLiteral("Process failed to start: ") +
                   QString::fromLocal8Bit(std::strerror(errorNumber)));
    emit errorOccurred(QProcess::FailedToStart);
}

bool JobProcess::readChannel(Channel &channel)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(channel.fd, chunk, sizeof chunk);
        if (got > 0) {
            channel.buffer.append(chunk, static_cast<int>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void JobProcess::channelReadable(Channel &channel, bool standardError)
{
    if (channel.fd < 0)
        return;
    const int before = channel.buffer.size();
    if (!readChannel(channel))
        closeChannel(channel);
    if (channel.buffer.size() == before)
        return;
    if (standardError) {
        emit readyReadStandardError();
    } else {
        emit readyReadStandardOutput();
        emit readyRead();
    }
}

void JobProcess::closeChannel(Channel &channel)
{
    if (channel.notifier) {
        // It may be the one reporting right now.
        channel.notifier->setEnabled(false);
        channel.notifier->deleteLater();
        channel.notifier = nullptr;
    }
    if (channel.fd >= 0) {
        ::close(channel.fd);
        channel.fd = -1;
    }
}

bool JobProcess::tryReap()
{
    if (m_pid <= 0)
        return false;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        // Reaped by someone else: its end is all that is known.
        m_exitCode = -1;
        m_exitStatus = QProcess::CrashExit;
        return true;
    }
    if (info.si_pid == 0)
        return false;
    m_exitStatus = info.si_code == CLD_EXITED ? QProcess::NormalExit : QProcess::CrashExit;
    m_exitCode = info.si_status;
    return true;
}

void JobProcess::endRun()
{
    // The child has gone, so everything it wrote is in the pipes by now; what
    // its own children still write later is not its output.
    channelReadable(m_output, false);
    channelReadable(m_errors, true);
    closeChannel(m_output);
    closeChannel(m_errors);
    // Either may be the one reporting right now.
    if (m_endNotifier) {
        m_endNotifier->setEnabled(false);
        m_endNotifier->deleteLater();
        m_endNotifier = nullptr;
    }
    if (m_endPoll) {
        m_endPoll->stop();
        m_endPoll->deleteLater();
        m_endPoll = nullptr;
    }
    if (m_pidFd >= 0) {
        ::close(m_pidFd);
        m_pidFd = -1;
    }
    // The id may belong to another process from now on.
    m_pid = 0;
    if (m_exitStatus == QProcess::CrashExit) {
        m_error = QProcess::Crashed;
        setErrorString(QStringLiteral("Process crashed"));
    }
    setState(QProcess::NotRunning);
    if (m_exitStatus == QProcess::CrashExit)
        emit errorOccurred(QProcess::Crashed);
    // Last: a listener may start the next run from here.
    emit finished(m_exitCode, m_exitStatus);
}

void JobProcess::setState(QProcess::ProcessState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

QByteArray JobProcess::readAllStandardOutput()
{
    QByteArray bytes;
    bytes.swap(m_output.buffer);
    return bytes;
}

QByteArray JobProcess::readAllStandardError()
{
    QByteArray bytes;
    bytes.swap(m_errors.buffer);
    return bytes;
}

qint64 JobProcess::bytesAvailable() const
{
    return m_output.buffer.size() + QIODevice::bytesAvailable();
}

qint64 JobProcess::readData(char *data, qint64 maxSize)
{
    const int count = static_cast<int>(std::min<qint64>(maxSize, m_output.buffer.size()));
    std::memcpy(data, m_output.buffer.constData(), static_cast<size_t>(count));
    m_output.buffer.remove(0, count);
    return count;
}

qint64 JobProcess::writeData(const char *, qint64)
{
    setErrorString(QStringLiteral("A job's program reads nothing from us"));
    return -1;
}

bool JobProcess::waitForStarted(int)
{
    return m_state == QProcess::Running;
}

bool JobProcess::waitForFinished(int msecs)
{
    if (m_state == QProcess::NotRunning)
        return false;
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    for (;;) {
        if (tryReap()) {
            endRun();
            return true;
        }
        if (deadline.hasExpired())
            return false;
        pollfd watched[3];
        nfds_t count = 0;
        for (int fd : {m_output.fd, m_errors.fd, m_pidFd})
            if (fd >= 0)
                watched[count++] = pollfd{fd, POLLIN, 0};
        const qint64 left = deadline.remainingTime();
        int timeout = left < 0 ? -1 : static_cast<int>(std::min<qint64>(left, 1 << 30));
        if (m_pidFd < 0)
            timeout = timeout < 0 ? 20 : std::min(timeout, 20);
        if (::poll(watched, count, timeout) < 0 && errno != EINTR)
            return false;
        channelReadable(m_output, false);
        channelReadable(m_errors, true);
    }
}

void JobProcess::terminate()
{
    if (m_state != QProcess::NotRunning)
        signalProcess(m_pid, SIGTERM);
}

void JobProcess::kill()
{
    if (m_state != QProcess::NotRunning)
        signalProcess(m_pid, SIGKILL);
}

void JobProcess::close()
{
    if (m_state != QProcess::NotRunning) {
        kill();
        waitForFinished(30000);
    }
    closeChannel(m_output);
    closeChannel(m_errors);
    m_output.buffer.clear();
    m_errors.buffer.clear();
    QIODevice::close();
}

QVector<JobProcess::ProcessEntry> JobProcess::readProcessTable()
{
    QVector<ProcessEntry> table;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        qint64 parentPid = 0;
        if (ok && readParentId(name, &parentPid))
            table.append({pid, parentPid});
    }
    return table;
}

QList<qint64> JobProcess::descendantsOf(qint64 pid, const QVector<ProcessEntry> &table)
{
    QList<qint64> found;
    QList<qint64> parents{pid};
    QSet<qint64> seen{pid};
    while (!parents.isEmpty()) {
        const qint64 parent = parents.takeFirst();
        for (const ProcessEntry &entry : table) {
            if (entry.parentPid == parent && !seen.contains(entry.pid)) {
                seen.insert(entry.pid);
                found.append(entry.pid);
                parents.append(entry.pid);
            }
        }
    }
    return found;
}

void JobProcess::killTree()
{
    const qint64 root = processId();
    if (root <= 1)
        return;
    m_stopping.waitForFinished();
    const bool ownGroup = ::getpgid(static_cast<pid_t>(root)) == static_cast<pid_t>(root);
    if (ownGroup)
        ::kill(-static_cast<pid_t>(root), SIGSTOP);
    signalProcess(root, SIGSTOP);
    killFrozenTree(root, ownGroup);
}

void JobProcess::stopTree()
{
    const qint64 root = processId();
    if (root <= 1 || m_stopping.isRunning())
        return;
    // A frozen child cannot end by itself, so its id stays ours (unreaped)
    // until the worker has killed it.
    const bool ownGroup = ::getpgid(static_cast<pid_t>(root)) == static_cast<pid_t>(root);
    if (ownGroup)
        ::kill(-static_cast<pid_t>(root), SIGSTOP);
    signalProcess(root, SIGSTOP);
    m_stopping = QtConcurrent::run([root, ownGroup] { killFrozenTree(root, ownGroup); });
}

void JobProcess::killFrozenTree(qint64 root, bool ownGroup)
{
    // Freeze the tree until no new member turns up, then kill it all at once:
    // a process killed first would hand its children to init, out of reach.
    QList<qint64> tree;
    for (int round = 0; round < 10; ++round) {
        const QList<qint64> now = descendantsOf(root, readProcessTable());
        if (round == 0) {
            qDebug("childlist(0): %lld", root);
            for (int i = 0; i < now.size(); ++i)
                qDebug("childlist(%d): %lld", i + 1, now.at(i));
        }
        bool grew = false;
        for (qint64 pid : now) {
            if (!tree.contains(pid)) {
                tree.append(pid);
                signalProcess(pid, SIGSTOP);
                grew = true;
            }
        }
        if (!grew)
            break;
    }

    if (ownGroup)
        ::kill(-static_cast<pid_t>(root), SIGKILL);
    signalProcess(root, SIGKILL);
    for (qint64 pid : qAsConst(tree))
        signalProcess(pid, SIGKILL);
}
