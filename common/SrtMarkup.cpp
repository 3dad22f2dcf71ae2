/*
 * Turns SRT cue text with its tags and entities into three forms: ASS dialogue text, plain text
 * and runs of one look. walkMarkup scans the text once, decoding entities through readEntity and
 * recognising tags through readTag, and hands each line break, character and tag to callbacks.
 * toAss sends the pieces through AssText, which writes braces with a backslash before them and
 * puts a word joiner between a text backslash and what ASS would read after it; runs() keeps style
 * counters instead. Both keep a stack of what each open font tag set, "" for nothing, and use its
 * innermost non-empty colour.
 */
#include "common/SrtMarkup.h"

#include <QRegularExpression>
#include <QVector>

#include <algorithm>

namespace {

// Breaks a backslash away from the character after it without showing anything.
const QChar kWordJoiner(0x2060);

struct NamedColour
{
    const char *name;
    const char *rgb;
};

// The basic colours of HTML, which SRT writers use by name.
constexpr NamedColour kNamedColours[] = {
    {"black", "000000"},   {"silver", "c0c0c0"},  {"gray", "808080"},  {"grey", "808080"},
    {"white", "ffffff"},   {"maroon", "800000"},  {"red", "ff0000"},   {"purple", "800080"},
    {"fuchsia", "ff00ff"}, {"magenta", "ff00ff"}, {"green", "008000"}, {"lime", "00ff00"},
    {"olive", "808000"},   {"yellow", "ffff00"},  {"navy", "000080"},  {"blue", "0000ff"},
    {"teal", "008080"},    {"aqua", "00ffff"},    {"cyan", "00ffff"},  {"orange", "ffa500"},
};

struct Entity
{
    const char *name;
    char16_t character;
};

// Names are compared case-sensitively, so "&AMP;" is no entity and stays text.
constexpr Entity kEntities[] = {{"amp", u'&'},      {"lt", u'<'},      {"gt", u'>'},
                                {"quot", u'"'},     {"apos", u'\''},   {"nbsp", u'\u00a0'},
                                {"lrm", u'\u200e'}, {"rlm", u'\u200f'}};

// Every character must be 0-9 or a-f in either case; a character outside Latin-1 becomes 0 and
// fails, and an empty string gives false.
bool isHexDigits(const QString &text)
{
    for (const QChar c : text) {
        const char latin = c.toLower().toLatin1();
        if (!((latin >= '0' && latin <= '9') || (latin >= 'a' && latin <= 'f')))
            return false;
    }
    return !text.isEmpty();
}

// "#RRGGBB", "RRGGBB", "#RGB" or a basic colour name as "rrggbb"; "" for
// anything else.
QString rgbColour(const QString &htmlColour)
{
    // Names are looked up before "#" is removed, so "#red" becomes "red", which is neither three
    // nor six hex digits and gives "".
    QString rgb = htmlColour.trimmed().toLower();
    for (const NamedColour &named : kNamedColours) {
        if (rgb == QLatin1String(named.name))
            rgb = QLatin1String(named.rgb);
    }
    if (rgb.startsWith(QLatin1Char('#')))
        rgb.remove(0, 1);
    // The short form doubles each digit: "#F0a" gives "ff00aa".
    if (rgb.size() == 3 && isHexDigits(rgb))
        rgb = QString(rgb.at(0)) + rgb.at(0) + rgb.at(1) + rgb.at(1) + rgb.at(2) + rgb.at(2);
    if (rgb.size() != 6 || !isHexDigits(rgb))
        return QString();
    return rgb;
}

// Reads an entity at `position` ("&...;"); its length, or 0 when there is none.
int readEntity(const QString &text, int position, QString *decoded)
{
    // At most nine characters may stand between "&" and ";"; a farther semicolon or none means no
    // entity, so a lone "&" stays text.
    const int semicolon = text.indexOf(QLatin1Char(';'), position + 1);
    if (semicolon < 0 || semicolon - position > 10)
        return 0;
    const QString name = text.mid(position + 1, semicolon - position - 1);
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex =
            name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
        const uint code = hex ? name.midRef(2).toUInt(&ok, 16) : name.midRef(1).toUInt(&ok, 10);
        // Zero, code points past U+10FFFF and surrogate values are refused; "&#233;" gives "é"
        // with length 6, and a code point above U+FFFF gives a surrogate pair, so `decoded` may
        // hold two QChars.
        if (!ok || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return 0;
        const char32_t character = code;
        *decoded = QString::fromUcs4(&character, 1);
        return semicolon - position + 1;
    }
    for (const Entity &entity : kEntities) {
        if (name == QLatin1String(entity.name)) {
            *decoded = QChar(entity.character);
            return semicolon - position + 1;
        }
    }
    return 0;
}

enum class TagKind { None, Style, Font };

struct Tag
{
    TagKind kind = TagKind::None;
    bool closing = false;
    QChar style;    // the override letter of <i>, <b>, <u> and <s>
    QString colour; // "rrggbb" of an opening font tag, "" when it sets none
    int length = 0;
};

// The tag runs to the first ">" after `position`; if another "<" comes before it, this "<" is text
// and the later one may start the tag, so "<<i>" gives "<" and an italic tag, while "I <3 you"
// without ">" stays text.
Tag readTag(const QString &text, int position)
{
    Tag tag;
    const int close = text.indexOf(QLatin1Char('>'), position + 1);
    if (close < 0)
        return tag;
    QString inner = text.mid(position + 1, close - position - 1);
    if (inner.contains(QLatin1Char('<')))
        return tag;
    if (inner.startsWith(QLatin1Char('/'))) {
        tag.closing = true;
        inner.remove(0, 1);
    }
    // Italic, bold, underline and strike-out share their letter with ASS.
    if (inner.size() == 1 && QStringLiteral("ibus").contains(inner.at(0).toLower())) {
        tag.kind = TagKind::Style;
        tag.style = inner.at(0).toLower();
    } else {
        // Accepts "font" alone or followed by whitespace and attributes; "fonts" is no tag, and a
        // closing font tag with attributes stays text.
        static const QRegularExpression font(QStringLiteral("^font(\\s.*)?$"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = font.match(inner);
        if (!match.hasMatch() || (tag.closing && !match.captured(1).trimmed().isEmpty()))
            return tag;
        tag.kind = TagKind::Font;
        static const QRegularExpression colour(
            QStringLiteral("\\bcolou?r\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"']+))"),
            QRegularExpression::CaseInsensitiveOption);
        // The value may be double-quoted, single-quoted or bare; only one group captures, so
        // joining all three yields it. A value rgbColour rejects leaves the colour "" but the tag
        // still opens a font.
        const QRegularExpressionMatch value = colour.match(match.captured(1));
        if (value.hasMatch())
            tag.colour = rgbColour(value.captured(1) + value.captured(2) + value.captured(3));
    }
    tag.length = close - position + 1;
    return tag;
}

// Collects the dialogue text; keeps a backslash of the text from joining
// with what comes after it into an escape.
class AssText
{
public:
    void appendText(QChar c)
    {
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
            append(QStringLiteral("\\") + c);
        } else {
            append(QString(c));
            // Only a text backslash arms the joiner; an escaped brace goes through append, which
            // clears it.
            m_backslashOpen = c == QLatin1Char('\\');
        }
    }
    void append(const QString &piece)
    {
        // A word joiner splits a text backslash from a following N, n or h of the text or from an
        // override block such as "{\i1}": a literal "\n" becomes "\", U+2060, "n".
        if (m_backslashOpen && !piece.isEmpty() && QStringLiteral("Nnh{}").contains(piece.front()))
            m_text += kWordJoiner;
        m_backslashOpen = false;
        m_text += piece;
    }
    QString text() const { return m_text; }

private:
    QString m_text;
    bool m_backslashOpen = false;
};

} // namespace

// Reorders the six digits into ASS blue-green-red order: "#ff8000" gives "&H0080FF&".
QString SrtMarkup::assColour(const QString &htmlColour)
{
    const QString rgb = rgbColour(htmlColour).toUpper();
    if (rgb.isEmpty())
        return QString();
    return QStringLiteral("&H") + rgb.mid(4, 2) + rgb.mid(2, 2) + rgb.mid(0, 2) + QLatin1Char('&');
}

int SrtMarkup::entityAt(const QString &text, int position, QString *decoded)
{
    return readEntity(text, position, decoded);
}

// Hours are not wrapped and hundredths are cut, not rounded: 3723456 ms gives "1:02:03.45".
QString SrtMarkup::assTime(qint64 milliseconds, int hourDigits)
{
    const qint64 time = std::max<qint64>(milliseconds, 0);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(time / 3600000, hourDigits, 10, QLatin1Char('0'))
        .arg(time / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(time / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(time % 1000 / 10, 2, 10, QLatin1Char('0'));
}

namespace {

// Walks SRT text once: line breaks, decoded characters and the tags we know,
// each handed to its own callback. Unknown tags and stray "&" stay text.
template <typename OnBreak, typename OnChar, typename OnTag>
void walkMarkup(const QString &text, OnBreak onBreak, OnChar onChar, OnTag onTag)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as one break; a lone CR or LF is a break of its own.
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            onBreak();
            continue;
        }
        // A "&" that starts no known entity falls through and is handed on as a character.
        if (c == QLatin1Char('&')) {
            QString decoded;
            if (const int length = readEntity(text, i, &decoded)) {
                for (const QChar d : qAsConst(decoded))
                    onChar(d);
                i += length - 1;
                continue;
            }
        }
        // Likewise a "<" that readTag does not take as a tag reaches onChar as text.
        if (c == QLatin1Char('<')) {
            const Tag tag = readTag(text, i);
            if (tag.kind != TagKind::None) {
                onTag(tag);
                i += tag.length - 1;
                continue;
            }
        }
        onChar(c);
    }
}

} // namespace

// Style tags become blocks such as "{\i1}" and "{\i0}"; a font tag with a colour writes
// "{\c&HBBGGRR&}", and its closing tag writes the colour of the innermost enclosing font that set
// one, or "{\c}" when none did.
QString SrtMarkup::toAss(const QString &text, const QString &lineBreak)
{
    AssText out;
    QVector<QString> fontColours; // what each open <font> set, "" for nothing
    const auto currentColour = [&fontColours]() {
        for (auto it = fontColours.crbegin(); it != fontColours.crend(); ++it) {
            if (!it->isEmpty())
                return *it;
        }
        return QString();
    };

    walkMarkup(
        text, [&] { out.append(lineBreak); }, [&](QChar c) { out.appendText(c); },
        [&](const Tag &tag) {
            if (tag.kind == TagKind::Style) {
                out.append(QStringLiteral("{\\") + tag.style +
                           (tag.closing ? QLatin1Char('0') : QLatin1Char('1')) + QLatin1Char('}'));
            } else if (!tag.closing) {
                // Each opening font is pushed even without a colour, so its closing tag pops its
                // own entry and not an outer font's.
                fontColours.append(tag.colour.isEmpty() ? QString() : assColour(tag.colour));
                if (!tag.colour.isEmpty())
                    out.append(QStringLiteral("{\\c") + fontColours.last() + QLatin1Char('}'));
            } else if (!fontColours.isEmpty() && !fontColours.takeLast().isEmpty()) {
                // Back to the enclosing font's colour, or the style's.
                out.append(QStringLiteral("{\\c") + currentColour() + QLatin1Char('}'));
            }
        });
    return out.text();
}

QString SrtMarkup::toPlainText(const QString &text)
{
    QString plain;
    runs(text, &plain);
    return plain;
}

// Counters rather than flags let tags nest: "<i>a<i>b</i>c</i>" keeps all three letters italic.
// The look changes only at tags and runs start only when a character is added, so "<i></i>" adds
// no run.
QVector<SrtTextRun> SrtMarkup::runs(const QString &text, QString *plainText)
{
    QString plain;
    plain.reserve(text.size());
    QVector<SrtTextRun> runs;
    SrtTextRun look;
    int italic = 0;
    int bold = 0;
    int underline = 0;
    int strikeOut = 0;
    QVector<QString> fontColours; // what each open <font> set, "" for nothing
    // A character joins the last run when its look is the same and that run ends where the plain
    // text does; "a<i>b</i>c" gives three runs of length 1 at 0, 1 and 2, the middle one italic.
    const auto addCharacter = [&](QChar c) {
        if (runs.isEmpty() || !runs.last().sameLook(look) ||
            runs.last().start + runs.last().length != plain.size()) {
            look.start = plain.size();
            look.length = 0;
            runs.append(look);
        }
        plain += c;
        ++runs.last().length;
    };
    // Line breaks go into the plain text as "\n" and into the current run like any character.
    walkMarkup(
        text, [&] { addCharacter(QLatin1Char('\n')); }, addCharacter,
        [&](const Tag &tag) {
            const int step = tag.closing ? -1 : 1;
            if (tag.kind == TagKind::Style) {
                int &count = tag.style == QLatin1Char('i')   ? italic
                             : tag.style == QLatin1Char('b') ? bold
                             : tag.style == QLatin1Char('u') ? underline
                                                             : strikeOut;
                // A closing tag never takes a count below 0, so a stray "</i>" before "<i>x" still
                // leaves x italic.
                count = std::max(0, count + step);
            } else if (!tag.closing) {
                // The "rrggbb" of readTag is kept as is; the look gets it with "#" in front.
                fontColours.append(tag.colour);
            } else if (!fontColours.isEmpty()) {
                fontColours.removeLast();
            }
            look.italic = italic > 0;
            look.bold = bold > 0;
            look.underline = underline > 0;
            look.strikeOut = strikeOut > 0;
            look.colour.clear();
            for (auto it = fontColours.crbegin(); it != fontColours.crend(); ++it) {
                if (!it->isEmpty()) {
                    look.colour = QLatin1Char('#') + *it;
                    break;
                }
            }
        });
    if (plainText)
        *plainText = plain;
    return runs;
}
