/*
 * Reads single top-level members from JSON object text and builds new object text, all through
 * cJSON. Each read function parses the whole text, finds one member, converts it and deletes the
 * parse tree before returning, so nothing is kept between calls. JsonRecord instead owns one
 * parsed or new object for its lifetime, appends members in call order and deletes it on
 * destruction. While its object is null, add does nothing and print returns an empty text.
 */
#include "timeline/JsonRecord.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <limits>

namespace {

// The member named `key` of a parsed object, or null.
const cJSON *memberOf(const cJSON *object, const QByteArray &key)
{
    // Text that failed to parse gives a null root, and a non-object root has no members to search;
    // both give null, which the later cJSON type checks treat as false.
    if (!cJSON_IsObject(object))
        return nullptr;
    for (const cJSON *member = object->child; member; member = member->next) {
        // Keys match on their exact UTF-8 bytes, and the first match wins, so a duplicate key
        // later in the text is never read.
        if (member->string && key == member->string)
            return member;
    }
    return nullptr;
}

} // namespace

QString GetJsonStringValue(const QString &json, const QString &key)
{
    cJSON *root = cJSON_Parse(json.toUtf8().constData());
    QString value;
    const QByteArray name = key.toUtf8();
    // The first member of that name that holds a string; members of other
    // types are passed over.
    for (const cJSON *member = cJSON_IsObject(root) ? root->child : nullptr; member;
         member = member->next) {
        if (member->string && name == member->string && cJSON_IsString(member)) {
            value = QString::fromUtf8(member->valuestring);
            break;
        }
    }
    cJSON_Delete(root);
    return value;
}

qint64 GetJsonNumberValue(const QString &json, const QString &key)
{
    cJSON *root = cJSON_Parse(json.toUtf8().constData());
    qint64 value = 0;
    const cJSON *member = memberOf(root, key.toUtf8());
    if (cJSON_IsNumber(member) && std::isfinite(member->valuedouble)) {
        // The double keeps values beyond 32 bits that the int member cuts off.
        const double number = std::trunc(member->valuedouble);
        // The clamp keeps the cast defined: a value of 1e19 reads as the qint64 maximum rather
        // than overflowing.
        if (number >= double(std::numeric_limits<qint64>::max()))
            value = std::numeric_limits<qint64>::max();
        else if (number <= double(std::numeric_limits<qint64>::min()))
            value = std::numeric_limits<qint64>::min();
        else
            value = qint64(number);
    }
    cJSON_Delete(root);
    return value;
}

QString GetJsonItemType(const QString &json)
{
    return GetJsonStringValue(json, "TYPE");
}

JsonRecord::JsonRecord() : m_object(cJSON_CreateObject()) {}

JsonRecord::JsonRecord(const QString &json)
{
    cJSON *root = cJSON_Parse(json.toUtf8().constData());
    // A text that parses to an array or a bare value is deleted here, leaving m_object null so
    // valid() is false.
    if (cJSON_IsObject(root))
        m_object = root;
    else
        cJSON_Delete(root);
}

JsonRecord::~JsonRecord()
{
    cJSON_Delete(m_object);
}

bool JsonRecord::hasString(const char *key) const
{
    return cJSON_IsString(memberOf(m_object, key));
}

bool JsonRecord::hasNumber(const char *key) const
{
    return cJSON_IsNumber(memberOf(m_object, key));
}

JsonRecord &JsonRecord::add(const char *key, const QString &value)
{
    if (m_object)
        cJSON_AddStringToObject(m_object, key, value.toUtf8().constData());
    return *this;
}

JsonRecord &JsonRecord::add(const char *key, const char *value)
{
    if (m_object)
        cJSON_AddStringToObject(m_object, key, value);
    return *this;
}

JsonRecord &JsonRecord::add(const char *key, qint64 value)
{
    if (m_object)
        cJSON_AddNumberToObject(m_object, key, double(value));
    return *this;
}

QString JsonRecord::print() const
{
    if (!m_object)
        return QString();
    // A failed print returns null and yields an empty text.
    char *text = cJSON_Print(m_object);
    const QString printed = text ? QString::fromUtf8(text) : QString();
    cJSON_free(text);
    return printed;
}
