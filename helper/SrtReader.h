#pragma once

#include "helper/SubtitleBlock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The helper's view of an input SRT file: the cues of the program's shared
// SRT reading, as blocks numbered by their place among the file's blocks, so
// numbers that are out of order or repeated in the file still give distinct
// blocks. A block that cannot be read is left out and keeps its number
// unused, so that the blocks after it keep theirs.
class SrtReader
{
public:
    // The blocks that could be read; `refused` (when given) gets one message
    // for each block that could not be, naming the block and its line.
    static SubtitleBlockList parse(const QByteArray &bytes, QStringList *refused = nullptr);

    // Reads a file; returns false with a message when it cannot be read.
    static bool readFile(const QString &path, SubtitleBlockList *blocks, QStringList *refused,
                         QString *error);
};
