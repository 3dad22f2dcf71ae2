#include "engine/ItemJson.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace VESDKManager {
namespace ItemJson {

namespace {

template <typename Integer> Integer truncated(const cJSON *number)
{
    if (!number)
        return 0;
    const double value = number->valuedouble;
    if (!std::isfinite(value))
        return 0;
    // Compared in long double, where both limits of int64 are exact enough
    // to keep the conversion below defined.
    const long double wide = std::trunc(static_cast<long double>(value));
    if (wide >= static_cast<long double>(std::numeric_limits<Integer>::max()))
        return std::numeric_limits<Integer>::max();
    if (wide <= static_cast<long double>(std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::min();
    return static_cast<Integer>(wide);
}

} // namespace

int64_t toInt64(const cJSON *number)
{
    return truncated<int64_t>(number);
}

int32_t toInt32(const cJSON *number)
{
    return truncated<int32_t>(number);
}

std::string print(const cJSON *value)
{
    char *printed = cJSON_Print(value);
    if (!printed)
        return std::string();
    std::string text(printed);
    cJSON_free(printed);
    return text;
}

} // namespace ItemJson
} // namespace VESDKManager
