#include "helper/ParallelRecognizer.h"

#include "helper/SpeechRecognizer.h"
#include "helper/WavReader.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

// Loading a decoder takes as long as decoding several seconds of speech, so
// a further thread pays off only with this much speech for each.
const double LeastSecondsPerThread = 8.0;

// A field of /proc/self/status in bytes ("VmHWM:  123 kB"), or 0.
qint64 statusField(const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).simplified().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

ParallelRecognizer::ParallelRecognizer() = default;
ParallelRecognizer::~ParallelRecognizer() = default;

int ParallelRecognizer::availableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return qMax(1, CPU_COUNT(&cores));
    return qMax(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

qint64 ParallelRecognizer::residentMemory()
{
    return statusField("VmRSS");
}

qint64 ParallelRecognizer::peakMemory()
{
    return statusField("VmHWM");
}

bool ParallelRecognizer::open(QString *error)
{
    const qint64 before = residentMemory();
    m_first = std::make_unique<SpeechRecognizer>();
    if (!m_first->open(error)) {
        m_first.reset();
        return false;
    }
    m_decoderMemory = qMax<qint64>(1, residentMemory() - before);
    return true;
}

bool ParallelRecognizer::recognize(const std::vector<qint16> &samples, int sampleRate,
                                   const QVector<SpeechRegion> &regions, int threads,
                                   QVector<RecognizedWordList> *words, QString *error,
                                   const std::function<void(int)> &progress)
{
    words->clear();
    words->resize(regions.size());
    if (regions.isEmpty())
        return true;
    if (!m_first) {
        *error = QStringLiteral("the speech decoder is not loaded");
        return false;
    }
    // Each further thread loads a decoder of its own: never more than free
    // memory holds, keeping half of it for everything else.
    const qint64 freeMemory = WavReader::availableMemory();
    qint64 speechSamples = 0;
    for (const SpeechRegion &region : regions)
        speechSamples += region.endSample - region.startSample;
    const int worthwhile = static_cast<int>(speechSamples / (LeastSecondsPerThread * sampleRate));
    int workers = qBound(1, qMin(threads, worthwhile), regions.size());
    if (freeMemory > 0)
        workers =
            qMin(workers, static_cast<int>(qMax<qint64>(1, freeMemory / 2 / m_decoderMemory)));
    m_threadsUsed = workers;

    // The longest stretches go first, so no thread is left with a long one at the end.
    QVector<int> order(regions.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&regions](int a, int b) {
        return regions.at(a).endSample - regions.at(a).startSample >
               regions.at(b).endSample - regions.at(b).startSample;
    });

    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    int running = workers;
    QString firstError;
    const auto work = [&](SpeechRecognizer *recognizer) {
        std::unique_ptr<SpeechRecognizer> own;
        QString problem;
        if (!recognizer) {
            own = std::make_unique<SpeechRecognizer>();
            // A thread without a decoder leaves its share to the others.
            recognizer = own->open(&problem) ? own.get() : nullptr;
            problem.clear();
        }
        while (recognizer) {
            const int slot = next++;
            if (slot >= order.size())
                break;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!firstError.isEmpty())
                    break;
            }
            const SpeechRegion &region = regions.at(order.at(slot));
            const qint64 offsetMs = region.startSample * 1000 / sampleRate;
            RecognizedWordList found;
            const bool ok = recognizer->recognize(samples.data() + region.startSample,
                                                  region.endSample - region.startSample, offsetMs,
                                                  &found, &problem);
            std::lock_guard<std::mutex> lock(mutex);
            if (!ok) {
                if (firstError.isEmpty())
                    firstError = problem;
                break;
            }
            (*words)[order.at(slot)] = found;
            ++done;
            changed.notify_one();
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        changed.notify_one();
    };

    std::vector<std::thread> pool;
    pool.emplace_back(work, m_first.get());
    for (int i = 1; i < workers; ++i)
        pool.emplace_back(work, nullptr);
    int reported = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            changed.wait(lock);
            if (done > reported) {
                reported = done;
                lock.unlock();
                progress(reported);
                lock.lock();
            }
        }
    }
    for (std::thread &thread : pool)
        thread.join();
    if (!firstError.isEmpty()) {
        *error = firstError;
        return false;
    }
    if (done != regions.size()) {
        *error = QStringLiteral("the speech decoder stopped before the end");
        return false;
    }
    return true;
}
