#pragma once

#include <QString>

// Subtitle text as SRT files carry it (with <i>, <b>, <u>, <s> and
// <font color="..."> tags and HTML entities) turned into ASS dialogue text
// that shows the same: the tags become override blocks, the entities "&amp;",
// "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" and "&#...;" become their
// characters, and whatever ASS would read as an override block or an escape
// ("{...}", a backslash before N, n or h) is written so that it shows as
// typed. Tags we do not know stay as text, as "I <3 you" should.
class SrtMarkup
{
public:
    // `lineBreak` is written for each line break of the text.
    static QString toAss(const QString &text, const QString &lineBreak = QStringLiteral("\\N"));
    // The same text as it reads with its look dropped: the known tags go, the
    // entities become their characters, line breaks become "\n".
    static QString toPlainText(const QString &text);
    // "#RRGGBB", "RRGGBB", "#RGB" or a basic HTML colour name as an ASS
    // colour "&HBBGGRR&"; "" when the text is none of these.
    static QString assColour(const QString &htmlColour);
};
