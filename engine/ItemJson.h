#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct cJSON;

namespace VESDKManager {
namespace ItemJson {

// A parsed JSON tree, freed with its owner.
struct TreeDeleter
{
    void operator()(cJSON *tree) const;
};
using Tree = std::unique_ptr<cJSON, TreeDeleter>;

// A JSON number truncated toward zero into the field's width. Read from the
// double, because the library's int member saturates at 2^31; values beyond
// the field saturate, and a value that is not a finite number reads as 0.
int64_t toInt64(const cJSON *number);
int32_t toInt32(const cJSON *number);

// The formatted print of a JSON value; empty when printing fails.
std::string print(const cJSON *value);

// How many members of an object have this key (exact match).
int countKey(const cJSON *object, const char *key);

// The kind ("MediaType") that an item text's base objects ("CBaseContext"
// strings) give: the first base object's, when the key appears exactly once
// over all of them and is a number; -1 otherwise.
int32_t itemKind(const cJSON *item);

// Whether an item text may be read into an item of class `kind`: its base
// objects name "MediaType" at most once, and a number there equals `kind`.
bool kindAgrees(const cJSON *item, int32_t kind);

} // namespace ItemJson
} // namespace VESDKManager
