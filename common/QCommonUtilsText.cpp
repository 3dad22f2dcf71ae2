// Time, size, speed and version texts, and the small string and codec helpers
// of QCommonUtils. Everything here is pure and may run on any thread.
#include "common/QCommonUtils.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>

#include <algorithm>

namespace MyQtCustom {

namespace {

// Times in this file are counts of microseconds: one hour is 3600000000 of them.
constexpr qint64 kMicrosecondsPerHour = 3600000000LL;
constexpr qint64 kMicrosecondsPerMinute = 60000000LL;
constexpr qint64 kMicrosecondsPerSecond = 1000000LL;

struct ClockFields
{
    int hours;
    int minutes;
    int seconds;
    int milliseconds;
};

// Truncating division keeps the sign of the time in every field.
ClockFields clockFields(qint64 time)
{
    // Each field divides the whole time by its unit and keeps the remainder, so nothing is carried
    // between fields. Example: 3723456000 gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds
    // and 3723456 % 1000 = 456 ms.
    return {int(time / kMicrosecondsPerHour % 60), int(time / kMicrosecondsPerMinute % 60),
            int(time / kMicrosecondsPerSecond % 60), int(time / 1000 % 1000)};
}

int toIntOrZero(const QString &text)
{
    // Any text that base-10 toInt cannot read, such as "", "x7" or a value past int, yields 0, so
    // an unreadable field counts as nothing.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// A fraction of a second scaled by its number of digits: "5" is 500 ms,
// "34" is 340 ms, "250" is 250 ms, "123456" is 123 ms.
int fractionToMilliseconds(const QString &fraction)
{
    // An empty fraction pads to "000" and yields 0, so a time without a fraction has no
    // milliseconds.
    const QString digits = fraction.left(3).leftJustified(3, '0');
    return toIntOrZero(digits);
}

} // namespace

// ---- Clock texts -------------------------------------------------------------

QString QCommonUtils::TimetoString(qint64 time)
{
    const ClockFields f = clockFields(time);
    // For 3723456000 this gives "01:02:03"; the milliseconds are dropped.
    return QString::asprintf("%02d%c%02d%c%02d", f.hours, ':', f.minutes, ':', f.seconds);
}

QString QCommonUtils::TimetoString2(qint64 time)
{
    const ClockFields f = clockFields(time);
    // For 3723456000 this gives "01:02:03.456".
    return QString::asprintf("%02d:%02d:%02d.%03d", f.hours, f.minutes, f.seconds, f.milliseconds);
}

QString QCommonUtils::TimetoString3(qint64 time)
{
    const ClockFields f = clockFields(time);
    // Under one hour the hours field is left out: 123000000 gives "02:03", while 3723456000 goes
    // on to "01:02:03".
    if (f.hours <= 0)
        return QString::asprintf("%02d%c%02d", f.minutes, ':', f.seconds);
    return TimetoString(time);
}

int QCommonUtils::Timetohour(qint64 time)
{
    return clockFields(time).hours;
}

int QCommonUtils::Timetominute(qint64 time)
{
    return clockFields(time).minutes;
}

int QCommonUtils::Timetosecond(qint64 time)
{
    return clockFields(time).seconds;
}

qint64 QCommonUtils::QTimetominsecond(const QTime &time)
{
    // The 64-bit literals keep the sum from overflowing int; 01:02:03.456 gives 3723456000
    // microseconds since midnight.
    return ((time.hour() * 3600LL + time.minute() * 60LL + time.second()) * 1000LL + time.msec()) *
           1000LL;
}

qint64 QCommonUtils::StringToTime(const QString &text)
{
    QString compact = text.trimmed();
    compact.remove(' ');

    QString clock = compact;
    QString fraction;
    // Exactly one comma splits off the fraction; only a text with no comma at all is tried for a
    // decimal point.
    const QStringList commaParts = compact.split(',');
    if (commaParts.size() == 2) {
        clock = commaParts[0];
        fraction = commaParts[1];
    } else if (commaParts.size() == 1) {
        const QStringList pointParts = compact.split('.');
        if (pointParts.size() == 2) {
            clock = pointParts[0];
            fraction = pointParts[1];
        }
    }

    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
    // Two fields read as minutes and seconds, three as hours, minutes and seconds; any other count
    // leaves the clock at zero. Example: "1:02:03,5" gives ((3600 + 120 + 3) * 1000 + 500) * 1000
    // = 3723500000.
    const QStringList fields = clock.split(':');
    if (fields.size() == 2) {
        minutes = toIntOrZero(fields[0]);
        seconds = toIntOrZero(fields[1]);
    } else if (fields.size() == 3) {
        hours = toIntOrZero(fields[0]);
        minutes = toIntOrZero(fields[1]);
        seconds = toIntOrZero(fields[2]);
    }
    const qint64 milliseconds = fractionToMilliseconds(fraction);
    return ((hours * 3600 + minutes * 60 + seconds) * 1000 + milliseconds) * 1000;
}

// The result is in whole seconds, not microseconds; a fraction is dropped.
int QCommonUtils::StringToSecond(const QString &text)
{
    const QStringList fields = text.split(':');
    if (fields.size() != 2 && fields.size() != 3)
        return 0;
    const bool withHours = fields.size() == 3;
    const int hours = withHours ? toIntOrZero(fields[0]) : 0;
    const int minutes = toIntOrZero(fields[withHours ? 1 : 0]);
    const QString secondsText = fields.last();

    bool ok = false;
    int seconds = secondsText.toInt(&ok, 10);
    // A seconds field with a fraction fails toInt, so it is cut at its separator. Example:
    // "1:30.75" cuts "30.75" at the point to "30" and gives 60 + 30 = 90.
    if (!ok) {
        const int comma = secondsText.indexOf(',');
        const int point = secondsText.indexOf('.');
        if (comma > 0)
            seconds = toIntOrZero(secondsText.left(comma));
        else if (point >= 0)
            seconds = toIntOrZero(secondsText.left(point));
        else
            seconds = 0;
    }
    return hours * 3600 + minutes * 60 + seconds;
}

// ---- Sizes and speeds ----------------------------------------------------------

QString QCommonUtils::GetFileSizeString(qint64 bytes)
{
    // Binary units. The shift drops the bytes below a whole MB before dividing: 1610612736 >> 20
    // is 1536, and 1536 / 1024 prints "1.50 GB".
    if (bytes >= 1073741824LL)
        return QString::asprintf("%.02f GB", double(bytes >> 20) / 1024.0);
    if (bytes >= 1048576LL)
        return QString::asprintf("%.02f MB", double(bytes >> 10) / 1024.0);
    if (bytes >= 1024)
        return QString::asprintf("%.02f KB", double(bytes) / 1024.0);
    return QString::asprintf("%lld bytes", static_cast<long long>(bytes));
}

QString QCommonUtils::GetDisksizeString(qint64 bytes)
{
    // Decimal units, each starting one byte above its power of ten: exactly 1000000000 bytes stays
    // in the MB branch and prints "1000.00 MB".
    if (bytes >= 1000000001LL)
        return QString::asprintf("%.02f GB", double(bytes / 1000000) / 1000.0);
    if (bytes >= 1000001LL)
        return QString::asprintf("%.02f MB", double(bytes / 1000) / 1000.0);
    if (bytes >= 1001)
        return QString::asprintf("%.02f KB", double(bytes) / 1000.0);
    return QString::asprintf("%lld Bytes", static_cast<long long>(bytes));
}

qint64 QCommonUtils::convertSpeedStringtoInt(const QString &text)
{
    // Takes the first number in the text, with at most two decimals: "1.5 MB/s" reads 1.5.
    static const QRegularExpression number(R"(\d+\.?\d{0,2})");
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    double value = match.captured(0).toDouble(&ok);
    if (!ok)
        return 0;
    const struct
    {
        const char *unit;
        double factor;
    } units[] = {{"KB", 1024.0}, {"MB", 1048576.0}, {"GB", 1073741824.0}};
    for (const auto &unit : units) {
        // Units are tried in the order KB, MB, GB, ignoring case, and the first one found wins; it
        // must stand after the start of the text. Example: "1.5 MB/s" gives 1.5 * 1048576 =
        // 1572864.
        if (text.indexOf(QLatin1String(unit.unit), 0, Qt::CaseInsensitive) > 0) {
            value *= unit.factor;
            break;
        }
    }
    // The conversion truncates any fraction of a byte.
    return qint64(value);
}

QString QCommonUtils::convertSpeedInttoString(qint64 bytesPerSecond)
{
    const double value = double(bytesPerSecond);
    // Each test is strict, so exactly 1024 bytes per second stays below KB and prints
    // "1024Byte/s".
    if (value / 1073741824.0 > 1.0)
        return QString::number(value / 1073741824.0, 'f', 2) + "GB/s";
    if (value / 1048576.0 > 1.0)
        return QString::number(value / 1048576.0, 'f', 2) + "MB/s";
    if (value / 1024.0 > 1.0)
        return QString::number(value / 1024.0, 'f', 2) + "KB/s";
    return QString::number(value, 'g', 6) + "Byte/s";
}

int QCommonUtils::VersionToInt(const QString &version)
{
    // Missing parts count 0 so that "1.1" and "1.0.41" compare part by part;
    // each part is kept within its 10 bits so it cannot spill over.
    const QStringList parts = version.split('.');
    int result = 0;
    for (int i = 0; i < 3; ++i) {
        const int part = i < parts.size() ? std::clamp(toIntOrZero(parts[i]), 0, 1023) : 0;
        // Each of the first three parts takes 10 bits and later parts are ignored. Example:
        // "1.2.3" gives (1 << 20) | (2 << 10) | 3 = 1050627.
        result = (result << 10) | part;
    }
    return result;
}

// ---- Strings ---------------------------------------------------------------------

QString QCommonUtils::TrimSubStr(const QString &text, const QString &start, const QString &end,
                                 int from, int *endPos)
{
    const int startAt = text.indexOf(start, from, Qt::CaseInsensitive);
    if (startAt < 0)
        return QString();
    // The end marker is searched from one character after the start marker; std::max guards
    // against an end marker found inside the start marker. Example: "<b> x </b>" with "<b>" and
    // "</b>" finds the end at 6 and returns "x".
    const int endAt = text.indexOf(end, startAt + 1, Qt::CaseInsensitive);
    if (endAt < 0)
        return QString();
    if (endPos)
        *endPos = endAt;
    const int valueAt = startAt + start.length();
    return text.mid(valueAt, std::max(0, endAt - valueAt)).trimmed();
}

void QCommonUtils::RemoveSubStr(QString &text, const QString &start, const QString &end, int from)
{
    // Without this check, an empty marker would match at every position and the loop would never
    // end.
    if (start.isEmpty() || end.isEmpty())
        return;
    // Blank the innermost group first, until no complete group is left; only
    // the end marker's first character goes with the span.
    for (;;) {
        const int outer = text.indexOf(start, from, Qt::CaseInsensitive);
        if (outer < 0)
            return;
        const int close = text.indexOf(end, outer + 1, Qt::CaseInsensitive);
        if (close < 0)
            return;
        // The last start marker before the close marks the innermost group: "(a(b)c)" blanks "(b)"
        // first, giving "(a c)", and the next pass blanks the rest.
        int inner = outer;
        for (int next = text.indexOf(start, inner + 1, Qt::CaseInsensitive);
             next >= 0 && next < close; next = text.indexOf(start, next + 1, Qt::CaseInsensitive))
            inner = next;
        // The span is at least two characters and becomes one, so each pass shortens the text and
        // the loop ends.
        text.replace(inner, close - inner + 1, QStringLiteral(" "));
    }
}

QString QCommonUtils::removeSymbol(const QString &text)
{
    QString result = text;
    for (const QChar symbol : QStringLiteral("./\\:|*<>?@$%^~!#"))
        result.remove(symbol);
    // Of these characters, only the double quote is not already in the list above.
    static const QRegularExpression reserved(R"([/*?:<>|"\\])");
    result.remove(reserved);
    static const QRegularExpression control("[\\x{0001}-\\x{001F}\\x{007F}]");
    result.remove(control);
    return result.trimmed();
}

QString QCommonUtils::AppendURL(const QString &base, const QString &path)
{
    // Only the end of the base is checked, so a path that starts with '/' is joined as it is.
    return base.endsWith('/') ? base + path : base + "/" + path;
}

QString QCommonUtils::GBK2UTF8(const QString &text)
{
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    // When no GB18030 codec is available, the text comes back unchanged.
    return codec ? codec->toUnicode(codec->fromUnicode(text)) : text;
}

QString QCommonUtils::UTF82GBK(const QString &text)
{
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec ? codec->toUnicode(text.toLocal8Bit()) : text;
}

QString QCommonUtils::Data2HexString(const QString &text)
{
    // Two lower-case hex digits for each UTF-8 byte: "A" gives "41".
    return QString::fromLatin1(text.toUtf8().toHex());
}

QString QCommonUtils::HexString2Data(const QString &hex)
{
    QByteArray data = QByteArray::fromHex(hex.toLatin1());
    // Everything from the first NUL byte on is dropped: "41004200" gives "A".
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    return QString::fromUtf8(data);
}

char QCommonUtils::croLeft(unsigned char value, int count)
{
    // The count is reduced to 0..7, negatives included (-1 becomes 7); taking (8 - shift) % 8
    // keeps a shift of 0 from shifting by 8. Example: rotating 0x81 left by 1 gives 0x03.
    const int shift = ((count % 8) + 8) % 8;
    return char((value << shift | value >> ((8 - shift) % 8)) & 0xFF);
}

unsigned char QCommonUtils::croRight(unsigned char value, int count)
{
    const int shift = ((count % 8) + 8) % 8;
    // Example: rotating 0x81 right by 1 gives 0x40 | 0x80 = 0xC0.
    return static_cast<unsigned char>((value >> shift | value << ((8 - shift) % 8)) & 0xFF);
}

// ---- The machine -----------------------------------------------------------------

void QCommonUtils::shutdownComputer()
{
    // The command is started without waiting for it to finish, and its result is not checked.
    QProcess::startDetached("shutdown", {"-h", "now"});
}

void QCommonUtils::restartComputer()
{
    QProcess::startDetached("shutdown", {"-r", "now"});
}

bool QCommonUtils::SetSystemNotSleepState(bool keepAwake)
{
    Q_UNUSED(keepAwake);
    return true;
}

} // namespace MyQtCustom
