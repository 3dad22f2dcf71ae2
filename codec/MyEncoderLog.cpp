/*
 * Formats the library's printf-style messages into a 1024-byte buffer, cutting longer ones short,
 * and passes them to the callback the program set. Without one, errors and warnings go to standard
 * error and info messages are dropped. The callback is atomic, so it can be set while other
 * threads log.
 */
#include "codec/MyEncoderLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

extern "C" {
#include <libavutil/error.h>
}

namespace {

std::atomic<MyEncoderLogCallback> g_callback{nullptr};

void emit(int level, const char *format, va_list arguments)
{
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, arguments);
    if (MyEncoderLogCallback callback = g_callback.load()) {
        callback(level, text);
        return;
    }
    if (level != kMyEncoderInfo)
        std::fprintf(stderr, "MyEncoder: %s\n", text);
}

} // namespace

void MyEncoderLog::setCallback(MyEncoderLogCallback callback)
{
    g_callback = callback;
}

void MyEncoderLog::error(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    emit(kMyEncoderError, format, arguments);
    va_end(arguments);
}

void MyEncoderLog::warning(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    emit(kMyEncoderWarning, format, arguments);
    va_end(arguments);
}

void MyEncoderLog::info(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    emit(kMyEncoderInfo, format, arguments);
    va_end(arguments);
}

std::string MyEncoderLog::errorText(int code)
{
    // AV_ERROR_MAX_STRING_SIZE is sized to hold FFmpeg's longest error text.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}
