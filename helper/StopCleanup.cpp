#include "helper/StopCleanup.h"

#include <QDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

const int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_wakePipe[2] = {-1, -1};
std::atomic<bool> g_stopping{false};
std::mutex g_mutex;
qint64 g_engineGroup = 0;
QString g_temporaryFolder;

void onStopSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // Nothing more can be done here if the pipe is full; a byte is already waiting.
    [[maybe_unused]] const ssize_t written = ::write(g_wakePipe[1], &byte, 1);
    errno = savedErrno;
}

void cleanUpAndStop()
{
    char byte = 0;
    while (::read(g_wakePipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const int signalNumber = byte > 0 ? byte : SIGTERM;
    g_stopping = true;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_engineGroup > 1)
            ::kill(-static_cast<pid_t>(g_engineGroup), SIGKILL);
        if (!g_temporaryFolder.isEmpty())
            QDir(g_temporaryFolder).removeRecursively();
        g_temporaryFolder.clear();
    }
    // Ending by the signal itself tells the caller how the helper ended.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);
}

} // namespace

void StopCleanup::install()
{
    if (g_wakePipe[0] >= 0 || ::pipe2(g_wakePipe, O_CLOEXEC) != 0)
        return;
    std::thread(cleanUpAndStop).detach();
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : StopSignals) {
        // A signal the helper was started to ignore (as by nohup) stays ignored.
        struct sigaction previous = {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
    // The program that started the helper may end without a word (killed, or
    // crashed): the helper then stops as if asked to, its engine and its
    // temporary folder with it. Until here the death signal its starter set
    // (if any) stood in for this one.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

void StopCleanup::setEngineGroup(qint64 group)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_engineGroup = group;
}

void StopCleanup::setTemporaryFolder(const QString &path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_temporaryFolder = path;
}

void StopCleanup::holdIfStopping()
{
    while (g_stopping)
        ::pause();
}
