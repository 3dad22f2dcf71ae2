#include "common/JobProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrent>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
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

// What the child does between its creation and its program, all decided
// before it exists: it shares our memory until then and may not allocate.
struct ChildPlan
{
    pid_t parentPid = 0;
    int outputFd = -1; // becomes standard output; -1 keeps ours
    int errorFd = -1;  // becomes standard error; -1 keeps ours
    const char *folder = nullptr;
    const char *const *paths = nullptr; // the program's possible paths, in order
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    // Why the child could not run its program (an errno), written by the child.
    volatile int error = 0;
};

} // namespace

// One start of a job process: what its child is made from, and how that went.
struct JobSpawnRequest
{
    std::vector<QByteArray> argumentBytes;
    std::vector<QByteArray> environmentBytes;
    std::vector<QByteArray> candidates;
    std::vector<char *> argv;
    std::vector<char *> envp;
    std::vector<const char *> paths;
    QByteArray folder;
    ChildPlan plan; // points into the above
    int outputRead = -1;
    int outputWrite = -1;
    int errorRead = -1;
    int errorWrite = -1;

    std::mutex mutex;
    std::condition_variable madeChanged;
    bool made = false; // the fields below are set
    pid_t pid = -1;
    int error = 0; // an errno when the child's program does not run
};

namespace {

// Where `file` may be: itself when it names a folder, else each folder of
// our PATH in turn (as execvp looks).
std::vector<QByteArray> executableCandidates(const QByteArray &file)
{
    if (file.contains('/'))
        return {file};
    const char *path = ::getenv("PATH");
    const QByteArray folders = path ? QByteArray(path) : QByteArrayLiteral("/bin:/usr/bin");
    std::vector<QByteArray> candidates;
    for (const QByteArray &folder : folders.split(':'))
        candidates.push_back((folder.isEmpty() ? QByteArrayLiteral(".") : folder) + '/' + file);
    return candidates;
}

// The child, from its creation to its program. It runs on a stack of its own
// in our memory while the thread that made it waits (as vfork), so it makes
// system calls only: no allocation, no lock, nothing a sanitizer watches.
__attribute__((no_sanitize("address", "thread", "undefined"))) int childMain(void *argument)
{
    ChildPlan *plan = static_cast<ChildPlan *>(argument);
    // Every signal back to its default, while all are still blocked: no
    // handler of ours may run in the child. Nothing ignored is passed on.
    unsigned long defaultAction[4] = {0, 0, 0, 0}; // SIG_DFL, no flags, empty mask
    for (long signalNumber = 1; signalNumber < 65; ++signalNumber) {
        if (signalNumber != SIGKILL && signalNumber != SIGSTOP)
            ::syscall(SYS_rt_sigaction, signalNumber, defaultAction, nullptr, 8L);
    }
    // The child dies with the thread that made it, however that ends. If we
    // have already gone, it is too late for that: it ends here.
    ::syscall(SYS_prctl, static_cast<long>(PR_SET_PDEATHSIG), static_cast<long>(SIGKILL), 0L, 0L,
              0L);
    if (::syscall(SYS_getppid) != plan->parentPid) {
        plan->error = ECHILD;
        ::syscall(SYS_exit_group, 127L);
    }
    // The leader of a group of its own.
    ::syscall(SYS_setpgid, 0L, 0L);
    const long input = ::syscall(SYS_openat, static_cast<long>(AT_FDCWD), "/dev/null",
                                 static_cast<long>(O_RDONLY));
    if (input < 0) {
        plan->error = errno;
        ::syscall(SYS_exit_group, 127L);
    }
    if (input != STDIN_FILENO) {
        ::syscall(SYS_dup3, input, static_cast<long>(STDIN_FILENO), 0L);
        ::syscall(SYS_close, input);
    }
    if (plan->outputFd >= 0)
        ::syscall(SYS_dup3, static_cast<long>(plan->outputFd), static_cast<long>(STDOUT_FILENO),
                  0L);
    if (plan->errorFd >= 0)
        ::syscall(SYS_dup3, static_cast<long>(plan->errorFd), static_cast<long>(STDERR_FILENO), 0L);
    if (plan->folder && ::syscall(SYS_chdir, plan->folder) != 0) {
        plan->error = errno;
        ::syscall(SYS_exit_group, 127L);
    }
    // Nothing else of ours reaches its program.
    if (::syscall(SYS_close_range, 3L, ~0UL, 0L) != 0) {
        for (long fd = 3; fd < 65536; ++fd)
            ::syscall(SYS_close, fd);
    }
    unsigned long noSignals = 0;
    ::syscall(SYS_rt_sigprocmask, static_cast<long>(SIG_SETMASK), &noSignals, nullptr, 8L);
    int failure = ENOENT;
    bool denied = false;
    for (const char *const *path = plan->paths; *path; ++path) {
        ::syscall(SYS_execve, *path, plan->argv, plan->envp);
        failure = errno;
        // As execvp: a folder where it is not, or where it may not run, is
        // passed over; anything else ends the search.
        if (failure == EACCES)
            denied = true;
        else if (failure != ENOENT && failure != ENOTDIR && failure != ESTALE &&
                 failure != ENODEV && failure != ETIMEDOUT)
            break;
    }
    plan->error = denied ? EACCES : failure;
    ::syscall(SYS_exit_group, 127L);
    return 127;
}

// Makes the child and waits until it runs its program or has failed to.
// Returns its id, or -1 (errno set) when it could not be made; `plan->error`
// then says whether its program runs.
pid_t spawnChild(ChildPlan *plan)
{
    constexpr size_t kStackSize = 128 * 1024;
    void *stack = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return -1;
    // No signal may reach the child before it has put back the defaults.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    // The child borrows our memory until its program runs, and we wait for
    // that moment: nothing of this large process is copied (as a fork would),
    // and no page of ours turns read-only under the window.
    const pid_t pid = ::clone(childMain, static_cast<char *>(stack) + kStackSize,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, plan);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::munmap(stack, kStackSize);
    errno = cloneError;
    return pid;
}

// Makes the child of `request` and says how that went in the request's pid
// and error; on any thread.
void makeChild(JobSpawnRequest &request)
{
    const pid_t pid = spawnChild(&request.plan);
    int error = pid < 0 ? errno : request.plan.error;
    for (int *fd : {&request.outputWrite, &request.errorWrite}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (pid > 0 && error != 0) {
        // It ended before its program ran; it is ours to reap.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    const std::lock_guard<std::mutex> lock(request.mutex);
    request.pid = error == 0 ? pid : -1;
    request.error = error;
}

} // namespace

// The thread that makes the children of the job processes that start in the
// background. It lives as long as the program: a child dies with the thread
// that made it, so with the program and never before.
class JobProcess::Spawner
{
public:
    static Spawner &instance()
    {
        // Never destroyed: children made here must not die before the program.
        static Spawner *spawner = new Spawner;
        return *spawner;
    }

    void submit(const std::shared_ptr<JobSpawnRequest> &request, JobProcess *owner)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back({request, owner});
        }
        m_queueChanged.notify_one();
    }

private:
    Spawner()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        // No signal handler of the program runs here.
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
        for (;;) {
            std::pair<std::shared_ptr<JobSpawnRequest>, JobProcess *> next;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_queueChanged.wait(lock, [this] { return !m_queue.empty(); });
                next = m_queue.front();
                m_queue.pop_front();
            }
            JobSpawnRequest &request = *next.first;
            makeChild(request);
            {
                // The owner waits for `made` before it may go (see its
                // destructor), so it is still there to be told.
                const std::lock_guard<std::mutex> lock(request.mutex);
                request.made = true;
                QMetaObject::invokeMethod(next.second, "childMade", Qt::QueuedConnection);
            }
            request.madeChanged.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_queueChanged;
    std::deque<std::pair<std::shared_ptr<JobSpawnRequest>, JobProcess *>> m_queue;
};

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
    // A child still being made is waited for: it is ours to kill, and the
    // thread making it must find this object when it is done.
    if (m_spawning)
        waitForStarted(-1);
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
    auto request = std::make_shared<JobSpawnRequest>();
    const QByteArray file = QFile::encodeName(program);
    request->argumentBytes.push_back(file);
    for (const QString &argument : arguments)
        request->argumentBytes.push_back(argument.toLocal8Bit());
    for (QByteArray &bytes : request->argumentBytes)
        request->argv.push_back(bytes.data());
    request->argv.push_back(nullptr);
    for (const QString &entry : m_environment.toStringList())
        request->environmentBytes.push_back(entry.toLocal8Bit());
    for (QByteArray &bytes : request->environmentBytes)
        request->envp.push_back(bytes.data());
    request->envp.push_back(nullptr);
    request->folder = QFile::encodeName(m_workingDirectory);
    request->candidates = executableCandidates(file);
    for (const QByteArray &candidate : request->candidates)
        request->paths.push_back(candidate.constData());
    request->paths.push_back(nullptr);

    const QProcess::ProcessChannelMode channels = m_channelMode;
    const bool readOutput = channels == QProcess::SeparateChannels ||
                            channels == QProcess::MergedChannels ||
                            channels == QProcess::ForwardedErrorChannel;
    const bool readErrors =
        channels == QProcess::SeparateChannels || channels == QProcess::ForwardedOutputChannel;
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
    // The child's descriptors are read from the low ones up; a pipe end that
    // landed below 3 (this process runs without a standard channel) is moved
    // above them first.
    for (int *fd : {&outputPipe[1], &errorPipe[1]}) {
        if (*fd >= 0 && *fd <= STDERR_FILENO) {
            const int moved = ::fcntl(*fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            ::close(*fd);
            *fd = moved;
        }
    }
    request->outputRead = outputPipe[0];
    request->errorRead = errorPipe[0];
    request->outputWrite = outputPipe[1];
    request->errorWrite = errorPipe[1];

    ChildPlan &plan = request->plan;
    plan.parentPid = ::getpid();
    plan.outputFd = readOutput ? outputPipe[1] : -1;
    plan.errorFd = channels == QProcess::MergedChannels ? outputPipe[1]
                   : readErrors                         ? errorPipe[1]
                                                        : -1;
    plan.folder = request->folder.isEmpty() ? nullptr : request->folder.constData();
    plan.argv = request->argv.data();
    plan.envp = m_environment.isEmpty() ? environ : request->envp.data();
    plan.paths = request->paths.data();

    m_openMode = mode;
    m_spawning = request;
    setState(QProcess::Starting);
    if (m_startInBackground) {
        Spawner::instance().submit(request, this);
        return;
    }
    makeChild(*request);
    request->made = true;
    childMade();
}

void JobProcess::childMade()
{
    const std::shared_ptr<JobSpawnRequest> request = m_spawning;
    if (!request)
        return; // already taken in (by waitForStarted)
    {
        const std::lock_guard<std::mutex> lock(request->mutex);
        if (!request->made)
            return;
    }
    m_spawning.reset();
    if (request->error != 0) {
        for (int fd : {request->outputRead, request->errorRead})
            if (fd >= 0)
                ::close(fd);
        m_stopWhenStarted = false;
        m_signalWhenStarted = 0;
        setState(QProcess::NotRunning);
        failToStart(request->error);
        return;
    }

    const pid_t pid = request->pid;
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
    if (request->outputRead >= 0)
        watch(m_output, request->outputRead, false);
    if (request->errorRead >= 0)
        watch(m_errors, request->errorRead, true);
    QIODevice::open(m_openMode | QIODevice::ReadOnly | QIODevice::Unbuffered);
    setState(QProcess::Running);
    emit started();
    // A stop asked for while the child was being made.
    if (m_stopWhenStarted) {
        m_stopWhenStarted = false;
        m_signalWhenStarted = 0;
        stopTree();
    } else if (m_signalWhenStarted != 0) {
        signalProcess(m_pid, m_signalWhenStarted);
        m_signalWhenStarted = 0;
    }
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

bool JobProcess::waitForStarted(int msecs)
{
    if (const std::shared_ptr<JobSpawnRequest> request = m_spawning) {
        std::unique_lock<std::mutex> lock(request->mutex);
        const auto made = [&request] { return request->made; };
        if (msecs < 0)
            request->madeChanged.wait(lock, made);
        else if (!request->madeChanged.wait_for(lock, std::chrono::milliseconds(msecs), made))
            return false;
        lock.unlock();
        childMade();
    }
    return m_state == QProcess::Running;
}

bool JobProcess::waitForFinished(int msecs)
{
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    if (m_spawning && !waitForStarted(msecs < 0 ? -1 : int(deadline.remainingTime())))
        return false;
    if (m_state == QProcess::NotRunning)
        return false;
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
    if (m_spawning) {
        if (m_signalWhenStarted != SIGKILL)
            m_signalWhenStarted = SIGTERM;
    } else if (m_state != QProcess::NotRunning) {
        signalProcess(m_pid, SIGTERM);
    }
}

void JobProcess::kill()
{
    if (m_spawning)
        m_signalWhenStarted = SIGKILL;
    else if (m_state != QProcess::NotRunning)
        signalProcess(m_pid, SIGKILL);
}

void JobProcess::close()
{
    if (m_spawning)
        waitForStarted(-1);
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
    if (m_spawning)
        waitForStarted(-1);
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
    if (m_spawning) {
        m_stopWhenStarted = true;
        return;
    }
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
