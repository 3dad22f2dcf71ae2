#pragma once

#include "codec/MyEncoder.h"

#include <string>

// The library's messages: each failure says once why it happened, through the
// callback the program set, else on standard error.
class MyEncoderLog
{
public:
    static void setCallback(MyEncoderLogCallback callback);

    static void error(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void info(const char *format, ...) __attribute__((format(printf, 1, 2)));

    // FFmpeg's text for one of its error codes.
    static std::string errorText(int code);
};
