#include "common/SrtFormat.h"

#include "common/SrtMarkup.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>
#include <limits>

namespace {

// The program keeps times as 64-bit counts of microseconds: a time read here
// must still fit when it is turned into one.
constexpr qint64 kMaximumTime = std::numeric_limits<qint64>::max() / 1000;

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isAllDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

// Which half of UTF-16 code units holds the zero bytes of mostly-Latin text:
// 0 for none, 1 for little-endian, 2 for big-endian.
int guessUtf16(const QByteArray &bytes)
{
    const int length = std::min(bytes.size(), 4000) & ~1;
    if (length < 4)
        return 0;
    int evenZeros = 0;
    int oddZeros = 0;
    for (int i = 0; i < length; i += 2) {
        evenZeros += bytes.at(i) == '\0';
        oddZeros += bytes.at(i + 1) == '\0';
    }
    const int units = length / 2;
    if (oddZeros * 10 >= units * 3 && evenZeros * 10 < units)
        return 1;
    if (evenZeros * 10 >= units * 3 && oddZeros * 10 < units)
        return 2;
    return 0;
}

// The UTF-16 and UTF-32 decoders pass a surrogate without its partner
// through; no encoder writes one back, so the text would change on its way
// to a file. The replacement character is what the UTF-8 reader makes of it.
void replaceLoneSurrogates(QString &text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            text[i] = QChar::ReplacementCharacter;
    }
}

// Which order of UTF-32 units the bytes are in: 0 for none, 1 for
// little-endian, 2 for big-endian. Every unit must be a code point, and text
// outside the rarely used planes has its top two bytes zero.
int guessUtf32(const QByteArray &bytes)
{
    if (bytes.size() < 8 || bytes.size() % 4 != 0)
        return 0;
    const int length = std::min(bytes.size(), 4000) & ~3;
    const auto fits = [&](int top, int plane) {
        int basic = 0;
        for (int i = 0; i < length; i += 4) {
            if (bytes.at(i + top) != '\0' || uchar(bytes.at(i + plane)) > 0x10)
                return false;
            basic += bytes.at(i + plane) == '\0';
        }
        return basic * 10 >= (length / 4) * 9;
    };
    if (fits(3, 2))
        return 1;
    if (fits(0, 1))
        return 2;
    return 0;
}

enum class Stamp { Read, Invalid, TooLarge };

// Reads one time stamp from `position` on and leaves `position` after it.
Stamp readStamp(QStringView text, int &position, bool hoursOptional, qint64 *milliseconds)
{
    qint64 fields[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    bool tooLarge = false;
    for (;;) {
        const int first = position;
        qint64 value = 0;
        for (; position < text.size() && isDigit(text[position]); ++position) {
            const int digit = text[position].unicode() - '0';
            if (value > (kMaximumTime - digit) / 10)
                tooLarge = true;
            else
                value = value * 10 + digit;
        }
        if (position == first)
            return Stamp::Invalid;
        fields[count] = value;
        digits[count] = position - first;
        ++count;
        if (count < 3 && position < text.size() && text[position] == QLatin1Char(':')) {
            ++position;
            continue;
        }
        break;
    }
    if (count < 2 || (count == 2 && !hoursOptional))
        return Stamp::Invalid;
    const qint64 hours = count == 3 ? fields[0] : 0;
    const qint64 minutes = fields[count - 2];
    const qint64 seconds = fields[count - 1];
    if (digits[count - 2] > 2 || digits[count - 1] > 2 || minutes > 59 || seconds > 59)
        return Stamp::Invalid;

    qint64 fraction = 0;
    if (position < text.size() &&
        (text[position] == QLatin1Char(',') || text[position] == QLatin1Char('.'))) {
        ++position;
        const int first = position;
        // A fraction of a second: ",5" is 500 ms; digits past the third are dropped.
        int scale = 100;
        for (; position < text.size() && isDigit(text[position]); ++position) {
            fraction += (text[position].unicode() - '0') * scale;
            scale /= 10;
        }
        if (position == first)
            return Stamp::Invalid;
    }
    if (tooLarge)
        return Stamp::TooLarge;
    const qint64 rest = minutes * 60000 + seconds * 1000 + fraction;
    if (hours > (kMaximumTime - rest) / 3600000)
        return Stamp::TooLarge;
    *milliseconds = hours * 3600000 + rest;
    return Stamp::Read;
}

// Where "-->" starts in `text`, or -1; a plain scan, as this runs on every line.
int findArrow(QStringView text)
{
    const QChar *data = text.data();
    const int last = int(text.size()) - 3;
    for (int i = 0; i <= last; ++i) {
        if (data[i].unicode() == '-' && data[i + 1].unicode() == '-' &&
            data[i + 2].unicode() == '>')
            return i;
    }
    return -1;
}

// A word joiner inside the arrow: invisible, and no reader finds "-->" in it.
const QString kMarkedArrow = QStringLiteral("--\u2060>");
const QChar kMark(0x2060);

bool isBlankAt(QStringView text, int position)
{
    return position >= text.size() || text[position].isSpace();
}

QString translated(const char *text)
{
    return QCoreApplication::translate("SrtFormat", text);
}

// The lines of a text one after the other, without their line ends (LF,
// CRLF or CR), trimmed; a line end at the very end starts no further line.
// Read as the parser goes, so no list of a large file's lines is kept.
class LineReader
{
public:
    explicit LineReader(const QString &text) : m_data(text.constData()), m_size(text.size()) {}

    bool next(QStringView *line)
    {
        if (m_position >= m_size)
            return false;
        const int start = m_position;
        int end = start;
        while (end < m_size && m_data[end].unicode() != '\n' && m_data[end].unicode() != '\r')
            ++end;
        *line = QStringView(m_data + start, end - start).trimmed();
        m_position = end + 1;
        if (end + 1 < m_size && m_data[end].unicode() == '\r' && m_data[end + 1].unicode() == '\n')
            ++m_position;
        return true;
    }

private:
    const QChar *m_data;
    int m_size;
    int m_position = 0;
};

bool startsWebVttBlock(QStringView line)
{
    for (const char *keyword : {"NOTE", "STYLE", "REGION"}) {
        const QLatin1String word(keyword);
        if (line.startsWith(word) && isBlankAt(line, word.size()))
            return true;
    }
    return false;
}

// WebVTT cue text in the terms of SRT: the spans that only name a voice,
// class, language or ruby annotation and the time tags go (their text
// stays), italic, bold and underline stay without their classes, and the
// entities become their characters.
QString fromWebVtt(const QString &text)
{
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            QString decoded;
            if (const int length = SrtMarkup::entityAt(text, i, &decoded)) {
                out += decoded;
                i += length - 1;
                continue;
            }
        } else if (c == QLatin1Char('<')) {
            const int close = text.indexOf(QLatin1Char('>'), i + 1);
            const int lineEnd = text.indexOf(QLatin1Char('\n'), i + 1);
            if (close >= 0 && (lineEnd < 0 || close < lineEnd)) {
                QStringView tag(text.constData() + i + 1, close - i - 1);
                const bool closing = tag.startsWith(QLatin1Char('/'));
                if (closing)
                    tag = tag.mid(1);
                int nameLength = 0;
                while (nameLength < tag.size() && tag[nameLength] != QLatin1Char('.') &&
                       !tag[nameLength].isSpace())
                    ++nameLength;
                const QStringView name = tag.left(nameLength);
                if (name == QLatin1String("i") || name == QLatin1String("b") ||
                    name == QLatin1String("u")) {
                    out += QLatin1Char('<');
                    if (closing)
                        out += QLatin1Char('/');
                    out += name;
                    out += QLatin1Char('>');
                }
                i = close;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void appendLine(QString &text, QStringView line, bool mayBeMarked)
{
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    if (mayBeMarked && line.contains(kMark))
        text += line.toString().replace(kMarkedArrow, QLatin1String("-->"));
    else
        text += line;
}

} // namespace

QString SrtProblem::text() const
{
    return translated(QT_TRANSLATE_NOOP("SrtFormat", "Line %1: %2")).arg(line).arg(message);
}

QString SrtDocument::firstProblemText() const
{
    return problems.isEmpty() ? QString() : problems.first().text();
}

QString SrtFormat::decode(const QByteArray &bytes)
{
    QString text;
    bool wide = true; // UTF-16 or UTF-32
    if (QTextCodec *codec = QTextCodec::codecForUtfText(bytes, nullptr)) {
        text = codec->toUnicode(bytes);
        wide = codec->mibEnum() != 106; // UTF-8
    } else if (const int order = guessUtf32(bytes)) {
        text = QTextCodec::codecForName(order == 1 ? "UTF-32LE" : "UTF-32BE")->toUnicode(bytes);
    } else {
        switch (guessUtf16(bytes)) {
        case 1:
            text = QTextCodec::codecForName("UTF-16LE")->toUnicode(bytes);
            break;
        case 2:
            text = QTextCodec::codecForName("UTF-16BE")->toUnicode(bytes);
            break;
        default:
            text = QString::fromUtf8(bytes.constData(), bytes.size());
            wide = false;
            break;
        }
    }
    if (wide)
        replaceLoneSurrogates(text);
    // The mark is no text; a NUL is never meant as text and must not end it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.contains(QChar(0)))
        text.remove(QChar(0));
    return text;
}

qint64 SrtFormat::parseTime(QStringView text, bool hoursOptional)
{
    const QStringView stamp = text.trimmed();
    int position = 0;
    qint64 milliseconds = 0;
    if (readStamp(stamp, position, hoursOptional, &milliseconds) != Stamp::Read ||
        position != stamp.size())
        return -1;
    return milliseconds;
}

SrtFormat::TimeLine SrtFormat::parseTimeLine(QStringView line, qint64 *startMs, qint64 *endMs,
                                             QString *problem, bool hoursOptional)
{
    const QStringView text = line.trimmed();
    const int arrow = findArrow(text);
    if (arrow < 0)
        return TimeLine::NotATimeLine;
    // Only a line that starts like a time is meant as a time line; any other
    // line with an arrow in it is text.
    const QStringView left = text.left(arrow).trimmed();
    if (left.isEmpty() || !isDigit(left.front()) || !left.contains(QLatin1Char(':')))
        return TimeLine::NotATimeLine;

    const auto refuse = [&](Stamp result, QStringView stamp) {
        if (problem) {
            *problem =
                result == Stamp::TooLarge
                    ? translated(QT_TRANSLATE_NOOP("SrtFormat", "the time \"%1\" is too large"))
                          .arg(stamp.toString())
                    : translated(QT_TRANSLATE_NOOP("SrtFormat", "cannot read the time line \"%1\""))
                          .arg(text.toString());
        }
        return TimeLine::Malformed;
    };
    int position = 0;
    qint64 start = 0;
    Stamp result = readStamp(left, position, hoursOptional, &start);
    if (result != Stamp::Read || position != left.size())
        return refuse(result, left);

    QStringView right = text.mid(arrow + 3).trimmed();
    // Position hints may follow the end time after a blank.
    int endOfStamp = 0;
    while (endOfStamp < right.size() && !right[endOfStamp].isSpace())
        ++endOfStamp;
    right = right.left(endOfStamp);
    position = 0;
    qint64 end = 0;
    result = readStamp(right, position, hoursOptional, &end);
    if (result != Stamp::Read || position != right.size())
        return refuse(result, right);
    *startMs = start;
    *endMs = end;
    return TimeLine::Read;
}

SrtDocument SrtFormat::parseText(const QString &text)
{
    // Each line with what it is, read one ahead, so that a line can look at
    // the one after it.
    struct Line
    {
        bool exists = false;
        QStringView text;
        SrtFormat::TimeLine timeLine = TimeLine::NotATimeLine;
        qint64 startMs = 0;
        qint64 endMs = 0;
    };
    LineReader reader(text);
    Line current;
    current.exists = reader.next(&current.text);
    const bool webVtt = current.exists && current.text.startsWith(QLatin1String("WEBVTT"));
    const auto classify = [&](Line *line) {
        line->timeLine = parseTimeLine(line->text, &line->startMs, &line->endMs, nullptr, webVtt);
    };
    const auto readLine = [&] {
        Line line;
        line.exists = reader.next(&line.text);
        if (line.exists)
            classify(&line);
        return line;
    };
    if (current.exists)
        classify(&current);
    Line next = readLine();
    const auto startsCue = [&] { return next.exists && next.timeLine != TimeLine::NotATimeLine; };

    SrtDocument document;
    qint64 start = 0;
    qint64 end = 0;
    int openCue = -1; // the cue that takes text lines
    const bool mayBeMarked = text.contains(kMark);
    bool afterBlank = true;
    // The WebVTT header block (the "WEBVTT" line and its fields) is no text.
    bool skippingBlock = webVtt;
    for (int lineNumber = 1; current.exists; ++lineNumber, current = next, next = readLine()) {
        const QStringView line = current.text;
        if (line.isEmpty()) {
            afterBlank = true;
            skippingBlock = false;
            // A WebVTT cue ends at its first blank line.
            if (webVtt)
                openCue = -1;
            continue;
        }
        if (skippingBlock)
            continue;
        if (current.timeLine == TimeLine::Read) {
            document.cues.append(SrtCue{current.startMs, current.endMs, QString(), lineNumber});
            openCue = document.cues.size() - 1;
            afterBlank = false;
            continue;
        }
        if (current.timeLine == TimeLine::Malformed) {
            QString problem;
            parseTimeLine(line, &start, &end, &problem, webVtt);
            document.problems.append(SrtProblem{lineNumber, problem});
            openCue = -1;
            afterBlank = false;
            continue;
        }

        const bool wasAfterBlank = afterBlank;
        afterBlank = false;
        // A number just before a time line starts a block, blank line or not.
        if (isAllDigits(line) && startsCue())
            continue;
        if (webVtt && startsCue())
            continue; // a cue name
        if (webVtt && wasAfterBlank && startsWebVttBlock(line)) {
            skippingBlock = true;
            continue;
        }
        // A block number after a blank line without a time line after it: the
        // block's text cannot be placed in time.
        if (wasAfterBlank && line.size() <= 6 && isAllDigits(line)) {
            document.problems.append(SrtProblem{
                lineNumber,
                translated(QT_TRANSLATE_NOOP("SrtFormat", "subtitle %1 has no time line"))
                    .arg(line.toString())});
            openCue = -1;
            continue;
        }
        if (openCue < 0) {
            document.strayLines.append(SrtStrayLine{lineNumber, line.toString()});
            continue;
        }
        appendLine(document.cues[openCue].text, line, mayBeMarked);
    }
    if (webVtt) {
        for (SrtCue &cue : document.cues)
            cue.text = fromWebVtt(cue.text);
    }
    return document;
}

SrtDocument SrtFormat::parse(const QByteArray &bytes)
{
    return parseText(decode(bytes));
}

bool SrtFormat::readFile(const QString &path, SrtDocument *document, QString *error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error =
            translated(QT_TRANSLATE_NOOP("SrtFormat", "cannot read the file \"%1\"")).arg(path);
        return false;
    }
    *document = parse(file.readAll());
    return true;
}

QString SrtFormat::timeText(qint64 milliseconds)
{
    // Times read by this class are never negative.
    const qint64 time = std::max<qint64>(milliseconds, 0);
    return QStringLiteral("%1:%2:%3,%4")
        .arg(time / 3600000, 2, 10, QLatin1Char('0'))
        .arg(time / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(time / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(time % 1000, 3, 10, QLatin1Char('0'));
}

QString SrtFormat::block(qint64 number, qint64 startMs, qint64 endMs, const QString &text)
{
    return QString::number(number) + QLatin1Char('\n') + timeText(startMs) +
           QLatin1String(" --> ") + timeText(endMs) + QLatin1Char('\n') + blockText(text) +
           QLatin1String("\n\n");
}

QByteArray SrtFormat::toSrt(const QVector<SrtCue> &cues)
{
    QString text;
    int number = 0;
    for (const SrtCue &cue : cues)
        text += block(++number, cue.startMs, cue.endMs, cue.text);
    return text.toUtf8();
}

bool SrtFormat::mayReadAsTimeLine(QStringView line)
{
    const QStringView text = line.trimmed();
    const int arrow = findArrow(text);
    if (arrow < 0)
        return false;
    // Ours needs a digit and a colon before the arrow; a reader that scans
    // numbers with their sign takes "+0:00:01,000 --> ..." as well.
    QStringView left = text.left(arrow).trimmed();
    if (!left.isEmpty() && (left.front() == QLatin1Char('+') || left.front() == QLatin1Char('-')))
        left = left.mid(1);
    return !left.isEmpty() && isDigit(left.front()) && left.contains(QLatin1Char(':'));
}

QString SrtFormat::blockText(const QString &text)
{
    QString block;
    block.reserve(text.size() + 8);
    LineReader lines(text);
    for (QStringView line; lines.next(&line);) {
        // A line of blanks ends a cue for every reader: it is left out.
        if (line.isEmpty())
            continue;
        if (!block.isEmpty())
            block += QLatin1Char('\n');
        if (mayReadAsTimeLine(line))
            block += line.toString().replace(QLatin1String("-->"), kMarkedArrow);
        else
            block += line;
    }
    return block;
}

QString SrtFormat::normalizedText(const QString &text)
{
    QString normal;
    normal.reserve(text.size());
    const bool mayBeMarked = text.contains(kMark);
    LineReader lines(text);
    for (QStringView line; lines.next(&line);) {
        if (!line.isEmpty())
            appendLine(normal, line, mayBeMarked);
    }
    return normal;
}
