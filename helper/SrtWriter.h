#pragma once

#include "helper/SubtitleBlock.h"

#include <QByteArray>

// Writes blocks as UTF-8 SRT in the program's one form (SrtFormat):
// "HH:MM:SS,mmm" times, LF line ends, texts that every reader gets back.
class SrtWriter
{
public:
    static QByteArray toSrt(const SubtitleBlockList &blocks);
};
