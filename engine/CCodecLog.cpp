#include "engine/CCodecLog.h"

#include "codec/MyEncoderLoader.h"

#include <QtGlobal>

#include <mutex>

namespace VESDKManager {

namespace {

void routeMessage(int level, const char *message)
{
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

} // namespace VESDKManager
