#pragma once

#include "helper/RecognizedWord.h"
#include "helper/SpeechSegmenter.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class SpeechRecognizer;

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

    // Loads the first decoder, measuring the memory it takes.
    bool open(QString *error);
    qint64 decoderMemory() const { return m_decoderMemory; }

    // Decodes each region of `samples` (16 kHz mono) on at most `threads`
    // threads, fewer when the regions are fewer or free memory would not
    // hold more decoders. `words` gets one list per region, in order.
    // `progress` is called on this thread with the number of regions done.
    bool recognize(const std::vector<qint16> &samples, int sampleRate,
                   const QVector<SpeechRegion> &regions, int threads,
                   QVector<RecognizedWordList> *words, QString *error,
                   const std::function<void(int)> &progress);
    int threadsUsed() const { return m_threadsUsed; }

private:
    std::unique_ptr<SpeechRecognizer> m_first;
    qint64 m_decoderMemory = 0;
    int m_threadsUsed = 0;
};
