/*
 * The first positive arrived() starts a window with a sample of (now, 0) and starts the timer.
 * Each check records the running total, drops samples that lie more than a window back, and, once
 * a whole window is covered, compares the bytes it saw with the least rate. Too few bytes stop the
 * watch and emit tooSlow. start and stop both clear all state.
 */
#include "common/DownloadRateWatch.h"

namespace MyQtCustom {

namespace {

// Looks at the rate this many times a window.
constexpr int kChecksPerWindow = 12;

} // namespace

DownloadRateWatch::DownloadRateWatch(QObject *parent) : QObject(parent)
{
    m_steady.start();
    // With the default window that is a check every 60000 / 12 = 5000 ms.
    m_tick.setInterval(m_windowMs / kChecksPerWindow);
    connect(&m_tick, &QTimer::timeout, this, &DownloadRateWatch::check);
}

void DownloadRateWatch::setWindow(int milliseconds)
{
    m_windowMs = qMax(1, milliseconds);
    m_tick.setInterval(qMax(1, m_windowMs / kChecksPerWindow));
}

void DownloadRateWatch::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 DownloadRateWatch::now() const
{
    return m_clock ? m_clock() : m_steady.elapsed();
}

void DownloadRateWatch::start()
{
    stop();
}

void DownloadRateWatch::stop()
{
    m_tick.stop();
    m_watching = false;
    m_samples.clear();
    m_total = 0;
}

void DownloadRateWatch::arrived(qint64 bytes)
{
    if (bytes <= 0)
        return;
    if (!m_watching) {
        m_watching = true;
        m_samples.emplace_back(now(), 0);
        m_tick.start();
    }
    m_total += bytes;
}

QString DownloadRateWatch::reason() const
{
    return QStringLiteral("it stayed under %1 KiB/s for %2 s")
        .arg(kLeastBytesPerSecond / 1024)
        .arg(m_windowMs / 1000.0);
}

void DownloadRateWatch::check()
{
    if (!m_watching)
        return;
    const qint64 time = now();
    if (m_samples.size() >= 2 && m_samples.back().first == time)
        m_samples.back().second = m_total;
    else
        m_samples.emplace_back(time, m_total);
    // Keeps as front the newest sample lying at least a window back, so the span measured below is
    // never shorter than a window once one has passed.
    while (m_samples.size() >= 2 && m_samples[1].first <= time - m_windowMs)
        m_samples.pop_front();
    const qint64 span = time - m_samples.front().first;
    if (span < m_windowMs)
        return;
    // Cross-multiplied to avoid division: over a 60000 ms span the transfer needs 61440 bytes to
    // count as fast enough.
    if ((m_total - m_samples.front().second) * 1000 >= kLeastBytesPerSecond * span)
        return;
    stop();
    emit tooSlow();
}

} // namespace MyQtCustom
