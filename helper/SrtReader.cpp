#include "helper/SrtReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

bool parseTimeLine(const QString &line, qint64 *startMs, qint64 *endMs)
{
    const int arrow = line.indexOf(QLatin1String("-->"));
    if (arrow < 0)
        return false;
    // Some writers append position hints after the end time; only the first word counts.
    const QString endPart = line.mid(arrow + 3).trimmed().section(QLatin1Char(' '), 0, 0);
    *startMs = SrtReader::parseTime(line.left(arrow).trimmed());
    *endMs = SrtReader::parseTime(endPart);
    return *startMs >= 0 && *endMs >= 0;
}

} // namespace

qint64 SrtReader::parseTime(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d+):(\\d{1,2}):(\\d{1,2})(?:[,.](\\d{1,9}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    qint64 milliseconds = 0;
    const QString fraction = match.captured(4);
    if (!fraction.isEmpty())
        milliseconds = qRound64(QString(QStringLiteral("0.") + fraction).toDouble() * 1000.0);
    return (match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
            match.captured(3).toLongLong()) *
               1000 +
           milliseconds;
}

SubtitleBlockList SrtReader::parse(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text = QString::fromUtf8(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));

    static const QRegularExpression numberLine(QStringLiteral("^\\s*\\d+\\s*$"));
    SubtitleBlockList blocks;
    int index = 0;
    while (index < lines.size()) {
        // A block starts at its time line; a number line just before it is optional.
        qint64 startMs = 0;
        qint64 endMs = 0;
        if (!parseTimeLine(lines.at(index), &startMs, &endMs)) {
            ++index;
            continue;
        }
        ++index;
        QStringList textLines;
        while (index < lines.size() && !lines.at(index).trimmed().isEmpty()) {
            // A following block without a blank line before it still ends this one.
            qint64 nextStart = 0;
            qint64 nextEnd = 0;
            if (parseTimeLine(lines.at(index), &nextStart, &nextEnd))
                break;
            if (index + 1 < lines.size() && numberLine.match(lines.at(index)).hasMatch() &&
                parseTimeLine(lines.at(index + 1), &nextStart, &nextEnd))
                break;
            textLines.append(lines.at(index));
            ++index;
        }
        SubtitleBlock block;
        block.number = blocks.size() + 1;
        block.startMs = startMs;
        block.endMs = endMs;
        block.text = textLines.join(QLatin1Char('\n'));
        blocks.append(block);
    }
    return blocks;
}

bool SrtReader::readFile(const QString &path, SubtitleBlockList *blocks, QString *error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the input file \"%1\"").arg(path);
        return false;
    }
    *blocks = parse(file.readAll());
    return true;
}
