#pragma once

#include <QList>
#include <QString>

// The languages the program offers to translate subtitles into: their codes
// (what the helper program receives) and their names in the interface
// language.
class TargetLanguages
{
public:
    struct Language
    {
        const char *name; // untranslated
        QString code;
    };

    // The eleven target languages of the tool pages, in the order they list them.
    static const QList<Language> &languages();
    // Beyond those, the editor's translate menu offers Cantonese.
    static const Language &cantonese();
    // The language's name in the interface language.
    static QString translatedName(const Language &language);
    // The translated name of a language code, or the code itself when no
    // language of the program has it.
    static QString nameOf(const QString &code);
};
