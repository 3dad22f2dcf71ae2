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
    void operator()(MyUtilsDecoder::VideoDecoderInterface *decoder) const
    {
        MyUtilsDecoder::VideoDecoderInterface::delInstance(decoder);
    }
};
using DecoderPointer = std::unique_ptr<MyUtilsDecoder::VideoDecoderInterface, DecoderDeleter>;

DecoderPointer openDecoder(const std::string &path)
{
    CCodecLog::install();
    DecoderPointer decoder(MyUtilsDecoder::VideoDecoderInterface::newInstance());
    if (decoder)
        decoder->OpenFile(path);
    return decoder;
}

} // namespace

int SDKUtils::GetVideoInfo(std::string path, VACoderINFO *info, std::string second)
{
    DecoderPointer decoder = openDecoder(path);
    if (!decoder)
        return -1;
    std::unique_ptr<VACoderINFO> record(decoder->GetMediaInfo(second, -1));
    if (!record)
        return -1;
    if (info)
        *info = *record;
    return 0;
}

int SDKUtils::GetVideoWaveData(std::string path, std::string output, int *value)
{
    DecoderPointer decoder = openDecoder(path);
    return decoder && decoder->WriteWaveData(output, value) ? 0 : -1;
}

int SDKUtils::GetVideoThumblist(std::string path, std::string folder, int *value, int seconds,
                                int width)
{
    DecoderPointer decoder = openDecoder(path);
    return decoder && decoder->WriteThumbnails(folder, value, seconds, width) ? 0 : -1;
}

} // namespace VESDKManager
