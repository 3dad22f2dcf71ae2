/*
 * Writes formatted JSON text straight into a caller's string, laid out as cJSON's formatted
 * printer lays it out. A stack of Level records notes, for each open container, whether it is an
 * object or an array and whether it has had a member yet. key() writes the newline, comma and tabs
 * before each object member, and beforeValue() writes ", " between array elements. Strings are
 * measured before they are copied, and whole numbers are printed by hand while other numbers go to
 * the library.
 */
#include "engine/JsonTextWriter.h"

#include <cjson/cJSON.h>

#include <array>
#include <cmath>
#include <cstring>

namespace VESDKManager {

namespace {

// How many more bytes the library writes for a byte of a string than the
// byte itself.
constexpr std::array<unsigned char, 256> escapeExtras()
{
    std::array<unsigned char, 256> extra{};
    for (int byte = 0; byte < 32; ++byte)
        extra[size_t(byte)] = 5;
    for (int byte : {'\b', '\t', '\n', '\f', '\r', '"', '\\'})
        extra[size_t(byte)] = 1;
    return extra;
}

constexpr std::array<unsigned char, 256> kEscapeExtra = escapeExtras();

} // namespace

JsonTextWriter::JsonTextWriter(std::string *out) : m_out(out) {}

void JsonTextWriter::beforeValue()
{
    // Nothing is added at top level, or inside an object, where key() has already written the
    // separator.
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
    // The closing brace goes on its own line, one tab less deep than the members. An empty
    // top-level object therefore prints as "{", a line feed, then "}".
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
    // Each member starts on a new line, after a comma if it is not the first, and is indented one
    // tab per open level. For example, a member of a top-level object gets one tab.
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
    // Only the low byte holds the value type. Higher bits carry library flags such as
    // cJSON_IsReference, which must not change the match.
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
    // Measured first, so the text goes into the string in one pass with no
    // growth on the way: item texts are full of line feeds, tabs and quotes.
    size_t escapes = 0;
    for (size_t i = 0; i < length; ++i)
        escapes += kEscapeExtra[static_cast<unsigned char>(text[i])];
    const size_t start = m_out->size();
    // Two more bytes hold the quotes. For example, a, line feed, b needs 3 + 1 + 2 = 6 bytes, with
    // the line feed written as a backslash and n.
    m_out->resize(start + length + escapes + 2);
    char *out = &(*m_out)[start];
    *out++ = '"';
    if (escapes == 0) {
        // A missing key or text comes as a null pointer of length 0, which
        // memcpy must not be handed even for nothing.
        if (length > 0)
            std::memcpy(out, text, length);
        out += length;
    } else {
        for (size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            // Bytes of 128 and up have no entry and pass through unchanged, so UTF-8 text is kept
            // as it is.
            if (!kEscapeExtra[byte]) {
                *out++ = char(byte);
                continue;
            }
            *out++ = '\\';
            switch (byte) {
            case '"':
            case '\\':
                *out++ = char(byte);
                break;
            case '\b':
                *out++ = 'b';
                break;
            case '\f':
                *out++ = 'f';
                break;
            case '\n':
                *out++ = 'n';
                break;
            case '\r':
                *out++ = 'r';
                break;
            case '\t':
                *out++ = 't';
                break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = "0123456789abcdef"[byte >> 4];
                *out++ = "0123456789abcdef"[byte & 15];
                break;
            }
        }
    }
    *out = '"';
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
    // A number that the library cannot turn into a node, or cannot print, adds nothing.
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
