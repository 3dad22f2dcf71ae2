#pragma once

#include <cstdint>

namespace VESDKManager {

// The format in which the timeline is composed. Frames are Width x Height
// pixels of 4 bytes (0xAARRGGBB words in the processor's byte order, rows
// without padding); audio is interleaved signed PCM.
struct VDstData
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Channels = 0;
    int32_t BitsPerSample = 0;
    int32_t SampleRate = 0;
    int32_t FrameRateDen = 0; // a frame lasts FrameRateDen / FrameRateNum seconds
    int32_t FrameRateNum = 0;
    int32_t AudioBytesPerFrame = 0;
    int32_t Reserved = 0;
};

// The largest side of a frame the engine composes in. A larger size read from
// outside (a project file, say) is refused before any buffer is sized from it.
constexpr int32_t kMaxFrameSide = 16384;

// Bytes of one frame of that size, or -1 when a side lies outside 1..kMaxFrameSide.
int64_t VDstDataFrameBytes(int32_t width, int32_t height);

// Start of frame n in microseconds: trunc(FrameRateDen * n * 1000000 / FrameRateNum),
// the numerator in 64-bit integers, the division in double precision. 0 when the
// rate is not set.
int64_t VDstDataFrameTime(const VDstData &format, int64_t frameIndex);

// PCM bytes of one frame: trunc(FrameRateDen * (SampleRate * Channels * BitsPerSample)
// * 0.125 / FrameRateNum), rounded down to whole sample frames. 0 when the rate or
// the sample size is not set.
int32_t VDstDataAudioBytesPerFrame(const VDstData &format);

// The block the preview composes in: 2 channels of 16 bits at 22050 Hz, ten
// frames a second, 8820 audio bytes a frame. Width and Height are left 0.
VDstData VDstDataPreviewFormat();

} // namespace VESDKManager
