#include "engine/CCodecLog.h"

#include "codec/MyEncoderLoader.h"

#include <QtGlobal>

#include <cstring>
#include <mutex>

namespace VESDKManager {

namespace {

// The encoder reports on the thread that called it: the export's own
// failures never take a decoder's message, nor another thread's.
thread_local std::string t_encoderFailure;

void routeMessage(int level, const char *message)
{
    static const char kEncoder[] = "encoder: ";
    if (level == kMyEncoderError && std::strncmp(message, kEncoder, sizeof(kEncoder) - 1) == 0)
        t_encoderFailure = message + sizeof(kEncoder) - 1;
    if (level == kMyEncoderInfo)
        qInfo("MyEncoder: %s", message);
    else
        qWarning("MyEncoder: %s", message);
}

} // namespace

void CCodecLog::install()
{
    static std::once_flag once;
    std::call_once(once, [] { MyEncoderLoader::setLogCallback(&routeMessage); });
}

std::string CCodecLog::takeEncoderFailure()
{
    std::string message;
    message.swap(t_encoderFailure);
    // The reason ends the message, after what it was about (a file, a codec).
    const size_t separator = message.rfind(": ");
    return separator == std::string::npos ? message : message.substr(separator + 2);
}

} // namespace VESDKManager
