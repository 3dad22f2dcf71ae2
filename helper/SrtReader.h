#pragma once

#include "helper/SubtitleBlock.h"

#include <QByteArray>
#include <QString>

// Reads SRT text as people and programs write it: with or without a UTF-8
// byte-order mark, with LF, CRLF or CR line ends, "," or "." before the
// milliseconds. Blocks keep the file's order and are numbered by position,
// so numbers that are out of order or repeated still give distinct blocks.
class SrtReader
{
public:
    static SubtitleBlockList parse(const QByteArray &bytes);

    // Reads a file; returns false with a message when it cannot be read.
    static bool readFile(const QString &path, SubtitleBlockList *blocks, QString *error);

    // "HH:MM:SS,mmm" or "HH:MM:SS.mmm" (the fraction scaled by its digits);
    // returns -1 when the text is no time stamp.
    static qint64 parseTime(const QString &text);
};
