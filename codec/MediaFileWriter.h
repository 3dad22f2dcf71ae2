#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The small files the decoder writes for the import: pictures as BMP and
// sound as WAV. Both go through a temporary name that is renamed into place.
class MediaFileWriter
{
public:
    // pixels: width x height 32-bit words 0xAARRGGBB (native byte order).
    // Written as a 24-bit bottom-up BMP.
    static bool writeBmp(const std::string &path, const uint8_t *pixels, int width, int height);

    // A WAV file of signed 16-bit samples. Its header keeps the channel count
    // at byte 34, bytes per sample frame at 56, bits per sample at 58 and the
    // data length at 68, with the samples from byte 72: the layout that the
    // waveform reader expects. The extra chunks keep it a valid RIFF file.
    static bool writeWav(const std::string &path, const std::vector<int16_t> &samples, int channels,
                         int sampleRate);
};
