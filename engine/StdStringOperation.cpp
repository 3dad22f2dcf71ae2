/*
 * String helpers on std::string: splitting through splitString, case changes, replacing and
 * trimming, prefix and suffix tests, number parsing that saturates instead of overflowing, and
 * printing and parsing clock times. Times are held in microseconds. clockFields breaks one into
 * hours, minutes, seconds and milliseconds for the three TimetoString forms. readClockText takes
 * an "[h:]m:s" text with an optional fraction apart for StringToTime and StringToSecond.
 */
#include "engine/StdStringOperation.h"

#include "engine/EngineUtils.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VESDKManager {

namespace {

// The leading base-10 integer of text, saturated to the long long range;
// 0 when the text does not start with one.
long long leadingInteger(const std::string &text)
{
    errno = 0;
    char *end = nullptr;
    // strtoll skips leading white space, accepts an optional sign, and clamps to LLONG_MAX or
    // LLONG_MIN on overflow. For example, " 42abc" gives 42 and "x1" gives 0.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    return value;
}

int saturateToInt(long long value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

struct ClockFields
{
    int hours;
    int minutes;
    int seconds;
    int milliseconds;
};

ClockFields clockFields(int64_t t)
{
    ClockFields fields;
    // Each field is the time divided by its unit, taken modulo its range. For example, 3723456789
    // microseconds gives 1 hour, 2 minutes, 3 seconds and 456 milliseconds.
    fields.hours = static_cast<int>((t / 3600000000LL) % 60);
    fields.minutes = static_cast<int>((t / 60000000LL) % 60);
    fields.seconds = static_cast<int>((t / 1000000LL) % 60);
    fields.milliseconds = static_cast<int>((t / 1000LL) % 1000);
    return fields;
}

// Hours, minutes and seconds of a "[h:]m:s[.,]fraction" text, with the fraction
// as milliseconds; a text of another shape gives zeros.
void readClockText(const std::string &text, int64_t *hours, int64_t *minutes, int64_t *seconds,
                   int64_t *fraction)
{
    // A comma is tried before a dot. For example, "01:02:03,500" splits into "01:02:03" and "500",
    // a fraction of 500 ms. The fraction's digits are read as milliseconds as they stand, so ".5"
    // gives 5.
    std::vector<std::string> pieces = splitString(text, ",", true);
    if (pieces.size() < 2)
        pieces = splitString(text, ".", true);
    std::string clock = text;
    *fraction = 0;
    // A text with more than one comma or dot keeps no fraction, and the whole text is split at its
    // colons.
    if (pieces.size() == 2) {
        *fraction = leadingInteger(pieces[1]);
        clock = pieces[0];
    }
    const std::vector<std::string> parts = splitString(clock, ":", true);
    *hours = *minutes = *seconds = 0;
    // Two parts are minutes and seconds, and three are hours, minutes and seconds. Any other count
    // leaves all three at zero.
    if (parts.size() == 2) {
        *minutes = leadingInteger(parts[0]);
        *seconds = leadingInteger(parts[1]);
    } else if (parts.size() == 3) {
        *hours = leadingInteger(parts[0]);
        *minutes = leadingInteger(parts[1]);
        *seconds = leadingInteger(parts[2]);
    }
}

} // namespace

std::vector<std::string> StdStringOperation::parseStrings(const char *buffer, size_t length,
                                                          char separator, bool skipEmpty)
{
    // strnlen stops at the first zero byte within length, so the buffer need not be terminated. A
    // null buffer gives an empty text.
    const std::string text = buffer ? std::string(buffer, strnlen(buffer, length)) : std::string();
    return splitString(text, std::string(1, separator), skipEmpty);
}

std::vector<std::string> StdStringOperation::parseStrings(std::string text, char separator,
                                                          bool skipEmpty)
{
    return splitString(std::move(text), std::string(1, separator), skipEmpty);
}

std::vector<std::string> StdStringOperation::parseStrings(std::string text, std::string separator,
                                                          bool skipEmpty)
{
    return splitString(std::move(text), std::move(separator), skipEmpty);
}

std::string StdStringOperation::toLower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string StdStringOperation::toUpper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string StdStringOperation::Replace(std::string text, const std::string &from,
                                        const std::string &to)
{
    if (from.empty())
        return text;
    std::string::size_type at = 0;
    // The search resumes after the inserted text, so a replacement that contains from is not
    // replaced again. For example, replacing "a" with "aa" in "aa" gives "aaaa".
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

std::string StdStringOperation::trimRight(std::string text, const std::string &characters)
{
    if (characters.empty())
        return text;
    const std::string::size_type last = text.find_last_not_of(characters);
    // When every character is in the set, find_last_not_of gives npos and the whole text is
    // erased.
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

std::string StdStringOperation::trimLeft(std::string text, const std::string &characters)
{
    if (characters.empty())
        return text;
    const std::string::size_type first = text.find_first_not_of(characters);
    text.erase(0, first == std::string::npos ? text.size() : first);
    return text;
}

bool StdStringOperation::startsWith(const std::string &text, const std::string &prefix)
{
    // An empty prefix or an empty text gives false here, whereas strStrWith treats an empty part
    // as found.
    if (text.empty() || prefix.empty() || text.size() < prefix.size())
        return false;
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool StdStringOperation::endsWith(const std::string &text, const std::string &suffix)
{
    if (text.empty() || suffix.empty() || text.size() < suffix.size())
        return false;
    return text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StdStringOperation::strStrWith(const std::string &text, const std::string &part)
{
    if (part.empty())
        return true;
    return text.find(part) != std::string::npos;
}

int StdStringOperation::StringtoInt(const std::string &text)
{
    return saturateToInt(leadingInteger(text));
}

int64_t StdStringOperation::StringtoInt64(const std::string &text)
{
    return leadingInteger(text);
}

std::string StdStringOperation::IntToString(int value)
{
    return std::to_string(value);
}

std::string StdStringOperation::Int64ToString(int64_t value)
{
    return std::to_string(value);
}

std::string StdStringOperation::FloatToString(float value, int decimals)
{
    const char *format = "%f";
    switch (decimals) {
    case 2:
        format = "%0.2f";
        break;
    case 3:
        format = "%0.3f";
        break;
    case 4:
        format = "%0.4f";
        break;
    case 5:
        format = "%0.5f";
        break;
    case 6:
        format = "%0.6f";
        break;
    default:
        break;
    }
    // The length is measured first with a null buffer. The text is then printed into a string one
    // byte longer, for the terminating zero that resize drops. Decimals other than 2 to 6 use %f,
    // which gives six places.
    const int needed = std::snprintf(nullptr, 0, format, static_cast<double>(value));
    if (needed <= 0)
        return std::string();
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, static_cast<double>(value));
    text.resize(static_cast<size_t>(needed));
    return text;
}

std::string StdStringOperation::TimetoString(int64_t microseconds)
{
    const ClockFields f = clockFields(microseconds);
    char text[64];
    // Prints hours, minutes and seconds with two digits each; for example, 3723456789 gives
    // "01:02:03".
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", f.hours, ':', f.minutes, ':', f.seconds);
    return text;
}

std::string StdStringOperation::TimetoString2(int64_t microseconds)
{
    const ClockFields f = clockFields(microseconds);
    char text[64];
    // Prints hundredths, taken from milliseconds / 10; for example, 456 ms prints as "45".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", f.hours, f.minutes, f.seconds,
                  f.milliseconds / 10);
    return text;
}

std::string StdStringOperation::TimetoString3(int64_t microseconds)
{
    const ClockFields f = clockFields(microseconds);
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", f.hours, f.minutes, f.seconds,
                  f.milliseconds);
    return text;
}

int64_t StdStringOperation::StringToTime(const std::string &text)
{
    int64_t hours, minutes, seconds, fraction;
    readClockText(text, &hours, &minutes, &seconds, &fraction);
    // Summed in 64 bits so that long or absurd texts cannot overflow.
    const long double total =
        (static_cast<long double>(hours) * 3600 + static_cast<long double>(minutes) * 60 +
         static_cast<long double>(seconds)) *
            1000 +
        static_cast<long double>(fraction);
    // The total is in milliseconds, and 1000 times that gives microseconds. For example,
    // "1:02:03.5" gives 3723005 ms, which is 3723005000 µs. Totals beyond the int64 range clamp to
    // INT64_MAX or INT64_MIN.
    const long double micro = total * 1000;
    if (micro >= static_cast<long double>(INT64_MAX))
        return INT64_MAX;
    if (micro <= static_cast<long double>(INT64_MIN))
        return INT64_MIN;
    return static_cast<int64_t>(micro);
}

int StdStringOperation::StringToSecond(const std::string &text)
{
    int64_t hours, minutes, seconds, fraction;
    readClockText(text, &hours, &minutes, &seconds, &fraction);
    const long double total = static_cast<long double>(hours) * 3600 +
                              static_cast<long double>(minutes) * 60 +
                              static_cast<long double>(seconds);
    // The fraction is read but not used; for example, "02:30,900" gives 150 seconds.
    if (total >= INT_MAX)
        return INT_MAX;
    if (total <= INT_MIN)
        return INT_MIN;
    return static_cast<int>(total);
}

std::string StdStringOperation::Int2Hex(unsigned short value, int width)
{
    (void)width;
    char text[16];
    // Prints four uppercase hex digits with leading zeros; for example, 255 gives "00FF".
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned int>(value));
    return text;
}

long StdStringOperation::Hex2Int(const std::string &text)
{
    // In base 16, strtol accepts an optional "0x" prefix and stops at the first character that is
    // not a hex digit. A text with no hex digits gives 0.
    return std::strtol(text.c_str(), nullptr, 16);
}

} // namespace VESDKManager
