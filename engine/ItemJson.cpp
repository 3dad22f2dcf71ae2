/*
 * Reads cJSON trees of item texts. Numbers are narrowed into fixed-width integers by truncating
 * the stored double and clamping it to the type's range. An item's kind is found by parsing each
 * "CBaseContext" string member as a JSON text of its own and visiting the "MediaType" members
 * inside it. itemKind and kindAgrees share that walk but count what they see differently, and
 * printing is handed to JsonTextWriter.
 */
#include "engine/ItemJson.h"

#include "engine/JsonTextWriter.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace VESDKManager {
namespace ItemJson {

namespace {

// The double is used rather than the int member. For example, 3e10 read into int32 clamps to
// 2147483647, -2.7 truncates to -2, and NaN or a null node gives 0.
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

bool keyIs(const cJSON *member, const char *key)
{
    return member->string && std::strcmp(member->string, key) == 0;
}

// Calls visit(field, inFirstBase) for every "MediaType" member of the item's
// base objects (the "CBaseContext" strings, each a JSON text of its own).
template <typename Visit> void forEachBaseKind(const cJSON *item, Visit visit)
{
    if (!item)
        return;
    // first turns false after each CBaseContext string that is found, even one that fails to
    // parse. So only members of the first such string are reported as in the first base.
    bool first = true;
    for (const cJSON *member = item->child; member; member = member->next) {
        if (!keyIs(member, "CBaseContext") || !cJSON_IsString(member) || !member->valuestring)
            continue;
        // The parsed base tree is freed at the end of each pass of the loop, so a field handed to
        // visit is valid only during that call.
        const Tree base(cJSON_Parse(member->valuestring));
        for (const cJSON *field = base ? base->child : nullptr; field; field = field->next) {
            if (keyIs(field, "MediaType"))
                visit(field, first);
        }
        first = false;
    }
}

} // namespace

void TreeDeleter::operator()(cJSON *tree) const
{
    cJSON_Delete(tree);
}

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
    return JsonTextWriter::print(value);
}

int32_t itemKind(const cJSON *item)
{
    int count = 0;
    int32_t kind = -1;
    forEachBaseKind(item, [&](const cJSON *field, bool inFirstBase) {
        // Only the first MediaType seen overall is taken, and only when it lies in the first base.
        // A second one anywhere makes count 2, and the result is then -1.
        if (++count == 1 && inFirstBase)
            kind = cJSON_IsNumber(field) ? toInt32(field) : -1;
    });
    return count == 1 ? kind : -1;
}

bool kindAgrees(const cJSON *item, int32_t kind)
{
    int count = 0;
    bool agrees = true;
    forEachBaseKind(item, [&](const cJSON *field, bool) {
        ++count;
        // A MediaType that is not a number does not disagree by itself, but it still counts toward
        // the limit of one.
        if (cJSON_IsNumber(field) && toInt32(field) != kind)
            agrees = false;
    });
    return agrees && count <= 1;
}

int countKey(const cJSON *object, const char *key)
{
    int count = 0;
    if (!object)
        return 0;
    for (const cJSON *member = object->child; member; member = member->next)
        count += keyIs(member, key) ? 1 : 0;
    return count;
}

} // namespace ItemJson
} // namespace VESDKManager
