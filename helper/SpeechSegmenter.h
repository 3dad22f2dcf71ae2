#pragma once

#include <QVector>

#include <vector>

// A stretch of sound, in samples, that holds speech.
struct SpeechRegion
{
    qint64 startSample = 0;
    qint64 endSample = 0;
};

// Finds the stretches of speech in mono sound: frames of 10 ms louder than
// the noise floor form a region, and a pause of 300 ms ends it. Loud frames
// amid held sound (a tone, a hum, music without a voice) count as pauses. The
// decoder then works on one short region at a time.
class SpeechSegmenter
{
public:
    static QVector<SpeechRegion> findRegions(const std::vector<qint16> &samples, int sampleRate);
};
