/*
 * Tests the shared SRT reader and writer through SrtFormat's static calls, going from single time
 * stamps, to single time lines, to whole documents, to raw bytes in several encodings. Most slots
 * are data driven: a _data slot adds one row per case, and its partner fetches the row, calls
 * SrtFormat and compares. The helpers in the anonymous namespace flatten a document's cues, stray
 * lines and problems into one string each, so a single QCOMPARE covers a whole document. The
 * round-trip tests write cues with toSrt and read the bytes back with parse.
 */
#include "common/SrtFormat.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QString cueList(const SrtDocument &document)
{
    QStringList cues;
    for (const SrtCue &cue : document.cues) {
        // The cue is const, so QString(cue.text) makes a copy for replace to change, and the
        // document itself is left untouched.
        cues << QString("%1-%2@%3 %4")
                    .arg(cue.startMs)
                    .arg(cue.endMs)
                    .arg(cue.line)
                    .arg(QString(cue.text).replace('\n', '/'));
    }
    return cues.join(" | ");
}

// Gives "line:text" for each stray line; the structure test turns the " | " joins into "/".
QString strayList(const SrtDocument &document)
{
    QStringList lines;
    for (const SrtStrayLine &line : document.strayLines)
        lines << QString("%1:%2").arg(line.line).arg(line.text);
    return lines.join(" | ");
}

// Gives "line:message" for each problem, in the order the document holds them.
QString problemList(const SrtDocument &document)
{
    QStringList problems;
    for (const SrtProblem &problem : document.problems)
        problems << QString("%1:%2").arg(problem.line).arg(problem.message);
    return problems.join(" | ");
}

// Writes each UTF-16 code unit as two bytes with no byte order mark, high byte first when
// bigEndian; 'A' (0x0041) gives 00 41 big-endian and 41 00 little-endian. It works one QChar at a
// time, so a lone surrogate is written as it stands.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

} // namespace

// The shared SRT reading: time stamps, time lines, the block structure around
// them, encodings and the writer.
class TestSrtFormat : public QObject
{
    Q_OBJECT

private slots:
    void times_data();
    void times();
    void timeLines_data();
    void timeLines();
    void linesSomeReaderTakesForTimeLines_data();
    void linesSomeReaderTakesForTimeLines();
    void structure_data();
    void structure();
    void decoding_data();
    void decoding();
    void writtenCuesReadBack();
    void loneSurrogatesReadAsWritten();
    void fileThatCannotBeRead();
};

void TestSrtFormat::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hoursOptional");
    QTest::addColumn<qint64>("milliseconds"); // -1: refused

    // Either a comma or a full stop may come before the fraction, and hours may have a single
    // digit.
    QTest::newRow("comma") << "00:00:01,000" << false << qint64(1000);
    // 1 h + 2 min + 3.004 s = 3600000 + 120000 + 3004 = 3723004 ms.
    QTest::newRow("full stop, one-digit hour") << "1:02:03.004" << false << qint64(3723004);
    // The fraction is read as a decimal, so ",5" is 500 ms and ",05" is 50 ms.
    QTest::newRow("one fraction digit is tenths") << "00:00:01,5" << false << qint64(1500);
    QTest::newRow("two fraction digits are hundredths") << "00:00:01,05" << false << qint64(1050);
    // Only the first three fraction digits count: ",1239" gives 123 ms, for 1123 in all.
    QTest::newRow("digits past milliseconds dropped") << "00:00:01,1239" << false << qint64(1123);
    QTest::newRow("no fraction") << "00:00:01" << false << qint64(1000);
    QTest::newRow("one-digit minutes and seconds") << "0:1:2,000" << false << qint64(62000);
    QTest::newRow("hundred hours") << "100:00:00,000" << false << qint64(360000000);
    // The largest time that still fits in microseconds.
    QTest::newRow("largest time") << "2562047788:00:54,775" << false << qint64(9223372036854775);
    // One more millisecond is 9223372036854776000 µs, past the limit, so the time is refused.
    QTest::newRow("one millisecond more") << "2562047788:00:54,776" << false << qint64(-1);
    QTest::newRow("hours beyond 64 bits")
        << "99999999999999999999:00:00,000" << false << qint64(-1);
    QTest::newRow("minute 60") << "00:60:00,000" << false << qint64(-1);
    QTest::newRow("second 60") << "00:00:60,000" << false << qint64(-1);
    QTest::newRow("three-digit minutes") << "00:000:01,000" << false << qint64(-1);
    QTest::newRow("separator without fraction") << "00:00:01," << false << qint64(-1);
    QTest::newRow("colon before the fraction") << "00:00:01:000" << false << qint64(-1);
    QTest::newRow("no hours") << "01:05.250" << false << qint64(-1);
    // With hoursOptional, "01:05.250" reads as minutes and seconds: 65 s + 250 ms = 65250.
    QTest::newRow("no hours where optional") << "01:05.250" << true << qint64(65250);
    // Hours are still taken when present: 3600000 + 60000 + 5250 = 3665250.
    QTest::newRow("hours where optional") << "1:01:05.250" << true << qint64(3665250);
    QTest::newRow("letters") << "0a:00:01,000" << false << qint64(-1);
    QTest::newRow("empty") << "" << false << qint64(-1);
}

void TestSrtFormat::times()
{
    QFETCH(QString, text);
    QFETCH(bool, hoursOptional);
    QFETCH(qint64, milliseconds);
    QCOMPARE(SrtFormat::parseTime(text, hoursOptional), milliseconds);
}

void TestSrtFormat::timeLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("result"); // times, or the problem

    // QTest columns hold ints here, so the enum values are cast before they go into the rows.
    const int read = int(SrtFormat::TimeLine::Read);
    const int text = int(SrtFormat::TimeLine::NotATimeLine);
    const int malformed = int(SrtFormat::TimeLine::Malformed);
    QTest::newRow("standard") << "00:00:01,000 --> 00:00:02,000" << read << "1000-2000";
    QTest::newRow("no blanks") << "00:00:01,000-->00:00:02,000" << read << "1000-2000";
    // Blanks and tabs around the arrow are skipped, and anything after the end time is ignored;
    // ".5" in the end time gives 2500.
    QTest::newRow("tabs, blanks and position hints")
        << "\t00:00:01,000 \t-->   00:00:02.5  X1:40 Y1:20 " << read << "1000-2500";
    QTest::newRow("words with an arrow") << "see --> here" << text << "";
    // Bare numbers around an arrow are text, while a clock-like start such as "10:30" makes the
    // line Malformed.
    QTest::newRow("numbers with an arrow") << "10 --> 20" << text << "";
    QTest::newRow("arrow first") << "--> 00:00:02,000" << text << "";
    QTest::newRow("no arrow") << "00:00:01,000 00:00:02,000" << text << "";
    QTest::newRow("broken end") << "00:00:01,000 --> 00:00:0X,000" << malformed
                                << "cannot read the time line \"00:00:01,000 --> 00:00:0X,000\"";
    QTest::newRow("no end") << "00:00:01,000 -->" << malformed
                            << "cannot read the time line \"00:00:01,000 -->\"";
    QTest::newRow("words for an end")
        << "10:30 --> later" << malformed << "cannot read the time line \"10:30 --> later\"";
    // A time that can be read but is too large is quoted in the problem, rather than the whole
    // line.
    QTest::newRow("end too large") << "00:00:01,000 --> 2562047788:00:54,776" << malformed
                                   << "the time \"2562047788:00:54,776\" is too large";
    QTest::newRow("start too large") << "2562047788015:00:00,000 --> 00:00:01,000" << malformed
                                     << "the time \"2562047788015:00:00,000\" is too large";
    // parseTimeLine does not take a signed start, though mayReadAsTimeLine does.
    QTest::newRow("signed start") << "+0:00:01,000 --> 0:00:02,000" << text << "";
}

void TestSrtFormat::timeLines()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(QString, result);
    // Start and end begin at -1 and are only compared on Read rows; other rows compare the
    // problem, which is empty for plain text.
    qint64 start = -1;
    qint64 end = -1;
    QString problem;
    QCOMPARE(int(SrtFormat::parseTimeLine(line, &start, &end, &problem)), kind);
    if (kind == int(SrtFormat::TimeLine::Read))
        QCOMPARE(QString("%1-%2").arg(start).arg(end), result);
    else
        QCOMPARE(problem, result);
    // The writers mark every line this reader takes for a time line.
    if (kind != int(SrtFormat::TimeLine::NotATimeLine))
        QVERIFY(SrtFormat::mayReadAsTimeLine(line));
}

// mayReadAsTimeLine is wider than parseTimeLine: it also marks lines that other readers might
// take, such as clock times followed by words, and signed starts.
void TestSrtFormat::linesSomeReaderTakesForTimeLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("timeLine");
    QTest::newRow("ours") << "0:00:01,5 --> 0:00:02,5" << true;
    QTest::newRow("ours, without hours") << "00:01.000 --> 00:02.000" << true;
    QTest::newRow("clock times and words") << "10:30 --> 11:45 train" << true;
    // A reader that scans numbers with their sign.
    QTest::newRow("signed start") << "+0:00:01,000 --> 0:00:02,000" << true;
    // A leading blank and a minus sign still mark the line.
    QTest::newRow("negative start") << " -1:00:01,000 --> 0:00:02,000" << true;
    QTest::newRow("words with an arrow") << "see --> here" << false;
    QTest::newRow("numbers with an arrow") << "10 --> 20" << false;
    QTest::newRow("an arrow first") << "--> 00:00:02,000" << false;
    QTest::newRow("no arrow") << "00:00:01,000 00:00:02,000" << false;
}

void TestSrtFormat::linesSomeReaderTakesForTimeLines()
{
    QFETCH(QString, line);
    QFETCH(bool, timeLine);
    QCOMPARE(SrtFormat::mayReadAsTimeLine(line), timeLine);
}

// Each row gives raw bytes and the expected cues, strays and problems; line numbers count from 1,
// and a cue's line is its time line.
void TestSrtFormat::structure_data()
{
    QTest::addColumn<QByteArray>("srt");
    QTest::addColumn<QString>("cues");
    QTest::addColumn<QString>("strays");
    QTest::addColumn<QString>("problems");

    QTest::newRow("text before the first block is stray")
        << QByteArray("Made by someone\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n") << "1000-2000@4 A"
        << "1:Made by someone"
        << "";
    // A blank line does not end the cue: "B" joins it as a second text line.
    QTest::newRow("text after a blank line joins its block")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n\nB\n") << "1000-2000@2 A/B"
        << ""
        << "";
    // A number followed at once by a time line starts a new block even without a blank line.
    QTest::newRow("a number before a time line, no blank line")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n")
        << "1000-2000@2 A | 3000-4000@5 B"
        << ""
        << "";
    QTest::newRow("time lines without numbers or blank lines")
        << QByteArray("00:00:01,000 --> 00:00:02,000\nA\n00:00:03,000 --> 00:00:04,000\nB\n")
        << "1000-2000@1 A | 3000-4000@3 B"
        << ""
        << "";
    // Numbers that no time line follows stay part of the text.
    QTest::newRow("numbers inside the text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n42\nA\n\n1234567\n")
        << "1000-2000@2 42/A/1234567"
        << ""
        << "";
    QTest::newRow("a broken time line keeps its text out of the block before")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03 -> 00:00:04\nB\n\n"
                      "3\n00:00:05,000 --> 00:00:06,000\nC\n")
        << "1000-2000@2 A | 5000-6000@10 C"
        << "6:00:00:03 -> 00:00:04/7:B"
        << "5:subtitle 2 has no time line";
    QTest::newRow("a time line that cannot be read")
        << QByteArray(
               "1\n00:00:01,000 --> 00:00:0X,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n")
        << "3000-4000@6 B"
        << "3:A"
        << "2:cannot read the time line \"00:00:01,000 --> 00:00:0X,000\"";
    QTest::newRow("a lone number at the end")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n") << "1000-2000@2 A"
        << ""
        << "5:subtitle 2 has no time line";
    // The header, NOTE and STYLE blocks yield nothing, and the cue name "intro" is not text;
    // 01:00:03.000 gives 3603000.
    QTest::newRow("WebVTT: header, cue names, notes, styles, hours optional")
        << QByteArray("WEBVTT - a title\nKind: captions\n\nNOTE remark\nstill the note\n\n"
                      "STYLE\n::cue { color: red }\n\nintro\n00:01.000 --> 00:02.000 align:start\n"
                      "One\n\n2\n01:00:03.000 --> 01:00:04.000\nTwo\n")
        << "1000-2000@11 One | 3603000-3604000@15 Two"
        << ""
        << "";
    // Without the WEBVTT header, hours are required, so the same time line is a problem.
    QTest::newRow("hours optional only in WebVTT")
        << QByteArray("1\n00:01.000 --> 00:02.000\nA\n") << ""
        << "3:A"
        << "2:cannot read the time line \"00:01.000 --> 00:02.000\"";
    QTest::newRow("nothing") << QByteArray() << ""
                             << ""
                             << "";
}

void TestSrtFormat::structure()
{
    QFETCH(QByteArray, srt);
    QFETCH(QString, cues);
    QFETCH(QString, strays);
    QFETCH(QString, problems);
    const SrtDocument document = SrtFormat::parse(srt);
    QCOMPARE(cueList(document), cues);
    QCOMPARE(strayList(document).replace(" | ", "/"), strays);
    QCOMPARE(problemList(document), problems);
    // firstProblemText is "Line N: message" for the first problem, and empty when there is none.
    if (!document.problems.isEmpty()) {
        QCOMPARE(document.firstProblemText(), QString("Line %1: %2")
                                                  .arg(document.problems.first().line)
                                                  .arg(document.problems.first().message));
    } else {
        QCOMPARE(document.firstProblemText(), QString());
    }
}

// One text with non-Latin letters and a CR LF, encoded in each form; decode must give it back
// whether or not there is a byte order mark.
void TestSrtFormat::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString text = QString::fromUtf8("Grüße, 世界\r\n1");
    QByteArray utf32;
    // Little-endian UTF-32; the top two bytes are written as zero because every character of this
    // text lies below 0x10000.
    for (const uint unit : text.toUcs4())
        utf32.append(char(unit & 0xff)).append(char(unit >> 8 & 0xff)).append('\0').append('\0');
    QTest::newRow("UTF-8") << text.toUtf8() << text;
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << text;
    QTest::newRow("UTF-16LE with mark") << QByteArray("\xFF\xFE") + utf16(text, false) << text;
    QTest::newRow("UTF-16BE with mark") << QByteArray("\xFE\xFF") + utf16(text, true) << text;
    QTest::newRow("UTF-16LE without mark") << utf16(text, false) << text;
    QTest::newRow("UTF-16BE without mark") << utf16(text, true) << text;
    // The explicit length keeps the NUL bytes, which a C string would cut off.
    QTest::newRow("UTF-32LE with mark") << QByteArray("\xFF\xFE\0\0", 4) + utf32 << text;
    QTest::newRow("UTF-32LE without mark") << utf32 << text;
    QByteArray utf32be;
    for (const uint unit : text.toUcs4())
        utf32be.append('\0').append('\0').append(char(unit >> 8 & 0xff)).append(char(unit & 0xff));
    QTest::newRow("UTF-32BE without mark") << utf32be << text;
    // Line feeds alone in UTF-16 look like UTF-32 units of the first plane:
    // the other units give it away.
    QTest::newRow("UTF-16LE of short lines")
        << utf16("\n1\n2\nab\n", false) << QString("\n1\n2\nab\n");
    // The length of 9 keeps both NULs; decode drops them and reads on to "EF".
    QTest::newRow("NUL bytes are dropped, not the end")
        << QByteArray("AB\0CD\0\nEF", 9) << QString("ABCD\nEF");
    QTest::newRow("NUL units in UTF-16")
        << QByteArray("\xFF\xFE") + utf16(QString("AB") + QChar(0) + "CD", false)
        << QString("ABCD");
    // A surrogate without its partner stands for no character.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Each unpaired surrogate becomes U+FFFD, while the surrogate pair for the emoji stays whole.
    const QChar high(0xD83D);
    const QChar low(0xDE01);
    const QChar replacement = QChar::ReplacementCharacter;
    QTest::newRow("lone surrogates in UTF-16")
        << QByteArray("\xFF\xFE") + utf16(QString("a") + high + "b" + low + pair + high, false)
        << QString("a") + replacement + "b" + replacement + pair + replacement;
    // A low unit before a high one pairs with nothing, so each becomes a replacement; this row has
    // no mark and is big-endian.
    QTest::newRow("a low surrogate before a high one in UTF-16")
        << utf16(QString("ab") + low + high + "cd", true)
        << QString("ab") + replacement + replacement + "cd";
}

void TestSrtFormat::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(SrtFormat::decode(bytes), text);
}

// toSrt numbers cues from 1, writes comma milliseconds and at least two hour digits, and ends
// every block with a blank line; 3723004 ms is written "01:02:03,004" and 360000000 ms is
// "100:00:00,000".
void TestSrtFormat::writtenCuesReadBack()
{
    const QVector<SrtCue> cues{{0, 1500, "first", 0},
                               {3723004, 3725000, QString::fromUtf8("zwei\nZeilen ü"), 0},
                               {360000000, 360000001, "<i>late</i>", 0}};
    const QByteArray srt = SrtFormat::toSrt(cues);
    QVERIFY(srt.startsWith("1\n00:00:00,000 --> 00:00:01,500\nfirst\n\n2\n"
                           "01:02:03,004 --> 01:02:05,000\n"));
    QVERIFY(srt.endsWith("3\n100:00:00,000 --> 100:00:00,001\n<i>late</i>\n\n"));
    // Reading the written bytes back must give the same times and text, including the line break
    // and the ü.
    const SrtDocument document = SrtFormat::parse(srt);
    QVERIFY(document.problems.isEmpty());
    QCOMPARE(document.cues.size(), cues.size());
    for (int i = 0; i < cues.size(); ++i) {
        QCOMPARE(document.cues.at(i).startMs, cues.at(i).startMs);
        QCOMPARE(document.cues.at(i).endMs, cues.at(i).endMs);
        QCOMPARE(document.cues.at(i).text, cues.at(i).text);
    }
}

// Text that reached the screen is what a save writes and the next reading
// shows.
void TestSrtFormat::loneSurrogatesReadAsWritten()
{
    const QString text = QString("1\n00:00:01,000 --> 00:00:02,000\nhalf ") + QChar(0xD800) +
                         " and " + QChar(0xDFFF) + "\n";
    // The input is little-endian UTF-16 with a mark, holding the unpaired units 0xD800 and 0xDFFF.
    const SrtDocument read = SrtFormat::parse(QByteArray("\xFF\xFE") + utf16(text, false));
    QCOMPARE(read.cues.size(), 1);
    // The second reading goes through toSrt, so it must match the text the first reading produced.
    const SrtDocument again = SrtFormat::parse(SrtFormat::toSrt(read.cues));
    QCOMPARE(again.cues.size(), 1);
    QCOMPARE(again.cues.at(0).text, read.cues.at(0).text);
    QVERIFY(read.cues.at(0).text.startsWith("half "));
}

// readFile fails both for a file that does not exist, with an error that names it, and for a
// folder.
void TestSrtFormat::fileThatCannotBeRead()
{
    QTemporaryDir folder;
    SrtDocument document;
    QString error;
    QVERIFY(!SrtFormat::readFile(folder.filePath("missing.srt"), &document, &error));
    QVERIFY(error.contains("missing.srt"));
    QVERIFY(!SrtFormat::readFile(folder.path(), &document, &error));
}

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSrtFormat)
#include "tst_srtformat.moc"
