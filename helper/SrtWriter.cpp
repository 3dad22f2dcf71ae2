/*
 * Concatenates each block's SrtFormat text in list order, keeping its number, and encodes the
 * whole as UTF-8.
 */
#include "helper/SrtWriter.h"

#include "common/SrtFormat.h"

QByteArray SrtWriter::toSrt(const SubtitleBlockList &blocks)
{
    QString text;
    for (const SubtitleBlock &block : blocks)
        text += SrtFormat::block(block.number, block.startMs, block.endMs, block.text);
    return text.toUtf8();
}
