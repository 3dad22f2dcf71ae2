#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The small files the decoder writes for the import: pictures as BMP and
// sound as WAV. Each goes to a hidden temporary file beside its target,
// named with the program's mark (".<name>.halcrest-<8 letters or digits>.tmp",
// the shape the program's other writes give their temporary files), held
// with a lock while it is written, and renamed into place once every byte
// reached it. A write killed part way leaves only such a file, which nobody
// holds: the next write into that folder, the program's other writes too,
// removes it. A live one is never taken.
class MediaFileWriter
{
public:
    // pixels: width x height 32-bit words 0xAARRGGBB (native byte order).
    // Written as a 24-bit bottom-up BMP. On failure `reason`, when given,
    // gets the system's words ("No space left on device"). `clearFolder`
    // false leaves the folder's leftovers to a caller that just cleared it
    // (a strip of thumbnails clears its folder once).
    static bool writeBmp(const std::string &path, const uint8_t *pixels, int width, int height,
                         std::string *reason = nullptr, bool clearFolder = true);

    // A WAV file of signed 16-bit samples. Its header keeps the channel count
    // at byte 34, bytes per sample frame at 56, bits per sample at 58 and the
    // data length at 68, with the samples from byte 72: the layout that the
    // waveform reader expects. The extra chunks keep it a valid RIFF file.
    static bool writeWav(const std::string &path, const std::vector<int16_t> &samples, int channels,
                         int sampleRate, std::string *reason = nullptr);

    // The temporary name of a write of the file `name` into `folder` (which
    // ends in a slash, or is empty for the current folder), with `letters`
    // as its eight letters: the name is cut short at a character where the
    // whole would not fit the folder.
    static std::string temporaryName(const std::string &folder, const std::string &name,
                                     const std::string &letters);
    // Whether `name` (without folder) has the shape of a temporary name.
    static bool isTemporaryName(const std::string &name);
    // Removes from `folder` the temporary files that writes killed part way
    // left there; one that a live write holds stays.
    static void clearLeftovers(const std::string &folder);
};
