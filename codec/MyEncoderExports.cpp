// The C entry points of libMyEncoder.so. The engine finds them with dlsym,
// so they are the only symbols the library exports.

#include "codec/MyEncoderLoader.h"
#include "codec/MyEncoderLog.h"
#include "codec/MyVideoDecoder.h"
#include "codec/MyVideoEncoder.h"

#include <new>

extern "C" {
#include <libavutil/log.h>
}

#define MYENCODER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// FFmpeg's notes about every odd packet would flood the application's output.
struct QuietLibraries
{
    QuietLibraries() { av_log_set_level(AV_LOG_ERROR); }
} quietLibraries;
} // namespace

MYENCODER_EXPORT int MyEncoder_InterfaceVersion()
{
    return MyEncoderLoader::kInterfaceVersion;
}

MYENCODER_EXPORT void MyEncoder_SetLogCallback(MyEncoderLogCallback callback)
{
    MyEncoderLog::setCallback(callback);
}

MYENCODER_EXPORT MyUtilsDecoder::VideoDecoderInterface *MyEncoder_CreateDecoder()
{
    return new (std::nothrow) MyVideoDecoder();
}

MYENCODER_EXPORT void MyEncoder_DestroyDecoder(MyUtilsDecoder::VideoDecoderInterface *decoder)
{
    delete static_cast<MyVideoDecoder *>(decoder);
}

MYENCODER_EXPORT MyUtilsEncoder::VideoEncoderInterface *MyEncoder_CreateEncoder()
{
    return new (std::nothrow) MyVideoEncoder();
}

MYENCODER_EXPORT void MyEncoder_DestroyEncoder(MyUtilsEncoder::VideoEncoderInterface *encoder)
{
    delete static_cast<MyVideoEncoder *>(encoder);
}
