#pragma once

#include "helper/RecognizedWord.h"
#include "helper/SpeechSegmenter.h"

#include <QString>
#include <QVector>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Decodes the stretches of speech of one recording on several threads, each
// with a decoder of its own. A stretch is decoded on its own, so the words
// never depend on the number of threads or on which thread took a stretch.
class ParallelRecognizer
{
public:
    ParallelRecognizer();
    ~ParallelRecognizer();
    ParallelRecognizer(const ParallelRecognizer &) = delete;
    ParallelRecognizer &operator=(const ParallelRecognizer &) = delete;

    // The cores this process may run on.
    static int availableCores();
    // The memory this process holds now and the most it has held, in bytes.
    static qint64 residentMemory();
    static qint64 peakMemory();

    // Starts loading decoders for at most `threads` threads, each on its own
    // thread, so that loading overlaps reading and cutting up the sound and
    // one another: fewer when `soundSeconds` are too few to share or free
    // memory would not hold more decoders beside the `soundBytes` the sound
    // is still to take.
    void startLoading(int threads, double soundSeconds, qint64 soundBytes = 0);
    // How many decoders startLoading() loads, given the free memory (-1 when
    // unknown) and what one decoder takes; at least one.
    static int decoderCount(int threads, double soundSeconds, qint64 soundBytes, qint64 freeMemory,
                            qint64 decoderMemory);
    // The memory one decoder took while loading, once all have loaded.
    qint64 decoderMemory() const;

    // Decodes each region of `samples` (16 kHz mono), once, on the decoders,
    // fewer when the regions hold too little speech for them all. Each one
    // starts on its share (planShares()) as soon as it has loaded and, out of
    // work, takes over stretches of the others (bestNextStretch() near the end).
    // `words` gets one list per region, in order. `progress` is called on
    // this thread with the number of regions done.
    bool recognize(const std::vector<qint16> &samples, int sampleRate,
                   const QVector<SpeechRegion> &regions, QVector<RecognizedWordList> *words,
                   QString *error, const std::function<void(int)> &progress);
    int threadsUsed() const { return m_threadsUsed; }

    // Where the time went, in seconds: what loading one decoder took, when
    // the first stretch started (after startLoading()) and how long the first
    // decoder out of work stood idle while others finished.
    double loadSeconds() const;
    double firstStretchSeconds() const;
    double idleAtEndSeconds() const;

    // Splits stretches of the given lengths into `threads` shares of about
    // the same total length, each a list of indexes, longest first.
    static QVector<QVector<int>> planShares(const QVector<qint64> &lengths, int threads);
    // Which of the stretches of `lengths` left thread `thread` should take
    // now so that all end soonest, given when each thread is free (`freeAt`,
    // infinite for one that takes no more) and the seconds each takes per
    // sample; among equals the longest. An index into `lengths`.
    static int bestNextStretch(const QVector<qint64> &lengths, int thread,
                               const QVector<double> &freeAt, const QVector<double> &cost);

private:
    double elapsed() const;
    // The next stretch for the thread of `share`, or -1; under m_mutex.
    int nextStretch(int share);

    void work();

    std::vector<std::thread> m_pool;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Loading; all under m_mutex.
    std::chrono::steady_clock::time_point m_start;
    double m_loadSeconds = 0; // of all decoders together
    double m_firstStretch = -1;
    double m_firstDone = -1;
    double m_lastDone = -1;
    qint64 m_memoryBefore = 0;
    qint64 m_decoderMemory = 0;
    int m_loading = 0;
    int m_loaded = 0;
    QString m_loadError;
    // The work, taken by each decoder as soon as it has loaded.
    bool m_started = false;
    bool m_cancelled = false;
    const std::vector<qint16> *m_samples = nullptr;
    int m_sampleRate = 0;
    const QVector<SpeechRegion> *m_regions = nullptr;
    QVector<QVector<int>> m_shares; // region indexes left, one share a thread
    QVector<qint64> m_shareLeft;    // samples left in each share
    // How each share's thread fares: the stretch it decodes (start, samples),
    // the time it spent and the samples it did, and whether it has stopped.
    QVector<double> m_currentStart;
    QVector<qint64> m_currentSamples;
    QVector<double> m_spent;
    QVector<qint64> m_samplesDone;
    QVector<bool> m_stopped;
    int m_claimed = 0; // shares taken by a loaded decoder
    int m_threadsUsed = 0;
    QVector<RecognizedWordList> *m_words = nullptr;
    int m_done = 0;
    int m_running = 0;
    QString m_firstError;
};
