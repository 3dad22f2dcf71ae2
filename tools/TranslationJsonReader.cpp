/*
 * Converts the helper's JSON result into SRT bytes. The text is parsed with cJSON, and each
 * top-level member, in document order, becomes one SRT block numbered from its name. Each block's
 * text is built from the source and translated strings according to the mode. A time that does not
 * fit is refused rather than clamped, while missing or non-string members only leave empty text or
 * zero times.
 */
#include "tools/TranslationJsonReader.h"

#include "common/SrtFormat.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <memory>

namespace {

// Times are kept in milliseconds and handed on in microseconds, so a time
// must stay below this many milliseconds either way.
constexpr double kTimeLimitMs = 9223372036854775.0;

// Sets the reason only when the caller asked for one and always returns false, so callers can
// return its result directly.
bool refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// The member's number truncated to whole milliseconds; false when it is
// beyond what the time type holds.
bool readTime(const cJSON *block, const char *key, qint64 *milliseconds)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(block, key);
    // A missing or non-number member is no error: the time keeps its prior value, which is zero in
    // toSrt.
    if (!cJSON_IsNumber(item))
        return true;
    // Truncation drops fractions toward zero, so 1500.9 becomes 1500 and -0.5 becomes 0; NaN and
    // infinities are refused along with out-of-range values.
    const double value = std::trunc(item->valuedouble);
    if (!std::isfinite(value) || value >= kTimeLimitMs || value <= -kTimeLimitMs)
        return false;
    *milliseconds = static_cast<qint64>(value);
    return true;
}

} // namespace

bool TranslationJsonReader::toSrt(const QByteArray &json, int mode, QByteArray *srt, QString *error)
{
    // The tree is freed on every return, refusals included, and the parse that takes a length
    // needs no terminating zero.
    const std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(
        cJSON_ParseWithLength(json.constData(), static_cast<size_t>(json.size())), cJSON_Delete);
    // Only an object of numbered blocks is a translation result.
    if (!root || !cJSON_IsObject(root.get()))
        return refuse(error, QStringLiteral("the text is no JSON object"));

    // These three lead bytes are written once, even when the object holds no members.
    QByteArray out("\xEF\xBB\xBF");
    for (const cJSON *block = root->child; block; block = block->next) {
        // An empty member name keeps -1; a name that is not a base-10 integer, such as "a1", gives
        // 0 and leaves that block's texts and times unread, yet it still yields a block.
        int number = -1;
        bool named = false;
        const QString name = QString::fromUtf8(block->string ? block->string : "");
        if (!name.isEmpty()) {
            number = name.toInt(&named, 10);
            if (!named)
                number = 0;
        }
        qint64 start = 0;
        qint64 end = 0;
        QString source;
        QString translated;
        if (named && cJSON_IsObject(block)) {
            const cJSON *item = cJSON_GetObjectItemCaseSensitive(block, "original_subtitle");
            if (cJSON_IsString(item))
                source = QString::fromUtf8(item->valuestring);
            item = cJSON_GetObjectItemCaseSensitive(block, "translated_subtitle");
            if (cJSON_IsString(item))
                translated = QString::fromUtf8(item->valuestring);
            if (!readTime(block, "start_time", &start) || !readTime(block, "end_time", &end)) {
                return refuse(
                    error, QStringLiteral("block %1 has a time beyond what can be held").arg(name));
            }
        }
        QString text;
        // With source "Hello" and translation "Hallo", mode 1 gives "Hello\nHallo", mode 2 gives
        // "Hallo\nHello", and any other mode gives "Hallo".
        if (mode == 1)
            text = source + QLatin1Char('\n') + translated;
        else if (mode == 2)
            text = translated + QLatin1Char('\n') + source;
        else
            text = translated;
        // Each block is appended as UTF-8; `srt` is assigned only after the last one, so a refusal
        // leaves it as it was.
        out += SrtFormat::block(number, start, end, text).toUtf8();
    }
    *srt = out;
    return true;
}
