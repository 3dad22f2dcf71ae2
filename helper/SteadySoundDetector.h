#pragma once

#include <QtGlobal>

#include <vector>

// Tells held sounds from a voice: a tone, a hum or a held musical note keeps
// its fine spectrum from one moment to the next, while a speaker moves pitch
// and formants all the time. The recogniser turns held sounds into invented
// words, so they must never reach it.
class SteadySoundDetector
{
public:
    // For each frame of `frameSize` samples that `wanted` marks, whether its
    // spectrum is nearly the same as 30 ms before; unmarked frames are false.
    static std::vector<bool> steadyFrames(const qint16 *samples, qint64 count, int sampleRate,
                                          int frameSize, const std::vector<bool> &wanted);
};
