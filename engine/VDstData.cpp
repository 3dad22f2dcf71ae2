/*
 * Derives sizes and timings from a composition format. Frame bytes and frame start times serve the
 * video side, and audio bytes per frame serve the audio side. The preview format is built by
 * filling the audio fields first and then deriving its audio bytes from them.
 */
#include "engine/VDstData.h"

namespace VESDKManager {

int64_t VDstDataFrameBytes(int32_t width, int32_t height)
{
    // Refusing out-of-range sides first keeps the 64-bit product bounded: 1920 x 1080 gives
    // 8294400 bytes.
    if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide)
        return -1;
    return static_cast<int64_t>(width) * 4 * height;
}

int64_t VDstDataFrameTime(const VDstData &format, int64_t frameIndex)
{
    if (format.FrameRateNum == 0)
        return 0;
    // For example, a denominator of 1, frame 5 and a numerator of 10 give 5000000 / 10, so frame 5
    // starts at 500000 microseconds.
    const int64_t numerator = static_cast<int64_t>(format.FrameRateDen) * frameIndex * 1000000;
    return static_cast<int64_t>(static_cast<double>(numerator) / format.FrameRateNum);
}

int32_t VDstDataAudioBytesPerFrame(const VDstData &format)
{
    const int64_t sampleFrameBytes =
        static_cast<int64_t>(format.Channels) * format.BitsPerSample / 8;
    if (format.FrameRateNum == 0 || sampleFrameBytes <= 0)
        return 0;
    const int64_t bitsPerSecond =
        static_cast<int64_t>(format.SampleRate) * format.Channels * format.BitsPerSample;
    const double bytes =
        format.FrameRateDen * static_cast<double>(bitsPerSecond) * 0.125 / format.FrameRateNum;
    const int64_t whole = static_cast<int64_t>(bytes);
    // For the preview format, 22050 * 2 * 16 = 705600 bits a second, and 705600 * 0.125 / 10 =
    // 8820 bytes. A sample frame is 4 bytes, and 8820 % 4 = 0, so the result stays 8820.
    return static_cast<int32_t>(whole - whole % sampleFrameBytes);
}

VDstData VDstDataPreviewFormat()
{
    VDstData format;
    format.Channels = 2;
    format.BitsPerSample = 16;
    format.SampleRate = 22050;
    format.FrameRateDen = 1;
    format.FrameRateNum = 10;
    // This needs Channels, BitsPerSample, SampleRate and both rate fields set above it.
    format.AudioBytesPerFrame = VDstDataAudioBytesPerFrame(format);
    format.Reserved = 0;
    return format;
}

} // namespace VESDKManager
