/*
 * Measures event-loop stalls: on each tick of a precise 10 ms timer, the time since the previous
 * tick minus the interval is compared with the largest excess kept so far.
 */
#include "StallTicker.h"

#include <QEventLoop>

#include <algorithm>

StallTicker::StallTicker()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // A tick that comes 25 ms after the previous one gives 15 ms of lateness.
        m_longestMs = std::max(m_longestMs, m_sinceTick.nsecsElapsed() / 1e6 - kTickMs);
        m_sinceTick.restart();
    });
}

void StallTicker::restart()
{
    m_sinceTick.start();
    m_timer.start();
    QEventLoop settle;
    QTimer::singleShot(5 * kTickMs, &settle, &QEventLoop::quit);
    settle.exec();
    m_longestMs = 0;
    m_sinceTick.restart();
}

double StallTicker::longestMs() const
{
    return std::max(m_longestMs, m_sinceTick.nsecsElapsed() / 1e6 - kTickMs);
}
