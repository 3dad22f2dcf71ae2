#include "engine/JsonTextWriter.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstring>

namespace VESDKManager {

namespace {

// What the library writes for a byte of a string, "" for a byte it copies.
const char *escapeOf(unsigned char byte)
{
    static const char *const controls[32] = {
        "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
    if (byte < 32)
        return controls[byte];
    if (byte == '"')
        return "\\\"";
    if (byte == '\\')
        return "\\\\";
    return "";
}

} // namespace

JsonTextWriter::JsonTextWriter(std::string *out) : m_out(out) {}

void JsonTextWriter::beforeValue()
{
    if (m_levels.empty() || m_levels.back().inObject)
        return;
    if (!m_levels.back().empty)
        m_out->append(", ");
    m_levels.back().empty = false;
}

void JsonTextWriter::beginObject()
{
    beforeValue();
    m_out->push_back('{');
    m_levels.push_back({true, true});
}

void JsonTextWriter::endObject()
{
    m_out->push_back('\n');
    appendTabs(m_levels.size() - 1);
    m_out->push_back('}');
    m_levels.pop_back();
}

void JsonTextWriter::beginArray()
{
    beforeValue();
    m_out->push_back('[');
    m_levels.push_back({false, true});
}

void JsonTextWriter::endArray()
{
    m_out->push_back(']');
    m_levels.pop_back();
}

void JsonTextWriter::key(const char *name)
{
    Level &level = m_levels.back();
    m_out->append(level.empty ? "\n" : ",\n");
    level.empty = false;
    appendTabs(m_levels.size());
    appendString(name, name ? std::strlen(name) : 0);
    m_out->append(":\t");
}

void JsonTextWriter::value(const char *text)
{
    beforeValue();
    appendString(text, text ? std::strlen(text) : 0);
}

void JsonTextWriter::value(const std::string &text)
{
    beforeValue();
    appendString(text.data(), text.size());
}

void JsonTextWriter::value(double number)
{
    beforeValue();
    appendNumber(number);
}

void JsonTextWriter::value(const cJSON *tree)
{
    if (!tree)
        return;
    switch (tree->type & 0xFF) {
    case cJSON_Object:
        beginObject();
        for (const cJSON *member = tree->child; member; member = member->next) {
            key(member->string);
            value(member);
        }
        endObject();
        break;
    case cJSON_Array:
        beginArray();
        for (const cJSON *element = tree->child; element; element = element->next)
            value(element);
        endArray();
        break;
    case cJSON_String:
        value(tree->valuestring);
        break;
    case cJSON_Number:
        value(tree->valuedouble);
        break;
    case cJSON_True:
        beforeValue();
        m_out->append("true");
        break;
    case cJSON_False:
        beforeValue();
        m_out->append("false");
        break;
    case cJSON_NULL:
        beforeValue();
        m_out->append("null");
        break;
    case cJSON_Raw:
        beforeValue();
        if (tree->valuestring)
            m_out->append(tree->valuestring);
        break;
    default:
        break;
    }
}

std::string JsonTextWriter::print(const cJSON *tree)
{
    std::string text;
    JsonTextWriter writer(&text);
    writer.value(tree);
    return text;
}

void JsonTextWriter::appendString(const char *text, size_t length)
{
    m_out->reserve(m_out->size() + length + 2);
    m_out->push_back('"');
    size_t copied = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 32 && byte != '"' && byte != '\\')
            continue;
        m_out->append(text + copied, i - copied);
        m_out->append(escapeOf(byte));
        copied = i + 1;
    }
    m_out->append(text + copied, length - copied);
    m_out->push_back('"');
}

void JsonTextWriter::appendNumber(double number)
{
    // Whole numbers of up to 15 digits print as their digits; the library's
    // own printer decides every other case (fractions, exponents, -0, NaN).
    if (std::isfinite(number) && std::fabs(number) < 1e15 && number == std::trunc(number) &&
        !(number == 0 && std::signbit(number))) {
        long long whole = static_cast<long long>(number);
        char digits[24];
        char *end = digits + sizeof(digits);
        char *at = end;
        const bool negative = whole < 0;
        unsigned long long magnitude = static_cast<unsigned long long>(whole);
        if (negative)
            magnitude = 0ULL - magnitude;
        do {
            *--at = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (negative)
            *--at = '-';
        m_out->append(at, size_t(end - at));
        return;
    }
    cJSON *node = cJSON_CreateNumber(number);
    char *printed = node ? cJSON_PrintUnformatted(node) : nullptr;
    if (printed)
        m_out->append(printed);
    cJSON_free(printed);
    cJSON_Delete(node);
}

void JsonTextWriter::appendTabs(size_t count)
{
    m_out->append(count, '\t');
}

} // namespace VESDKManager
