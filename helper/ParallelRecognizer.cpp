#include "helper/ParallelRecognizer.h"

#include "helper/SpeechRecognizer.h"
#include "helper/WavReader.h"

#include <QFile>

#include <algorithm>
#include <sched.h>
#include <unistd.h>

namespace {

// Loading a decoder takes as long as decoding several seconds of speech, so
// a further thread pays off only with this much speech for each.
const double LeastSecondsPerThread = 8.0;

// A loaded decoder holds about this many times its model files in memory
// (91 MB for 37 MB of files): enough to judge, before loading, how many fit.
const int DecoderMemoryPerModelByte = 3;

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

ParallelRecognizer::~ParallelRecognizer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_pool)
        thread.join();
}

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

qint64 ParallelRecognizer::decoderMemory() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoderMemory;
}

double ParallelRecognizer::elapsed() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

double ParallelRecognizer::loadSeconds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loaded > 0 ? m_loadSeconds / m_loaded : 0;
}

double ParallelRecognizer::firstStretchSeconds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return qMax(0.0, m_firstStretch);
}

double ParallelRecognizer::idleAtEndSeconds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return qMax(0.0, m_lastDone - m_firstDone);
}

void ParallelRecognizer::startLoading(int threads, double soundSeconds)
{
    int count = qBound(1, qMin(threads, static_cast<int>(soundSeconds / LeastSecondsPerThread)),
                       qMax(1, threads));
    // Each further thread loads a decoder of its own: never more than free
    // memory holds, keeping half of it for everything else.
    const qint64 freeMemory = WavReader::availableMemory();
    const qint64 decoderMemory =
        qMax<qint64>(1, SpeechRecognizer::modelSize() * DecoderMemoryPerModelByte);
    if (freeMemory > 0)
        count = qMin(count, static_cast<int>(qMax<qint64>(1, freeMemory / 2 / decoderMemory)));
    m_memoryBefore = residentMemory();
    m_start = std::chrono::steady_clock::now();
    m_loading = count;
    m_running = count;
    for (int i = 0; i < count; ++i)
        m_pool.emplace_back(&ParallelRecognizer::work, this);
}

void ParallelRecognizer::work()
{
    SpeechRecognizer recognizer;
    QString problem;
    const bool loaded = recognizer.open(&problem);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        --m_loading;
        if (loaded) {
            ++m_loaded;
            m_loadSeconds += elapsed();
        } else if (m_loadError.isEmpty())
            m_loadError = problem;
        if (m_loading == 0 && m_loaded > 0)
            m_decoderMemory = qMax<qint64>(1, (residentMemory() - m_memoryBefore) / m_loaded);
        // A thread without a decoder leaves its share to the others.
        if (loaded)
            m_changed.wait(lock, [this] { return m_started || m_cancelled; });
        if (!loaded || m_cancelled || m_takers == 0) {
            --m_running;
            m_changed.notify_all();
            return;
        }
        --m_takers;
    }
    const std::vector<qint16> &samples = *m_samples;
    const QVector<SpeechRegion> &regions = *m_regions;
    for (;;) {
        int index = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_cancelled || !m_firstError.isEmpty())
                break;
            if (m_next >= m_order.size()) {
                if (m_firstDone < 0)
                    m_firstDone = elapsed();
                break;
            }
            if (m_next == 0)
                m_firstStretch = elapsed();
            index = m_order.at(m_next++);
        }
        const SpeechRegion &region = regions.at(index);
        RecognizedWordList found;
        const bool ok = recognizer.recognize(
            samples.data() + region.startSample, region.endSample - region.startSample,
            region.startSample * 1000 / m_sampleRate, &found, &problem);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!ok) {
            if (m_firstError.isEmpty())
                m_firstError = problem;
            break;
        }
        (*m_words)[index] = found;
        if (++m_done == m_order.size())
            m_lastDone = elapsed();
        m_changed.notify_all();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
    m_changed.notify_all();
}

bool ParallelRecognizer::recognize(const std::vector<qint16> &samples, int sampleRate,
                                   const QVector<SpeechRegion> &regions,
                                   QVector<RecognizedWordList> *words, QString *error,
                                   const std::function<void(int)> &progress)
{
    words->clear();
    words->resize(regions.size());
    if (regions.isEmpty())
        return true;
    if (m_pool.empty())
        startLoading(1, 0);
    qint64 speechSamples = 0;
    for (const SpeechRegion &region : regions)
        speechSamples += region.endSample - region.startSample;
    const int worthwhile = static_cast<int>(speechSamples / (LeastSecondsPerThread * sampleRate));

    // The longest stretches go first, so no thread is left with a long one at the end.
    QVector<int> order(regions.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&regions](int a, int b) {
        return regions.at(a).endSample - regions.at(a).startSample >
               regions.at(b).endSample - regions.at(b).startSample;
    });

    std::unique_lock<std::mutex> lock(m_mutex);
    m_samples = &samples;
    m_sampleRate = sampleRate;
    m_regions = &regions;
    m_order = order;
    m_words = words;
    m_threadsUsed = qBound(1, worthwhile, qMin(static_cast<int>(m_pool.size()), regions.size()));
    m_takers = m_threadsUsed;
    m_started = true;
    m_changed.notify_all();
    int reported = 0;
    while (m_done < regions.size() && m_running > 0 && m_firstError.isEmpty()) {
        m_changed.wait(lock);
        if (m_done > reported) {
            reported = m_done;
            lock.unlock();
            progress(reported);
            lock.lock();
        }
    }
    if (!m_firstError.isEmpty()) {
        *error = m_firstError;
        return false;
    }
    if (m_done == regions.size())
        return true;
    *error =
        m_loaded == 0 ? m_loadError : QStringLiteral("the speech decoder stopped before the end");
    return false;
}
