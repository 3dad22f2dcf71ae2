#pragma once

#include "helper/SubtitleBlock.h"

#include <QByteArray>
#include <QString>

// Writes blocks as UTF-8 SRT with "HH:MM:SS,mmm" times and LF line ends.
class SrtWriter
{
public:
    static QByteArray toSrt(const SubtitleBlockList &blocks);
    static QString timeText(qint64 milliseconds);
};
