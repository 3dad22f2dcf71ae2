/*
 * Declares stateless static helpers, so each call stands on its own and no order of calls is
 * needed. They cover splitting a buffer or string into parts, transforms that take their text by
 * value and return a new string, prefix, suffix and part tests, and conversions between text and
 * numbers, times and hex.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VESDKManager {

// Text operations over UTF-8 byte strings. Number readers never throw: a text
// without a leading number reads as 0, and values beyond the type saturate.
class StdStringOperation
{
public:
    static std::vector<std::string> parseStrings(const char *buffer, size_t length, char separator,
                                                 bool skipEmpty);
    // The text is taken by value, so the caller's string is never changed; this overload splits on
    // one character, the next one on a string.
    static std::vector<std::string> parseStrings(std::string text, char separator, bool skipEmpty);
    static std::vector<std::string> parseStrings(std::string text, std::string separator,
                                                 bool skipEmpty);

    static std::string toLower(std::string text);
    static std::string toUpper(std::string text);
    static std::string Replace(std::string text, const std::string &from, const std::string &to);
    static std::string trimRight(std::string text, const std::string &characters);
    static std::string trimLeft(std::string text, const std::string &characters);
    static bool startsWith(const std::string &text, const std::string &prefix);
    static bool endsWith(const std::string &text, const std::string &suffix);
    static bool strStrWith(const std::string &text, const std::string &part);

    static int StringtoInt(const std::string &text);
    static int64_t StringtoInt64(const std::string &text);
    static std::string IntToString(int value);
    static std::string Int64ToString(int64_t value);
    static std::string FloatToString(float value, int decimals);

    // Each of the three time writers takes a signed 64-bit count of microseconds.
    static std::string TimetoString(int64_t microseconds);
    static std::string TimetoString2(int64_t microseconds);
    static std::string TimetoString3(int64_t microseconds);
    static int64_t StringToTime(const std::string &text);
    static int StringToSecond(const std::string &text);

    // The value is an unsigned short, so only 0 to 65535 can be passed; the width is a separate
    // parameter.
    static std::string Int2Hex(unsigned short value, int width);
    static long Hex2Int(const std::string &text);
};

} // namespace VESDKManager
