#pragma once

#include <QElapsedTimer>
#include <QTimer>

// A 10 ms timer on the calling thread that notes how much later than asked
// each tick comes: the longest stall of the thread's event loop meanwhile.
class StallTicker
{
public:
    StallTicker();

    // Starts afresh, after ticking a moment so that the timer is in step.
    void restart();
    // The longest lateness since the restart; a tick due now counts as well.
    double longestMs() const;

private:
    static constexpr int kTickMs = 10;

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
};
