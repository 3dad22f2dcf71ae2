#pragma once

#include <QList>
#include <QString>

// The interface languages: the list the application folder offers, the
// choice kept in the settings and the translation files of a language.
class InterfaceLanguage
{
public:
    struct Entry
    {
        QString code;
        QString name;
    };

    // The application folder's "Lang" folder, where the list and the
    // translation files are.
    static QString folder();

    // "code=name" lines of a language list, in the file's order. Blank lines
    // and lines without "=" are skipped; a list that cannot be read offers
    // English alone.
    static QList<Entry> readConfig(const QString &path);

    // True for a code that may become part of a file name: two letters,
    // optionally "-" or "_" and a region or script of two to four.
    static bool isSafeCode(const QString &code);

    // The code a choice applies, in upper case: the code itself when its
    // translation file is in `langFolder`, else its two-letter language when
    // that has one, else "EN". An unsafe code is never looked up.
    static QString resolve(const QString &langFolder, const QString &code);

    // The "Language" value after `applied` replaced `stored`: a two-letter
    // language keeps the region that followed the old one, a longer code is
    // kept whole.
    static QString storedValueAfter(const QString &stored, const QString &applied);

    // The code start-up asks for: the whole "Language" value, else Chinese or
    // English from the system locale.
    static QString startupCode();

    // Reads and writes the "Language" setting.
    static QString storedValue();
    static void setStoredValue(const QString &value);

    // Loads the translation files of `code` (Qt's own, the custom and the
    // program's, the program's searched first) and installs them; a missing
    // file leaves its translator empty.
    static void install(const QString &langFolder, const QString &code);
};
