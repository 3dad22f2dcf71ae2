/*
 * Catches SIGTERM, SIGHUP and SIGINT with a handler that records the first signal and writes its
 * number as one byte to a non-blocking pipe. A socket notifier on the pipe's read end wakes the
 * event loop, and readPipe emits received with that number. install parents the object to the
 * application object, so it must run after that object exists.
 */
#include "common/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_wakePipe[2] = {-1, -1};
// The first signal caught; 0 before. The program is closing from then on.
std::atomic<int> g_pending{0};

void onTerminationSignal(int signalNumber)
{
    int none = 0;
    // Only the change from 0 succeeds, so only the first signal writes to the pipe. Any later one
    // restores the default action and raises the signal again.
    if (!g_pending.compare_exchange_strong(none, signalNumber)) {
        // Asked again while the program closes (it may hang): end it now.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    // The write may change errno while the interrupted code still relies on it.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_wakePipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(int readFd, QObject *parent)
    : QObject(parent), m_readFd(readFd),
      m_notifier(new QSocketNotifier(readFd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

TerminationSignals *TerminationSignals::install()
{
    static TerminationSignals *installed = nullptr;
    if (installed || !QCoreApplication::instance())
        return installed;
    if (::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Cannot catch the termination signals: %s", std::strerror(errno));
        return nullptr;
    }
    installed = new TerminationSignals(g_wakePipe[0], QCoreApplication::instance());
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kTerminationSignals) {
        struct sigaction previous = {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
    return installed;
}

void TerminationSignals::readPipe()
{
    char byte = 0;
    ssize_t got;
    do {
        got = ::read(m_readFd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1)
        return;
    // The cast through unsigned char turns the byte back into the number that was written.
    emit received(static_cast<unsigned char>(byte));
}
