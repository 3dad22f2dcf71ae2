#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

// What the benchmark programs share: where to run (the quiet cores of a
// busy machine), what the machine was doing meanwhile, and their medians.
// Benchmarks compare against a reference run in the same program, taking
// turns that flip order every round.
namespace BenchmarkSupport {

double median(std::vector<double> values);

// The machine's load average over the last minute (from /proc/loadavg), or
// an empty text: timings on a machine busier than its cores mean little.
QString machineLoad();

// The `count` cores of those this process may run on that were the least
// busy over the last half second, as a list for taskset ("6,7") in
// ascending order, or an empty text when it may not run on that many.
QString quietCores(int count);
// Binds the calling thread, and the threads and programs it starts from now
// on, to the cores of such a list; false when it cannot.
bool bindToCores(const QString &cores);
// The cores this process may run on now, as such a list.
QString allowedCores();

// Processor seconds (user and system) used so far by this process, all its
// threads, or by the children it has waited for.
double processorSeconds();
double childProcessorSeconds();
// Pages this process has touched for the first time so far (minor faults):
// what fresh memory costs, a large share of a first run.
long pageFaults();

// Where a benchmark keeps the media it generates and reuses between runs:
// "bench-media" in the build folder (benchmarks run from build/tests/bin),
// never the source tree.
QString generatedMediaFolder();

// A thread that only sleeps `tickMs` at a time and notes how much later than
// asked it woke: what holds it up holds up the whole process (a busy
// machine), so it is the reference beside a stall of the interface thread.
class BareSleeper
{
public:
    explicit BareSleeper(int tickMs = 5) : m_tickMs(tickMs) {}
    ~BareSleeper();
    void start();
    // The longest lateness since the start, in milliseconds.
    double stop();

private:
    int m_tickMs;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    double m_longestMs = 0.0;
};

} // namespace BenchmarkSupport
