/*
 * Helpers for benchmark programs on Linux, built on /proc and the scheduling and resource calls.
 * They report the machine's load and choose the least busy allowed cores by sampling /proc/stat
 * twice, half a second apart. They bind the calling thread to a core list and read processor time
 * and minor page faults through getrusage. BareSleeper runs a thread that sleeps in fixed ticks
 * and records its worst wake-up lateness; start must come before stop, and stop joins the thread.
 * The core lists these functions return use the comma form that bindToCores accepts.
 */
#include "BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>

namespace BenchmarkSupport {

namespace {

// Busy and total ticks of each core since boot, from /proc/stat.
struct CoreTicks
{
    qint64 busy = 0;
    qint64 total = 0;
};

std::vector<CoreTicks> coreTicks()
{
    // One slot per possible core index, so a core missing from /proc/stat reads as zero ticks
    // rather than going out of range.
    std::vector<CoreTicks> ticks(CPU_SETSIZE);
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return ticks;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // "cpu3 user nice system idle iowait irq softirq steal ..."
        if (!line.startsWith("cpu") || line.size() < 4 || line.at(3) == ' ')
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Lines such as "cpu3 ..." pass; the aggregate "cpu ..." line was skipped above, and field
        // 0 minus its "cpu" prefix gives the core number.
        const int core = fields.at(0).mid(3).toInt();
        if (core < 0 || core >= CPU_SETSIZE || fields.size() < 6)
            continue;
        for (int i = 1; i < fields.size(); ++i)
            ticks[core].total += fields.at(i).toLongLong();
        // Fields 4 and 5 are idle and iowait; busy is everything else. Example: total 1000 with
        // idle 700 and iowait 50 gives busy 250.
        ticks[core].busy =
            ticks[core].total - fields.at(4).toLongLong() - fields.at(5).toLongLong();
    }
    return ticks;
}

QString coreList(const cpu_set_t &set)
{
    QStringList cores;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &set))
            cores << QString::number(core);
    }
    return cores.join(QLatin1Char(','));
}

double seconds(const rusage &usage)
{
    // Microsecond parts are summed before dividing, so two halves of 600000 µs correctly add 1.2
    // s.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper of the two middle values: for 4 values it returns
    // index 2.
    return values[values.size() / 2];
}

QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The first field of /proc/loadavg is the one-minute average.
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0);
}

QString allowedCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return QString();
    return coreList(allowed);
}

QString quietCores(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // An empty text when count is below 1, the affinity cannot be read, or fewer cores are allowed
    // than asked for.
    if (count < 1 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        CPU_COUNT(&allowed) < count)
        return QString();
    const std::vector<CoreTicks> before = coreTicks();
    // The busy share is measured over this half-second window, so the call blocks that long.
    QThread::msleep(500);
    const std::vector<CoreTicks> after = coreTicks();
    std::vector<std::pair<double, int>> business;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &allowed))
            continue;
        const qint64 total = after[core].total - before[core].total;
        const qint64 busy = after[core].busy - before[core].busy;
        // A core with no ticks in the window counts as fully idle.
        business.emplace_back(total > 0 ? double(busy) / total : 0.0, core);
    }
    // Pairs sort by busy share, then by core number, so ties favour lower cores.
    std::stable_sort(business.begin(), business.end());
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    // The count check above guarantees at least count entries here.
    for (int i = 0; i < count; ++i)
        CPU_SET(business[i].second, &chosen);
    return coreList(chosen);
}

bool bindToCores(const QString &cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const QStringList list = cores.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &core : list) {
        bool ok = false;
        const int number = core.toInt(&ok);
        // Any malformed or out-of-range entry rejects the whole list before the affinity is
        // touched.
        if (!ok || number < 0 || number >= CPU_SETSIZE)
            return false;
        CPU_SET(number, &set);
    }
    // Pid 0 applies the set to the calling thread; an empty list is refused.
    return !list.isEmpty() && sched_setaffinity(0, sizeof set, &set) == 0;
}

double processorSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage);
}

long pageFaults()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // Minor faults: page touches served without reading from disk.
    return usage.ru_minflt;
}

double childProcessorSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage);
}

QString generatedMediaFolder()
{
    // Two levels above the binary's folder; mkpath makes it on first use and is harmless when it
    // exists.
    const QString folder =
        QDir(QCoreApplication::applicationDirPath() + "/../../bench-media").absolutePath();
    QDir().mkpath(folder);
    return folder;
}

BareSleeper::~BareSleeper()
{
    // Stops a still-running thread so that destroying a joinable std::thread does not terminate
    // the program.
    if (m_thread.joinable())
        stop();
}

void BareSleeper::start()
{
    m_running = true;
    m_longestMs = 0.0;
    // m_running is atomic because the thread reads it while stop writes it from another thread.
    m_thread = std::thread([this] {
        double longest = 0.0;
        auto last = std::chrono::steady_clock::now();
        while (m_running) {
            ::poll(nullptr, 0, m_tickMs);
            const auto now = std::chrono::steady_clock::now();
            // Lateness is the elapsed time minus the asked tick: a 5 ms tick that took 7.5 ms adds
            // 2.5 ms.
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(now - last).count() - m_tickMs);
            last = now;
        }
        // Written only by the thread; stop reads it after join, which orders the write before the
        // read.
        m_longestMs = longest;
    });
}

double BareSleeper::stop()
{
    m_running = false;
    // Blocks for up to one tick until the thread notices m_running is false.
    m_thread.join();
    return m_longestMs;
}

} // namespace BenchmarkSupport
