#pragma once

// The media information record of the decoder library, on its own so that the
// engine's model can carry it without the decoder's interfaces.

#include <cstdint>
#include <string>

namespace MyUtilsDecoder {

// Media information of one file. Times are microseconds, bit rates bits per
// second. Width and Height are the picture as shown (after its rotation).
struct VACoderINFO
{
    int64_t Duration = 0;
    int32_t Seekable = 0;
    int32_t bVideoStream = 0;
    int32_t VideoFormat = 0; // FFmpeg codec id of the video stream
    int64_t VideoBitRate = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FrameRateNum = 0;
    int32_t FrameRateDen = 0;
    std::string VideoCodecName;
    int32_t bAudioStream = 0;
    int32_t AudioFormat = 0; // FFmpeg codec id of the audio stream
    int64_t AudioBitRate = 0;
    int32_t SampleRate = 0;
    int32_t nChannel = 0;
    int32_t BitsPerSample = 0;
    std::string AudioCodecName;
    // Clockwise display rotation in degrees ("90", "180", "270"); empty when
    // the picture is shown as stored.
    std::string Rotation;
};

} // namespace MyUtilsDecoder
