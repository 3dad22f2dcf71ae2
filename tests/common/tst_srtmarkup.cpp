/*
 * Tests SrtMarkup, which turns SRT subtitle markup into ASS dialogue text, plain text with styled
 * runs, ASS time stamps and ASS colours. Each data-driven pair feeds SRT input and compares the
 * result. The plain-text test also requires the runs to cover the plain text from start to end
 * with no gaps. The last test draws converted text with ffmpeg's ass filter and measures the lit
 * pixels, checking that escapes and braces show as typed.
 */
#include "TestSupport.h"

#include "common/SrtMarkup.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// U+2060 is the zero-width word joiner; toAss puts it after a typed backslash that comes before N,
// n, h or a produced tag, so that no ASS escape forms.
const QString kJoiner(QChar(0x2060));

// The rows and columns of `image` that hold lighter pixels.
QRect inkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A gray level above 60 out of 255 counts as ink against the black background.
            if (qGray(image.pixel(x, y)) > 60)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

// SRT markup written as ASS dialogue text.
class TestSrtMarkup : public QObject
{
    Q_OBJECT

private slots:
    void toAss_data();
    void toAss();
    void toPlainText_data();
    void toPlainText();
    void assTimes_data();
    void assTimes();
    void colours_data();
    void colours();
    void escapesShowAsTypedInLibass();
};

void TestSrtMarkup::toAss_data()
{
    QTest::addColumn<QString>("srt");
    QTest::addColumn<QString>("ass");

    QTest::newRow("plain") << "Hello"
                           << "Hello";
    // LF, CR LF and a lone CR each become a single \N.
    QTest::newRow("line breaks: LF, CR LF, CR") << "a\nb\r\nc\rd"
                                                << "a\\Nb\\Nc\\Nd";
    QTest::newRow("italics") << "<i>x</i>"
                             << "{\\i1}x{\\i0}";
    QTest::newRow("tags in capitals") << "<I>x</I> <B>y</B>"
                                      << "{\\i1}x{\\i0} {\\b1}y{\\b0}";
    QTest::newRow("bold, underline, strike-out") << "<b>b</b><u>u</u><s>s</s>"
                                                 << "{\\b1}b{\\b0}{\\u1}u{\\u0}{\\s1}s{\\s0}";
    QTest::newRow("italics over a line break") << "<i>one\ntwo</i>"
                                               << "{\\i1}one\\Ntwo{\\i0}";
    // ASS orders colour bytes as blue, green, red, so #FF8000 becomes &H0080FF&; the closing tag
    // emits a bare {\c}, which returns to the style's colour.
    QTest::newRow("font colour") << "<font color=\"#FF8000\">x</font> y"
                                 << "{\\c&H0080FF&}x{\\c} y";
    QTest::newRow("single quotes, capital attribute") << "<FONT COLOR='#00ff00'>x</FONT>"
                                                      << "{\\c&H00FF00&}x{\\c}";
    // Only the color attribute counts, and an unquoted name such as red is read as well.
    QTest::newRow("unquoted name, other attributes")
        << "<font face=\"Sans\" color=red size=\"20\">x</font>"
        << "{\\c&H0000FF&}x{\\c}";
    // Closing the inner font emits the outer colour again rather than a bare {\c}.
    QTest::newRow("nested fonts return to the outer colour")
        << "<font color=\"red\">a<font color=\"blue\">b</font>c</font>d"
        << "{\\c&H0000FF&}a{\\c&HFF0000&}b{\\c&H0000FF&}c{\\c}d";
    // A font with no usable colour emits no tag at all, not even on closing.
    QTest::newRow("font without a colour") << "<font face=\"Sans\">x</font>"
                                           << "x";
    QTest::newRow("colour that is none") << "<font color=\"sky\">x</font>"
                                         << "x";
    QTest::newRow("entities")
        << "Tom &amp; Jerry &lt;3 &quot;q&quot; &apos;a&apos; &#233;&#xE9;&nbsp;x"
        << QString::fromUtf8("Tom & Jerry <3 \"q\" 'a' éé\u00a0x");
    QTest::newRow("tags written as entities stay text") << "&lt;i&gt;x&lt;/i&gt;"
                                                        << "<i>x</i>";
    // Unknown entities, bare ampersands, &#0; and a surrogate code point are all left as typed.
    QTest::newRow("unknown entities and bare ampersands") << "&copy; AT&T & co &#0; &#xD800;"
                                                          << "&copy; AT&T & co &#0; &#xD800;";
    QTest::newRow("unknown tags and angle brackets stay text")
        << "I <3 you <v Roger>hi a < b > c <i"
        << "I <3 you <v Roger>hi a < b > c <i";
    // Typed braces are escaped as \{ and \}, so libass draws them instead of reading overrides.
    QTest::newRow("braces show as typed") << "{\\an8}x } {"
                                          << "\\{\\an8\\}x \\} \\{";
    QTest::newRow("backslash before N, n, h")
        << "a\\Nb\\nc\\hd"
        << "a\\" + kJoiner + "Nb\\" + kJoiner + "nc\\" + kJoiner + "hd";
    QTest::newRow("backslash before other letters") << "C:\\temp\\x"
                                                    << "C:\\temp\\x";
    QTest::newRow("backslash before a tag") << "x\\<i>y</i>"
                                            << "x\\" + kJoiner + "{\\i1}y{\\i0}";
    // Before a line break, the typed backslash is kept and followed by \N, with no joiner.
    QTest::newRow("backslash before a line break") << "x\\\ny"
                                                   << "x\\\\Ny";
    // The typed backslash is kept, and the brace after it is escaped as usual.
    QTest::newRow("backslash before a brace") << "\\{"
                                              << "\\\\{";
    // A backslash decoded from an entity gets the joiner just like a typed one.
    QTest::newRow("backslash from an entity") << "&#92;N"
                                              << "\\" + kJoiner + "N";
}

void TestSrtMarkup::toAss()
{
    QFETCH(QString, srt);
    QFETCH(QString, ass);
    QCOMPARE(SrtMarkup::toAss(srt), ass);
}

void TestSrtMarkup::toPlainText_data()
{
    // The plain text, and each run of one look as its text and its look in
    // braces: i, b, u, s and the colour.
    QTest::addColumn<QString>("srt");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("looks");
    QTest::newRow("plain") << "Hello"
                           << "Hello"
                           << "Hello{}";
    // In looks, each run's text is followed by its style in braces; "{}" is an unstyled run.
    QTest::newRow("style tags") << "a <i>b</i> <B>c</B> <u>d</u><s>e</s>"
                                << "a b c de"
                                << "a {}b{i} {}c{b} {}d{u}e{s}";
    // Colours come out as lower-case #rrggbb, with #0f0 expanded to #00ff00.
    QTest::newRow("nested fonts") << "<font color=\"red\">x <font color=#0f0>y</font></font>"
                                  << "x y"
                                  << "x {#ff0000}y{#00ff00}";
    // A font without a colour keeps the outer colour for "b".
    QTest::newRow("font without a colour inside a coloured one")
        << "<font color=blue>a<font face=Sans>b</font>c</font>d"
        << "abcd"
        << "abc{#0000ff}d{}";
    // A closing tag with no opening one is ignored, and each closing tag ends only its own style.
    QTest::newRow("overlapping and unbalanced tags") << "</i>a<i><b>b</i>c</b>"
                                                     << "abc"
                                                     << "a{}b{ib}c{b}";
    QTest::newRow("italics over a line break") << "<i>one\ntwo</i> three"
                                               << "one\ntwo three"
                                               << "one\ntwo{i} three{}";
    QTest::newRow("entities") << "Tom &amp; Jerry &lt;3 &#x4E2D;&lrm;&rlm;"
                              << "Tom & Jerry <3 \u4E2D\u200E\u200F"
                              << "Tom & Jerry <3 \u4E2D\u200E\u200F{}";
    QTest::newRow("unknown tag and heart stay") << "I <3 you <br> <b"
                                                << "I <3 you <br> <b"
                                                << "I <3 you <br> <b{}";
    QTest::newRow("line breaks") << "one\r\ntwo\rthree\nfour"
                                 << "one\ntwo\nthree\nfour"
                                 << "one\ntwo\nthree\nfour{}";
    // Unlike toAss, plain text keeps braces and backslashes untouched.
    QTest::newRow("braces and backslashes as typed") << "{x} a\\N"
                                                     << "{x} a\\N"
                                                     << "{x} a\\N{}";
    // Text made only of tags yields no runs, so looks is empty.
    QTest::newRow("tags only") << "<i></i>"
                               << ""
                               << "";
}

void TestSrtMarkup::toPlainText()
{
    QFETCH(QString, srt);
    QFETCH(QString, plain);
    QFETCH(QString, looks);
    QCOMPARE(SrtMarkup::toPlainText(srt), plain);
    QString runsPlain;
    const QVector<SrtTextRun> runs = SrtMarkup::runs(srt, &runsPlain);
    QCOMPARE(runsPlain, plain);
    QString described;
    // Each run must start where the previous one ended, and the total must equal the plain text's
    // length, so runs neither overlap nor leave gaps.
    int covered = 0;
    for (const SrtTextRun &run : runs) {
        QCOMPARE(run.start, covered);
        covered += run.length;
        described += plain.mid(run.start, run.length) + "{" + (run.italic ? "i" : "") +
                     (run.bold ? "b" : "") + (run.underline ? "u" : "") +
                     (run.strikeOut ? "s" : "") + run.colour + "}";
    }
    QCOMPARE(covered, plain.size());
    QCOMPARE(described, looks);
}

void TestSrtMarkup::assTimes_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<int>("hourDigits");
    QTest::addColumn<QString>("time");
    QTest::newRow("zero") << qint64(0) << 1 << "0:00:00.00";
    // 3723459 ms is 1 h 2 min 3.459 s; the 9 ms are dropped, giving .45 rather than .46.
    QTest::newRow("hundredths cut, not rounded") << qint64(3723459) << 2 << "01:02:03.45";
    // 90061005 = 90000000 + 60000 + 1000 + 5, so hours pass 24 and the 5 ms fall below one
    // hundredth.
    QTest::newRow("25 hours") << qint64(90061005) << 1 << "25:01:01.00";
    // hourDigits is a minimum width; 100 hours still print all three digits.
    QTest::newRow("100 hours, two digits asked") << qint64(360000000) << 2 << "100:00:00.00";
    // A negative time is written as zero.
    QTest::newRow("negative") << qint64(-5) << 2 << "00:00:00.00";
}

void TestSrtMarkup::assTimes()
{
    QFETCH(qint64, milliseconds);
    QFETCH(int, hourDigits);
    QFETCH(QString, time);
    QCOMPARE(SrtMarkup::assTime(milliseconds, hourDigits), time);
}

void TestSrtMarkup::colours_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("ass");
    // Red and blue swap places in ASS order, with a leading alpha byte of 00.
    QTest::newRow("#RRGGBB") << "#ffff00"
                             << "&H00FFFF&";
    QTest::newRow("without #") << "FF8000"
                               << "&H0080FF&";
    // Each digit of #f80 is doubled to ff8800, giving &H0088FF&.
    QTest::newRow("#RGB") << "#f80"
                          << "&H0088FF&";
    // Names are matched after trimming blanks and ignoring case.
    QTest::newRow("name, blanks, capitals") << "  Yellow "
                                            << "&H00FFFF&";
    // Any other form, including an empty string, gives an empty colour.
    QTest::newRow("four digits") << "#ff80"
                                 << "";
    QTest::newRow("not hexadecimal") << "#zzzzzz"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSrtMarkup::colours()
{
    QFETCH(QString, html);
    QFETCH(QString, ass);
    QCOMPARE(SrtMarkup::assColour(html), ass);
}

void TestSrtMarkup::escapesShowAsTypedInLibass()
{
    // Each text drawn alone by the media tool's libass: a typed "\N" stays on
    // one line, and a typed "{...}" is drawn rather than swallowed.
    QTemporaryDir folder;
    // Writes a minimal script whose one dialogue line holds the converted text: white, centered,
    // with no outline or shadow, so only glyphs light pixels. It then has ffmpeg draw one black
    // 640x360 frame into a PNG; any failure returns a null image, whose empty bounds fail the
    // first check.
    const auto draw = [&](const QString &name, const QString &text) {
        const QString ass = folder.filePath(name + ".ass");
        const QString png = folder.filePath(name + ".png");
        QFile file(ass);
        if (!file.open(QIODevice::WriteOnly))
            return QImage();
        file.write("[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n"
                   "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                   "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                   "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
                   "Alignment, MarginL, MarginR, MarginV, Encoding\n"
                   "Style: S,Liberation Sans,40,&H00FFFFFF,&H00000000,&H00000000,&H00000000,"
                   "0,0,0,0,100,100,0,0,1,0,0,5,10,10,10,1\n\n[Events]\n"
                   "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
                   "Text\nDialogue: 0,0:00:00.00,0:00:05.00,S,,0,0,0,," +
                   SrtMarkup::toAss(text).toUtf8() + "\n");
        file.close();
        if (TestSupport::runProgram("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i",
                                               "color=c=black:size=640x360:duration=1", "-vf",
                                               "ass='" + ass + "'", "-frames:v", "1", png}) != 0)
            return QImage();
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    };
    // Without a backslash, "ABNCD" gives the reference size of one line.
    const QRect oneLine = inkBounds(draw("line", "ABNCD"));
    // The escape must stay on one line, below 1.3 times the reference height, and be wider because
    // the backslash is drawn.
    const QRect escape = inkBounds(draw("escape", "AB\\NCD"));
    // A real line break must give more than 1.7 times the reference height, so the height check on
    // the escape can tell the two apart.
    const QRect twoLines = inkBounds(draw("lines", "AB\nCD"));
    // If the braces were swallowed as an override, nothing would be drawn and the width would be
    // zero.
    const QRect braces = inkBounds(draw("braces", "{hidden}"));
    QVERIFY(!oneLine.isEmpty());
    QVERIFY2(escape.height() < oneLine.height() * 13 / 10,
             qPrintable(QString::number(escape.height())));
    QVERIFY(escape.width() > oneLine.width());
    QVERIFY(twoLines.height() > oneLine.height() * 17 / 10);
    QVERIFY2(braces.width() > oneLine.width(), qPrintable(QString::number(braces.width())));
}

QTEST_MAIN(TestSrtMarkup)
#include "tst_srtmarkup.moc"
