#include "helper/ParallelRecognizer.h"

#include "helper/SpeechRecognizer.h"
#include "helper/WavReader.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sched.h>
#include <unistd.h>

namespace {

// Loading a decoder takes as long as decoding several seconds of speech, so
// a further thread pays off only with this much speech for each.
const double LeastSecondsPerThread = 8.0;

// How many stretches for each thread may be left for the threads to choose
// by their speeds (the choice tries each one).
const int EndGameStretchesPerThread = 4;

// One stretch decodes up to a seventh faster than another of the same length,
// so a thread's own speed so far says more about its stretches than about the
// thread: it counts only when it stands further than this from the others'.
const double OwnSpeedApart = 0.1;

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

QVector<QVector<int>> ParallelRecognizer::planShares(const QVector<qint64> &lengths, int threads)
{
    QVector<QVector<int>> shares(qMax(1, threads));
    QVector<qint64> sums(shares.size());
    QVector<int> order(lengths.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&lengths](int a, int b) { return lengths.at(a) > lengths.at(b); });
    // Longest first, each to the share with the least so far. That alone
    // often leaves one thread a last stretch while the others wait, so trades
    // between the largest and the smallest share then bring them closer.
    for (int index : qAsConst(order)) {
        const int least =
            static_cast<int>(std::min_element(sums.begin(), sums.end()) - sums.begin());
        shares[least] << index;
        sums[least] += lengths.at(index);
    }
    for (int round = 0; round < lengths.size() * lengths.size(); ++round) {
        const int most =
            static_cast<int>(std::max_element(sums.begin(), sums.end()) - sums.begin());
        const int least =
            static_cast<int>(std::min_element(sums.begin(), sums.end()) - sums.begin());
        const qint64 gap = sums.at(most) - sums.at(least);
        qint64 bestMove = 0; // what goes from the largest to the smallest
        int give = -1;
        int take = -1;
        for (int a = 0; a < shares.at(most).size(); ++a) {
            const qint64 given = lengths.at(shares.at(most).at(a));
            for (int b = -1; b < shares.at(least).size(); ++b) {
                const qint64 move = given - (b < 0 ? 0 : lengths.at(shares.at(least).at(b)));
                if (move > 0 && move < gap && qAbs(gap - 2 * move) < qAbs(gap - 2 * bestMove)) {
                    bestMove = move;
                    give = a;
                    take = b;
                }
            }
        }
        if (give < 0)
            break;
        const int given = shares[most].takeAt(give);
        if (take >= 0)
            shares[most] << shares[least].takeAt(take);
        shares[least] << given;
        sums[most] -= bestMove;
        sums[least] += bestMove;
    }
    for (QVector<int> &share : shares) {
        std::stable_sort(share.begin(), share.end(), [&lengths](int a, int b) {
            return lengths.at(a) > lengths.at(b) || (lengths.at(a) == lengths.at(b) && a < b);
        });
    }
    return shares;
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
    // A thread that had not yet looked for more work when the last stretch
    // ended stood idle for no time.
    return m_firstDone < 0 ? 0.0 : qMax(0.0, m_lastDone - m_firstDone);
}

int ParallelRecognizer::decoderCount(int threads, double soundSeconds, qint64 soundBytes,
                                     qint64 freeMemory, qint64 decoderMemory)
{
    const int count = qBound(
        1, qMin(threads, static_cast<int>(soundSeconds / LeastSecondsPerThread)), qMax(1, threads));
    if (freeMemory < 0)
        return count;
    // Each further thread loads a decoder of its own: never more than free
    // memory holds, keeping half of it for everything else. A missing model
    // weighs nothing, so the quotient can be far beyond an int.
    const qint64 fitting =
        qMax<qint64>(1, (freeMemory - soundBytes) / 2 / qMax<qint64>(1, decoderMemory));
    return static_cast<int>(qMin<qint64>(count, fitting));
}

void ParallelRecognizer::startLoading(int threads, double soundSeconds, qint64 soundBytes)
{
    const int count = decoderCount(threads, soundSeconds, soundBytes, WavReader::availableMemory(),
                                   SpeechRecognizer::modelSize() * DecoderMemoryPerModelByte);
    m_memoryBefore = residentMemory();
    m_start = std::chrono::steady_clock::now();
    m_loading = count;
    m_running = count;
    for (int i = 0; i < count; ++i)
        m_pool.emplace_back(&ParallelRecognizer::work, this);
}

int ParallelRecognizer::bestNextStretch(const QVector<qint64> &lengths, int thread,
                                        const QVector<double> &freeAt, const QVector<double> &cost)
{
    QVector<int> order(lengths.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&lengths](int a, int b) { return lengths.at(a) > lengths.at(b); });
    int best = -1;
    double bestEnd = std::numeric_limits<double>::infinity();
    for (int c = 0; c < order.size(); ++c) {
        if (c > 0 && lengths.at(order.at(c)) == lengths.at(order.at(c - 1)))
            continue;
        // This thread takes the candidate, then each stretch left, longest
        // first, goes to the thread that would end it first.
        QVector<double> ends = freeAt;
        ends[thread] += lengths.at(order.at(c)) * cost.at(thread);
        for (int j = 0; j < order.size(); ++j) {
            if (j == c)
                continue;
            int soonest = thread;
            for (int t = 0; t < ends.size(); ++t) {
                if (ends.at(t) + lengths.at(order.at(j)) * cost.at(t) <
                    ends.at(soonest) + lengths.at(order.at(j)) * cost.at(soonest))
                    soonest = t;
            }
            ends[soonest] += lengths.at(order.at(j)) * cost.at(soonest);
        }
        double end = 0;
        for (double threadEnd : qAsConst(ends)) {
            if (std::isfinite(threadEnd))
                end = qMax(end, threadEnd);
        }
        if (end < bestEnd - 1e-9) {
            bestEnd = end;
            best = order.at(c);
        }
    }
    return best;
}

int ParallelRecognizer::nextStretch(int share)
{
    QVector<int> left;
    QVector<qint64> lengths;
    for (const QVector<int> &planned : qAsConst(m_shares)) {
        for (int index : planned) {
            left << index;
            lengths << m_regions->at(index).endSample - m_regions->at(index).startSample;
        }
    }
    if (left.isEmpty())
        return -1;
    // Near the end, threads that run at different speeds (other work on a
    // core) would leave one idle: each then takes what ends all soonest, by
    // the speeds seen so far.
    double spent = 0;
    qint64 done = 0;
    for (int t = 0; t < m_shares.size(); ++t) {
        spent += m_spent.at(t);
        done += m_samplesDone.at(t);
    }
    int index = -1;
    if (done > 0 && left.size() <= EndGameStretchesPerThread * m_shares.size()) {
        const double now = elapsed();
        QVector<double> freeAt(m_shares.size(), now);
        const double common = spent / done;
        QVector<double> cost(m_shares.size(), common);
        for (int t = 0; t < m_shares.size(); ++t) {
            const double own = m_samplesDone.at(t) > 0 ? m_spent.at(t) / m_samplesDone.at(t) : 0;
            if (own > 0 && qAbs(own / common - 1) > OwnSpeedApart)
                cost[t] = own;
            if (m_stopped.at(t))
                freeAt[t] = std::numeric_limits<double>::infinity();
            else if (t != share && m_currentSamples.at(t) > 0)
                freeAt[t] = qMax(now, m_currentStart.at(t) + m_currentSamples.at(t) * cost.at(t));
        }
        index = left.at(bestNextStretch(lengths, share, freeAt, cost));
    } else if (!m_shares.at(share).isEmpty()) {
        index = m_shares.at(share).first();
    } else {
        // A thread that has done its own share takes the shortest stretch
        // left of the share with the most sound left.
        int from = -1;
        for (int i = 0; i < m_shares.size(); ++i) {
            if (!m_shares.at(i).isEmpty() && (from < 0 || m_shareLeft.at(i) > m_shareLeft.at(from)))
                from = i;
        }
        index = m_shares.at(from).last();
    }
    const qint64 samples = m_regions->at(index).endSample - m_regions->at(index).startSample;
    for (int i = 0; i < m_shares.size(); ++i) {
        if (m_shares[i].removeOne(index))
            m_shareLeft[i] -= samples;
    }
    return index;
}

void ParallelRecognizer::work()
{
    SpeechRecognizer recognizer;
    QString problem;
    int share = 0;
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
        if (!loaded || m_cancelled || m_claimed == m_shares.size()) {
            --m_running;
            m_changed.notify_all();
            return;
        }
        share = m_claimed++;
    }
    const std::vector<qint16> &samples = *m_samples;
    const QVector<SpeechRegion> &regions = *m_regions;
    for (;;) {
        int index = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_cancelled || !m_firstError.isEmpty())
                break;
            index = nextStretch(share);
            if (index < 0) {
                if (m_firstDone < 0)
                    m_firstDone = elapsed();
                m_stopped[share] = true;
                break;
            }
            if (m_firstStretch < 0)
                m_firstStretch = elapsed();
            m_currentStart[share] = elapsed();
            m_currentSamples[share] = regions.at(index).endSample - regions.at(index).startSample;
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
        m_spent[share] += elapsed() - m_currentStart.at(share);
        m_samplesDone[share] += m_currentSamples.at(share);
        m_currentSamples[share] = 0;
        if (++m_done == m_regions->size())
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
    QVector<qint64> lengths;
    qint64 speechSamples = 0;
    for (const SpeechRegion &region : regions) {
        lengths << region.endSample - region.startSample;
        speechSamples += lengths.last();
    }
    const int worthwhile = static_cast<int>(speechSamples / (LeastSecondsPerThread * sampleRate));
    const int threads =
        qBound(1, worthwhile, qMin(static_cast<int>(m_pool.size()), regions.size()));
    // Each thread gets a share of about the same length, longest first, so
    // that none is left with a long stretch at the end.
    const QVector<QVector<int>> shares = planShares(lengths, threads);

    std::unique_lock<std::mutex> lock(m_mutex);
    m_samples = &samples;
    m_sampleRate = sampleRate;
    m_regions = &regions;
    m_shares = shares;
    m_shareLeft.clear();
    for (const QVector<int> &share : shares) {
        qint64 left = 0;
        for (int index : share)
            left += lengths.at(index);
        m_shareLeft << left;
    }
    m_currentStart.fill(0, threads);
    m_currentSamples.fill(0, threads);
    m_spent.fill(0, threads);
    m_samplesDone.fill(0, threads);
    m_stopped.fill(false, threads);
    m_words = words;
    m_threadsUsed = threads;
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
