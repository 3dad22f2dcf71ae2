#pragma once

#include <cstdint>
#include <string>

namespace MyUtilsDecoder {

// Media information of one file as the decoder library reports it.
struct VACoderINFO
{
    int64_t Duration = 0; // microseconds
    int32_t Seekable = 0;
    int32_t bVideoStream = 0; // non-zero: the file has a picture
    int32_t VideoFormat = 0;
    int64_t VideoBitRate = 0; // bits per second
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FrameRateNum = 0;
    int32_t FrameRateDen = 0;
    std::string VideoCodecName;
    int32_t bAudioStream = 0; // non-zero: the file has sound
    int32_t AudioFormat = 0;
    int64_t AudioBitRate = 0; // bits per second
    int32_t SampleRate = 0;
    int32_t nChannel = 0;
    int32_t BitsPerSample = 0;
    std::string AudioCodecName;
    // When not empty, the decoder is given its extra option (its operation 7).
    std::string DecoderOption;
};

} // namespace MyUtilsDecoder
