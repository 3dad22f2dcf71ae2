/*
 * Reads single values from a JSON object text with cJSON. Each call parses the whole text again,
 * walks the root's direct members, and frees the tree through JsonTree when it returns.
 */
#include "app/services/JsonRecordValues.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

struct JsonDeleter
{
    void operator()(cJSON *node) const { cJSON_Delete(node); }
};
using JsonTree = std::unique_ptr<cJSON, JsonDeleter>;

JsonTree parseObject(const QString &json)
{
    const QByteArray bytes = json.toUtf8();
    JsonTree root(cJSON_ParseWithLength(bytes.constData(), static_cast<size_t>(bytes.size())));
    // A parse failure and a root that is not an object both give null, and the discarded tree is
    // freed.
    if (!cJSON_IsObject(root.get()))
        return nullptr;
    return root;
}

bool hasName(const cJSON *member, const QByteArray &name)
{
    return member->string && name == member->string;
}

} // namespace

QString GetJsonStringValue(const QString &json, const QString &key)
{
    const JsonTree root = parseObject(json);
    if (!root)
        return QString();
    const QByteArray name = key.toUtf8();
    for (const cJSON *member = root->child; member; member = member->next) {
        if (hasName(member, name) && cJSON_IsString(member) && member->valuestring)
            return QString::fromUtf8(member->valuestring);
    }
    return QString();
}

qint64 GetJsonNumberValue(const QString &json, const QString &key)
{
    const JsonTree root = parseObject(json);
    if (!root)
        return 0;
    const QByteArray name = key.toUtf8();
    for (const cJSON *member = root->child; member; member = member->next) {
        if (!hasName(member, name))
            continue;
        // Unlike the string reader, the first member of the name decides here: {"a":"x","a":1}
        // reads as 0. GetJsonStringValue instead skips a non-string member and would read "x" from
        // {"a":1,"a":"x"}.
        if (!cJSON_IsNumber(member))
            return 0;
        // Read from the double: the library's int field saturates at 32 bits.
        const double value = std::trunc(member->valuedouble);
        if (!std::isfinite(value))
            return 0;
        // Values of 2^63 and above clamp to the largest qint64, and -2^63 and below to the
        // smallest; 4294967296.9 truncates to 4294967296.
        if (value >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (value <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(value);
    }
    return 0;
}

QString GetJsonItemType(const QString &json)
{
    return GetJsonStringValue(json, "TYPE");
}
