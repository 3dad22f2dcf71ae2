#pragma once

#include <QByteArray>
#include <QString>

// Turns the helper program's translation result, a JSON object with one
// member per subtitle block ("start_time", "end_time" in milliseconds,
// "original_subtitle", "translated_subtitle"), into SRT text.
class TranslationJsonReader
{
public:
    // Mode 1 writes the source text over the translation, mode 2 the
    // translation over the source, any other mode the translation alone.
    // False, with `error` saying why, when the text is no JSON object or a
    // block's time does not fit the time type (it is never wrapped or clamped).
    static bool toSrt(const QByteArray &json, int mode, QByteArray *srt, QString *error = nullptr);
};
