#pragma once

#include "helper/SubtitleBlock.h"

#include <QByteArray>
#include <QString>

// The helper's view of an input SRT file: the cues of the program's shared
// SRT reading, as blocks numbered by their position, so numbers that are out
// of order or repeated in the file still give distinct blocks.
class SrtReader
{
public:
    // The blocks that could be read; when `error` is given it names the first
    // block that could not be (and is left empty when there is none).
    static SubtitleBlockList parse(const QByteArray &bytes, QString *error = nullptr);

    // Reads a file; returns false with a message when it cannot be read or
    // holds a block that cannot be placed in time.
    static bool readFile(const QString &path, SubtitleBlockList *blocks, QString *error);
};
