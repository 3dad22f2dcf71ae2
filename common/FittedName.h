#pragma once

#include <QString>

// Names the program makes from a file's own name (a partial result, a
// temporary file beside it): they are longer than that name, and a name that
// just fits its folder must not make them too long to be made.
class FittedName
{
public:
    // The longest name, in bytes, that a file of `folder` may have.
    static int longestName(const QString &folder);
    // `name` cut short at a character to at most `bytes` bytes of the
    // file-name encoding.
    static QString cut(QString name, int bytes);
    // `folder` + "/" + `stem` + `tail`, the stem cut short at a character
    // where the name would not fit the folder. A cut stem ends in "~" and
    // eight digits of a digest of the whole stem, so that names that differ
    // only in what was cut stay apart.
    static QString path(const QString &folder, const QString &stem, const QString &tail);
};
