#include "common/DownloadRateWatch.h"

namespace MyQtCustom {

namespace {

// Looks at the rate this many times a window.
constexpr int kChecksPerWindow = 12;

} // namespace

DownloadRateWatch::DownloadRateWatch(QObject *parent) : QObject(parent)
{
    m_tick.setInterval(m_windowMs / kChecksPerWindow);
    connect(&m_tick, &QTimer::timeout, this, &DownloadRateWatch::check);
}

void DownloadRateWatch::setWindow(int milliseconds)
{
    m_windowMs = qMax(1, milliseconds);
    m_tick.setInterval(qMax(1, m_windowMs / kChecksPerWindow));
}

void DownloadRateWatch::start()
{
    stop();
}

void DownloadRateWatch::stop()
{
    m_tick.stop();
    m_clock.invalidate();
    m_samples.clear();
    m_total = 0;
}

void DownloadRateWatch::arrived(qint64 bytes)
{
    if (bytes <= 0)
        return;
    if (!m_clock.isValid()) {
        m_clock.start();
        m_samples.emplace_back(0, 0);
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
    const qint64 now = m_clock.elapsed();
    m_samples.emplace_back(now, m_total);
    while (m_samples.size() >= 2 && m_samples[1].first <= now - m_windowMs)
        m_samples.pop_front();
    const qint64 from = m_samples.front().first;
    const qint64 span = now - from;
    if (span < m_windowMs)
        return;
    if ((m_total - m_samples.front().second) * 1000 >= kLeastBytesPerSecond * span)
        return;
    stop();
    emit tooSlow();
}

} // namespace MyQtCustom
