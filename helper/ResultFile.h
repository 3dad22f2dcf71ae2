#pragma once

#include <QByteArray>
#include <QString>

// Writes a result file under a temporary name and renames it into place, so
// a helper that is killed midway never leaves a partial result behind.
class ResultFile
{
public:
    static bool write(const QString &path, const QByteArray &bytes, QString *error);
    // Whether `write` could create the file, tried the same way and undone.
    static bool checkCreatable(const QString &path, QString *error);
};
