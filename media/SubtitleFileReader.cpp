#include "media/SubtitleFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

namespace {

const QLatin1String kArrow("-->");

int digit(QChar c)
{
    const ushort u = c.unicode();
    return u >= '0' && u <= '9' ? int(u - '0') : -1;
}

// Two decimal digits at `at`, or -1.
int twoDigits(const QStringRef &text, int at)
{
    const int high = digit(text.at(at));
    const int low = digit(text.at(at + 1));
    return high < 0 || low < 0 ? -1 : high * 10 + low;
}

bool isFractionMark(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

qint64 toMicroseconds(int hours, int minutes, int seconds, int milliseconds)
{
    return ((qint64(hours) * 3600 + minutes * 60 + seconds) * 1000 + milliseconds) * 1000;
}

// "hh:mm:ss.zzz" in the part's first 12 characters, exactly as a time of day:
// hours up to 23, two digits in every field, three for the milliseconds.
bool parseClockTime(const QStringRef &part, qint64 *time)
{
    if (part.size() < 12)
        return false;
    const QStringRef text = part.left(12);
    if (text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':') ||
        !isFractionMark(text.at(8)))
        return false;
    const int hours = twoDigits(text, 0);
    const int minutes = twoDigits(text, 3);
    const int seconds = twoDigits(text, 6);
    const int hundreds = digit(text.at(9));
    const int rest = twoDigits(text, 10);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
        hundreds < 0 || rest < 0)
        return false;
    *time = toMicroseconds(hours, minutes, seconds, hundreds * 100 + rest);
    return true;
}

// WebVTT's short form "mm:ss.zzz", ended by the part's end or a blank.
bool parseShortTime(const QStringRef &part, qint64 *time)
{
    if (part.size() < 9 || (part.size() > 9 && !part.at(9).isSpace()))
        return false;
    if (part.at(2) != QLatin1Char(':') || !isFractionMark(part.at(5)))
        return false;
    const int minutes = twoDigits(part, 0);
    const int seconds = twoDigits(part, 3);
    const int hundreds = digit(part.at(6));
    const int rest = twoDigits(part, 7);
    if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || hundreds < 0 || rest < 0)
        return false;
    *time = toMicroseconds(0, minutes, seconds, hundreds * 100 + rest);
    return true;
}

bool parseTimePart(const QStringRef &part, qint64 *time, bool hourless)
{
    const QStringRef trimmed = part.trimmed();
    return parseClockTime(trimmed, time) || (hourless && parseShortTime(trimmed, time));
}

bool isNumberLine(const QStringRef &line)
{
    if (line.size() > 10)
        return false;
    bool ok = false;
    line.toInt(&ok, 10);
    return ok;
}

bool isWebVttNote(const QStringRef &line)
{
    return line.startsWith(QLatin1String("NOTE "));
}

// Removes every match of the WebVTT markup the editor drops, in a fixed order:
// inline timestamps with hours, then the bare tags and "&nbsp;".
void removeWebVttMarkup(QString &text)
{
    static const QRegularExpression timestamp(QStringLiteral("<\\d\\d:\\d\\d:\\d\\d.\\d\\d\\d>"));
    static const char *const literals[] = {
        "<a>",   "</a>",      "<c>",       "</c>",      "&nbsp;",    "<i>",    "</i>",    "<u>",
        "</u>",  "<v>",       "</v>",      "<lang>",    "</lang>",   "<ruby>", "</ruby>", "<rt>",
        "</rt>", "<lang en>", "<lang fr>", "<lang de>", "<lang zh>", "<h>",    "<\r>"};
    if (text.contains(QLatin1Char('<')))
        text.remove(timestamp);
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&')))
        return;
    for (const char *literal : literals)
        text.remove(QLatin1String(literal));
}

void decodeEntities(QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return;
    // "&amp;" last, so that "&amp;lt;" stays the text "&lt;".
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

} // namespace

SubtitleFileReader::Format SubtitleFileReader::formatForPath(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    return extension == QLatin1String("vtt") ? WebVtt : Srt;
}

SubtitleFileReader::Outcome SubtitleFileReader::readFile(const QString &path, Format format,
                                                         QVector<SubtitleCue> *cues)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CannotOpen;
    if (file.size() > kMaxFileSize)
        return TooLarge;
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        return TooLarge;
    file.close();
    QVector<SubtitleCue> parsed = parse(bytes, format);
    if (parsed.isEmpty())
        return NoCue;
    if (cues)
        *cues = std::move(parsed);
    return Read;
}

QString SubtitleFileReader::decodeText(const QByteArray &bytes)
{
    QString text;
    // Only a byte-order mark makes the file UTF-16 (or UTF-32); without one,
    // its zero bytes end the text.
    QTextCodec *marked = QTextCodec::codecForUtfText(bytes, nullptr);
    if (marked && marked->mibEnum() != 106) {
        text = marked->toUnicode(bytes);
        const int nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
    } else {
        const int nul = bytes.indexOf('\0');
        text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.contains(QLatin1Char('\r')))
        text.remove(QLatin1Char('\r'));
    return text;
}

bool SubtitleFileReader::parseTimeLine(const QStringRef &line, qint64 *start, qint64 *end,
                                       bool hourless)
{
    const int arrow = line.indexOf(kArrow);
    if (arrow <= 0 || line.indexOf(kArrow, arrow + kArrow.size()) >= 0)
        return false;
    qint64 first = 0;
    qint64 second = 0;
    if (!parseTimePart(line.left(arrow), &first, hourless) ||
        !parseTimePart(line.mid(arrow + kArrow.size()), &second, hourless))
        return false;
    *start = first;
    *end = second;
    return true;
}

bool SubtitleFileReader::parseTimeLine(const QString &line, qint64 *start, qint64 *end,
                                       bool hourless)
{
    return parseTimeLine(QStringRef(&line), start, end, hourless);
}

QVector<SubtitleCue> SubtitleFileReader::parse(const QByteArray &bytes, Format format)
{
    const QString text = decodeText(bytes);
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    const int count = lines.size();
    const bool webVtt = format == WebVtt;

    // Time lines are found once; the walk below asks for them up to twice.
    QVector<qint64> starts(count);
    QVector<qint64> ends(count);
    QVector<bool> isTime(count, false);
    for (int i = 0; i < count; ++i)
        isTime[i] = lines.at(i).contains(kArrow) &&
                    parseTimeLine(lines.at(i), &starts[i], &ends[i], webVtt);

    QVector<SubtitleCue> cues;
    int i = 0;
    while (i < count) {
        if (!isTime.at(i) || (webVtt && isWebVttNote(lines.at(i)))) {
            ++i;
            continue;
        }
        QString body;
        int k = i + 1;
        for (; k < count; ++k) {
            if (isTime.at(k))
                break;
            if (k < count - 1 && isTime.at(k + 1) && isNumberLine(lines.at(k)))
                break;
            body.append(lines.at(k));
            body.append(QLatin1Char('\n'));
        }
        body = body.trimmed();
        if (body.contains(markedTimeArrow()))
            body.replace(markedTimeArrow(), kArrow);
        if (webVtt) {
            removeWebVttMarkup(body);
            decodeEntities(body);
        }
        if (!body.isEmpty())
            cues.append({starts.at(i), ends.at(i), body});
        i = k < count ? k : i + 1;
    }
    return cues;
}

QString SubtitleFileReader::cleanWebVttText(const QString &text)
{
    QString cleaned = text;
    removeWebVttMarkup(cleaned);
    decodeEntities(cleaned);
    return cleaned;
}

const QString &SubtitleFileReader::timeArrowMark()
{
    // A word joiner: invisible, and it keeps "-->" from being found.
    static const QString mark(QChar(0x2060));
    return mark;
}

const QString &SubtitleFileReader::markedTimeArrow()
{
    static const QString marked = QStringLiteral("--") + timeArrowMark() + QStringLiteral(">");
    return marked;
}
