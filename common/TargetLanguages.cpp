/*
 * Keeps the program's translation targets as a table of untranslated names and codes, built once
 * on first use, with Cantonese kept apart from it. The names are marked with QT_TRANSLATE_NOOP
 * under the "TargetLanguages" context and translated only when asked for. nameOf looks a code up
 * in the table, then in Cantonese, and falls back to the code.
 */
#include "common/TargetLanguages.h"

#include <QCoreApplication>

const QList<TargetLanguages::Language> &TargetLanguages::languages()
{
    static const QList<Language> table{
        {QT_TRANSLATE_NOOP("TargetLanguages", "Chinese"), QStringLiteral("zh-Hans")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "Chinese-TW"), QStringLiteral("zh-TW")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "English"), QStringLiteral("en")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "Japanese"), QStringLiteral("ja")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "Korean"), QStringLiteral("ko")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "French"), QStringLiteral("fr")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "German"), QStringLiteral("de")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "Spanish"), QStringLiteral("es")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "Russian"), QStringLiteral("ru")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "Portuguese"), QStringLiteral("pt")},
        {QT_TRANSLATE_NOOP("TargetLanguages", "Turkish"), QStringLiteral("tr")}};
    return table;
}

const TargetLanguages::Language &TargetLanguages::cantonese()
{
    static const Language language{QT_TRANSLATE_NOOP("TargetLanguages", "Yue"),
                                   QStringLiteral("yue")};
    return language;
}

QString TargetLanguages::translatedName(const Language &language)
{
    // The context must match the one the names were marked with, or the untranslated name comes
    // back.
    return QCoreApplication::translate("TargetLanguages", language.name);
}

QString TargetLanguages::nameOf(const QString &code)
{
    for (const Language &language : languages()) {
        if (language.code == code)
            return translatedName(language);
    }
    // Cantonese is not in the table, so it is checked after it.
    if (code == cantonese().code)
        return translatedName(cantonese());
    // A code no language has, such as "it", comes back as "it".
    return code;
}
