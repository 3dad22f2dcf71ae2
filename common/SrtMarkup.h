#pragma once

#include <QString>
#include <QVector>

// A stretch of subtitle text with one look.
struct SrtTextRun
{
    int start = 0; // in the plain text
    int length = 0;
    bool italic = false;
    bool bold = false;
    bool underline = false;
    bool strikeOut = false;
    QString colour; // "#rrggbb", or "" for the style's own

    bool sameLook(const SrtTextRun &other) const
    {
        return italic == other.italic && bold == other.bold && underline == other.underline &&
               strikeOut == other.strikeOut && colour == other.colour;
    }
};

// Subtitle text as SRT files carry it, with <i>, <b>, <u>, <s> and
// <font color="..."> tags and the entities "&amp;", "&lt;", "&gt;",
// "&quot;", "&apos;", "&nbsp;", "&lrm;", "&rlm;" and "&#...;". One walk over
// the text serves every use: ASS dialogue text that shows the same (the tags
// become override blocks, and whatever ASS would read as an override block or
// an escape, "{...}" or a backslash before N, n or h, is written so that it
// shows as typed), the plain words, and the runs of one look that the
// subtitle drawing paints. Tags we do not know stay as text, as "I <3 you"
// should.
class SrtMarkup
{
public:
    // `lineBreak` is written for each line break of the text.
    static QString toAss(const QString &text, const QString &lineBreak = QStringLiteral("\\N"));
    // The same text as it reads with its look dropped: the known tags go, the
    // entities become their characters, line breaks become "\n".
    static QString toPlainText(const QString &text);
    // The plain text (as toPlainText() gives it) and the runs of one look
    // that cover it, in order; a run may hold line breaks.
    static QVector<SrtTextRun> runs(const QString &text, QString *plainText);
    // "#RRGGBB", "RRGGBB", "#RGB" or a basic HTML colour name as an ASS
    // colour "&HBBGGRR&"; "" when the text is none of these.
    static QString assColour(const QString &htmlColour);
    // The entity at `position` of `text` ("&amp;", "&#233;", ...): its length,
    // with its characters in `decoded`, or 0 when there is none we know.
    static int entityAt(const QString &text, int position, QString *decoded);
    // An ASS dialogue time "H:MM:SS.cc" with every hour kept, the hours with
    // at least `hourDigits` digits; negative times are 0.
    static QString assTime(qint64 milliseconds, int hourDigits = 1);
};
