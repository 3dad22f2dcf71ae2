#pragma once

#include "helper/SubtitleBlock.h"

#include <QByteArray>
#include <QStringList>

// The translation result file: one JSON object whose members, named by the
// block number, hold "start_time", "end_time" (milliseconds),
// "original_subtitle" and "translated_subtitle", in the blocks' order.
class TranslationResult
{
public:
    // `translations` holds one text per block, in the same order.
    static QByteArray toJson(const SubtitleBlockList &blocks, const QStringList &translations);
};
