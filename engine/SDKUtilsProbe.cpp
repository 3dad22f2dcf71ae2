// The probing half of SDKUtils: each call opens its own decoder of the codec
// library, asks it one thing and frees it.

#include "engine/SDKUtils.h"

#include "codec/MyEncoder.h"
#include "engine/CCodecLog.h"

#include <memory>

namespace VESDKManager {

namespace {

struct DecoderDeleter
{
    // Returns the decoder through the library's own delInstance rather than delete, so a
    // DecoderPointer frees it on every return path of a probe.
    void operator()(MyUtilsDecoder::VideoDecoderInterface *decoder) const
    {
        MyUtilsDecoder::VideoDecoderInterface::delInstance(decoder);
    }
};
using DecoderPointer = std::unique_ptr<MyUtilsDecoder::VideoDecoderInterface, DecoderDeleter>;

DecoderPointer openDecoder(const std::string &path)
{
    // The codec log is installed before each new decoder. Whether OpenFile succeeded is left for
    // the query that follows to show.
    CCodecLog::install();
    DecoderPointer decoder(MyUtilsDecoder::VideoDecoderInterface::newInstance());
    if (decoder)
        decoder->OpenFile(path);
    return decoder;
}

void takeWriteFailure(MyUtilsDecoder::VideoDecoderInterface *decoder,
                      SDKUtils::WriteFailure *failure)
{
    if (decoder && failure)
        decoder->GetWriteFailure(&failure->path, &failure->reason);
}

} // namespace

int SDKUtils::GetVideoInfo(std::string path, VACoderINFO *info, std::string second,
                           WriteFailure *failure)
{
    DecoderPointer decoder = openDecoder(path);
    if (!decoder)
        return -1;
    std::unique_ptr<VACoderINFO> record(decoder->GetMediaInfo(second, -1));
    // The write failure is taken before the record is checked. The caller therefore hears of a
    // failed write whether the probe itself succeeds or not.
    takeWriteFailure(decoder.get(), failure);
    if (!record)
        return -1;
    // A null info still lets the probe run and report 0. The returned record is freed by the
    // unique_ptr either way.
    if (info)
        *info = *record;
    return 0;
}

int SDKUtils::GetVideoWaveData(std::string path, std::string output, int *value,
                               WriteFailure *failure)
{
    DecoderPointer decoder = openDecoder(path);
    // When no decoder could be made, the write is skipped, the result is -1, and takeWriteFailure
    // does nothing.
    const bool written = decoder && decoder->WriteWaveData(output, value);
    takeWriteFailure(decoder.get(), failure);
    return written ? 0 : -1;
}

int SDKUtils::GetVideoThumblist(std::string path, std::string folder, int *value, int seconds,
                                int width, WriteFailure *failure)
{
    DecoderPointer decoder = openDecoder(path);
    const bool written = decoder && decoder->WriteThumbnails(folder, value, seconds, width);
    takeWriteFailure(decoder.get(), failure);
    return written ? 0 : -1;
}

} // namespace VESDKManager
