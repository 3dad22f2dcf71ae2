#pragma once

#include <QVector>

// A stretch of sound, in samples, that holds speech.
struct SpeechRegion
{
    int startSample = 0;
    int endSample = 0;
};

// Finds the stretches of speech in mono sound by their loudness: frames of
// 10 ms louder than the noise floor form a region, and a pause of 300 ms
// ends it. The decoder then works on one short region at a time.
class SpeechSegmenter
{
public:
    static QVector<SpeechRegion> findRegions(const QVector<qint16> &samples, int sampleRate);
};
