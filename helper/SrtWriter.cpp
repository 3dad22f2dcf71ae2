#include "helper/SrtWriter.h"

QString SrtWriter::timeText(qint64 milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    const qint64 hours = milliseconds / 3600000;
    const qint64 minutes = milliseconds / 60000 % 60;
    const qint64 seconds = milliseconds / 1000 % 60;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(milliseconds % 1000, 3, 10, QLatin1Char('0'));
}

QByteArray SrtWriter::toSrt(const SubtitleBlockList &blocks)
{
    QString text;
    for (const SubtitleBlock &block : blocks) {
        text += QString::number(block.number) + QLatin1Char('\n');
        text += timeText(block.startMs) + QLatin1String(" --> ") + timeText(block.endMs) +
                QLatin1Char('\n');
        text += block.text + QLatin1String("\n\n");
    }
    return text.toUtf8();
}
