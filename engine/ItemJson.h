#pragma once

#include <cstdint>
#include <string>

struct cJSON;

namespace VESDKManager {
namespace ItemJson {

// A JSON number truncated toward zero into the field's width. Read from the
// double, because the library's int member saturates at 2^31; values beyond
// the field saturate, and a value that is not a finite number reads as 0.
int64_t toInt64(const cJSON *number);
int32_t toInt32(const cJSON *number);

// The formatted print of a JSON value; empty when printing fails.
std::string print(const cJSON *value);

} // namespace ItemJson
} // namespace VESDKManager
