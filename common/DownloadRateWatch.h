#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

namespace MyQtCustom {

// Tells when a transfer has stayed under the least rate (1 KiB/s) for a whole
// window of time (60 s). A server that sends a byte now and then never goes
// quiet long enough for a no-response timer, yet never ends. The window opens
// with the first byte: until then only the no-response timer decides.
class DownloadRateWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kLeastBytesPerSecond = 1024;
    static constexpr int kDefaultWindowMs = 60000;
    // Milliseconds that never go back.
    using Clock = std::function<qint64()>;

    explicit DownloadRateWatch(QObject *parent = nullptr);

    void setWindow(int milliseconds);
    int window() const { return m_windowMs; }
    // What the window is measured on; none is the steady clock. The watch
    // still looks a dozen times a window, by the steady clock.
    void setClock(Clock clock);
    qint64 now() const;
    // A new transfer: nothing has arrived yet.
    void start();
    void stop();
    // Counts bytes that have arrived.
    void arrived(qint64 bytes);
    // Looks at the rate now, as the watch's timer does.
    void check();
    // Why a transfer that tooSlow() ended was given up, for the log.
    QString reason() const;

signals:
    // Once a transfer; the watch has stopped.
    void tooSlow();

private:
    int m_windowMs = kDefaultWindowMs;
    QTimer m_tick;
    Clock m_clock;
    QElapsedTimer m_steady;
    bool m_watching = false;
    qint64 m_total = 0;
    // (clock time, bytes by then), oldest first; the oldest lies a whole
    // window back once the transfer is that old.
    std::deque<std::pair<qint64, qint64>> m_samples;
};

} // namespace MyQtCustom
