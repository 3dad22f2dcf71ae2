/*
 * Checks with QtTest that each subtitle reader in the program turns the same SRT or WebVTT bytes
 * into the same cues, and that each reports a damaged block in its own way. Helpers in the
 * anonymous namespace build UTF-16 or UTF-32 input and format a cue as "start-end text", so every
 * reader's output can be compared as a plain string list. Data functions supply rows of bytes with
 * the cues expected. Each test writes the bytes to a file in one temporary directory, because
 * several readers take a path rather than bytes. The last test runs the helper program as a
 * separate process and reads the JSON file it writes.
 */
#include "TestSupport.h"

#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "helper/SrtReader.h"
#include "media/SubtitleFileReader.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/ConvertSubtitle2TXTWidget.h"
#include "tools/GenVideoSubtitleItemData.h"
#include "tools/MergeVideoSubtitleData.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Encodes each UTF-16 unit as two bytes, high byte first when bigEndian. For example 'A' (0x0041)
// gives 00 41 big-endian and 41 00 little-endian. With mark set, the matching byte order mark
// comes first.
QByteArray utf16(const QString &text, bool bigEndian, bool mark = true)
{
    QByteArray bytes(mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// Writes each code point as four bytes with no byte order mark; callers that want one prepend it.
// Shift 24-8*i sends the most significant byte first for big-endian, and 8*i sends the least
// significant first otherwise.
QByteArray utf32(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (const uint unit : text.toUcs4()) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char(unit >> (bigEndian ? 24 - 8 * i : 8 * i) & 0xff));
    }
    return bytes;
}

// The one format every reader's output is turned into, e.g. (1000, 2500, "Again") gives "1000-2500
// Again". Text after the first space is the cue text, which the tests recover with section(' ',
// 1).
QString cueText(qint64 start, qint64 end, const QString &text)
{
    return QString("%1-%2 %3").arg(start).arg(end).arg(text);
}

// Two plain blocks, as every case below should read them.
const QString kStandard = "1\n00:00:01,000 --> 00:00:02,500\nHello\nWorld\n\n"
                          "2\n00:00:03,000 --> 00:00:04,000\nAgain\n";
// kStandard in cueText form: 00:00:01,000 is 1000 ms and 00:00:02,500 is 2500 ms, and the two text
// lines stay joined by "\n".
const QStringList kStandardCues{"1000-2500 Hello\nWorld", "3000-4000 Again"};

} // namespace

// Every SRT and WebVTT reader of the program, fed the same bytes, finds the
// same cues: the editor's, the merge tool's, the SRT-to-text page's, the
// speech-to-text check and the helper program's.
class TestSrtReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameCuesEverywhere_data();
    void sameCuesEverywhere();
    void unreadableBlocksAreNamed_data();
    void unreadableBlocksAreNamed();
    void helperLeavesOutTheBlockAndSaysWhich();

private:
    // Returns the written file's path, or an empty string if the file cannot be opened or fewer
    // bytes are written than given.
    QString writeFile(const QString &name, const QByteArray &bytes);

    // Holds every input file. Each data row reuses the same name, and WriteOnly | Truncate
    // replaces the previous row's contents.
    QTemporaryDir m_work;
};

// QtTest calls this once before the first test. It also checks the temporary directory exists,
// since every case writes its input there.
void TestSrtReaders::initTestCase()
{
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_work.isValid());
}

QString TestSrtReaders::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_work.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestSrtReaders::sameCuesEverywhere_data()
{
    QTest::addColumn<QByteArray>("srt");
    QTest::addColumn<QStringList>("cues");

    QTest::newRow("standard") << kStandard.toUtf8() << kStandardCues;
    // The UTF-8 byte order mark goes in front of bytes whose line ends are all CR LF.
    QTest::newRow("UTF-8 mark, CR LF")
        << "\xEF\xBB\xBF" + QString(kStandard).replace("\n", "\r\n").toUtf8() << kStandardCues;
    QTest::newRow("UTF-16LE with mark") << utf16(kStandard, false) << kStandardCues;
    QTest::newRow("UTF-16BE with mark, CR LF")
        << utf16(QString(kStandard).replace("\n", "\r\n"), true) << kStandardCues;
    QTest::newRow("CR line ends") << QString(kStandard).replace("\n", "\r").toUtf8()
                                  << kStandardCues;
    // Mixes comma and full stop as the millisecond separator inside one time line.
    QTest::newRow("comma start, full-stop end")
        << QByteArray("1\n00:00:01,000 --> 00:00:02.500\nHello\nWorld\n\n"
                      "2\n00:00:03.000 --> 00:00:04,000\nAgain\n")
        << kStandardCues;
    // Short fractions are read as tenths and hundredths, so ",5" is 500 ms and ".05" is 50 ms.
    QTest::newRow("one- and two-digit fractions")
        << QByteArray("1\n00:00:01,0 --> 00:00:02,5\nHello\nWorld\n\n"
                      "2\n00:00:03.00 --> 00:00:04.05\nAgain\n")
        << QStringList{"1000-2500 Hello\nWorld", "3000-4050 Again"};
    QTest::newRow("blanks around the arrow")
        << QByteArray("1\n00:00:01,000  -->    00:00:02,500\nHello\nWorld\n\n"
                      "2\n00:00:03,000-->\t00:00:04,000  \nAgain\n")
        << kStandardCues;
    QTest::newRow("one-digit hours")
        << QByteArray("1\n0:00:01,000 --> 0:00:02,500\nHello\nWorld\n\n"
                      "2\n0:00:03,000 --> 0:00:04,000\nAgain\n")
        << kStandardCues;
    // Hours are not limited to 23: 23:59:59 is 86399000 ms, 24:00:01 is 86401000 ms, and 100 hours
    // is 360000000 ms.
    QTest::newRow("a day and more") << QByteArray("1\n23:59:59,000 --> 24:00:01,000\nMidnight\n\n"
                                                  "2\n100:00:00,000 --> 100:00:01,000\nLater\n")
                                    << QStringList{cueText(86399000, 86401000, "Midnight"),
                                                   cueText(360000000, 360001000, "Later")};
    // A number line directly followed by a time line must start a new block even without a blank
    // line before it.
    QTest::newRow("no blank line before the next number")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,500\nHello\nWorld\n"
                      "2\n00:00:03,000 --> 00:00:04,000\nAgain\n")
        << kStandardCues;
    // The NUL byte is appended as a char because a string literal would end at it. The expected
    // text has it removed.
    QTest::newRow("NUL byte inside the text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,500\nHel") + '\0' +
               QByteArray("lo\nWorld\n\n2\n00:00:03,000 --> 00:00:04,000\nAgain\n")
        << kStandardCues;
    QTest::newRow("markup and entities stay in the text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i> &amp;\n"
                      "<font color=\"#ffff00\">World</font>\n")
        << QStringList{"1000-2500 <i>Hello</i> &amp;\n<font color=\"#ffff00\">World</font>"};
    // A block with no text still yields a cue whose text is empty, giving "1000-2000 " with a
    // trailing space.
    QTest::newRow("a block without text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n")
        << QStringList{"1000-2000 ", "3000-4000 B"};
    QTest::newRow("a mark before a time line without a number")
        << QByteArray("\xEF\xBB\xBF"
                      "00:00:01,000 --> 00:00:02,500\nHello\nWorld\n\n"
                      "00:00:03,000 --> 00:00:04,000\nAgain\n")
        << kStandardCues;
    QTest::newRow("position hints after the end time")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,500 X1:10 X2:20 Y1:5 Y2:9\nHello\nWorld\n\n"
                      "2\n00:00:03,000 --> 00:00:04,000\nAgain\n")
        << kStandardCues;
    QTest::newRow("blanks around text lines, blank lines after")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,500\n  Hello\t\nWorld  \n\n\n\n"
                      "2\n00:00:03,000 --> 00:00:04,000\nAgain\n\n\n")
        << kStandardCues;
    // A time line right after another one closes the first cue with empty text.
    QTest::newRow("two time lines in a row")
        << QByteArray("00:00:01,000 --> 00:00:02,000\n00:00:03,000 --> 00:00:04,000\nB\n")
        << QStringList{"1000-2000 ", "3000-4000 B"};
    // The times are kept as written; no reader swaps or drops them.
    QTest::newRow("an end before its start")
        << QByteArray("00:00:05,000 --> 00:00:02,000\nA\n") << QStringList{"5000-2000 A"};
    QTest::newRow("UTF-8, not Latin")
        << QString::fromUtf8("1\n00:00:01,000 --> 00:00:02,500\nGrüße, 世界\n").toUtf8()
        << QStringList{QString::fromUtf8("1000-2500 Grüße, 世界")};
    QTest::newRow("UTF-16LE without mark") << utf16(kStandard, false, false) << kStandardCues;
    QTest::newRow("UTF-16BE without mark, CR LF")
        << utf16(QString(kStandard).replace("\n", "\r\n"), true, false) << kStandardCues;
    const QString words = QString::fromUtf8("1\n00:00:01,000 --> 00:00:02,500\nGrüße, 世界\n");
    const QStringList wordsCue{QString::fromUtf8("1000-2500 Grüße, 世界")};
    QTest::newRow("UTF-32LE without mark") << utf32(words, false) << wordsCue;
    QTest::newRow("UTF-32BE without mark") << utf32(words, true) << wordsCue;
    // The mark is built with an explicit length of 4, because a QByteArray made from a bare
    // literal would stop at the first NUL.
    QTest::newRow("UTF-32LE with mark")
        << QByteArray("\xFF\xFE\0\0", 4) + utf32(words, false) << wordsCue;
    // A writer's mark that keeps a text line from reading as a time line.
    QTest::newRow("a marked arrow in the text")
        << QString("1\n00:00:01,000 --> 00:00:02,500\n0:00:05,5 --%1> 0:00:06,5\n")
               .arg(QChar(0x2060))
               .toUtf8()
        << QStringList{"1000-2500 0:00:05,5 --> 0:00:06,5"};

    // A WebVTT cue time may omit the hours, so 00:01.000 reads as 1000 ms. Header, NOTE, STYLE and
    // REGION blocks, cue names and cue settings all yield no cue text.
    QTest::newRow("WebVTT: header, notes, styles, regions, cue names and settings")
        << QByteArray("WEBVTT - a title\nKind: captions\n\nNOTE a remark\nover two lines\n\n"
                      "STYLE\n::cue { color: yellow }\n\nREGION\nid:fred width:40%\n\n"
                      "intro\n00:01.000 --> 00:02.500 align:start line:0\nHello\nWorld\n\n"
                      "2\n00:00:03.000 --> 00:00:04.000 region:fred\nAgain\n")
        << kStandardCues;
    QTest::newRow("WebVTT: a note and a cue name after a cue")
        << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.500\nHello\nWorld\n\n"
                      "NOTE between the cues\n\nsecond\n00:00:03.000 --> 00:00:04.000\nAgain\n\n"
                      "NOTE at the end\n")
        << kStandardCues;
    // A time line inside a NOTE block must not start a cue, so only the later cue remains.
    QTest::newRow("WebVTT: a note that holds a time line")
        << QByteArray("WEBVTT\n\nNOTE 00:00:01.000 --> 00:00:02.000\n\n"
                      "00:00:03.000 --> 00:00:04.000\nA\n")
        << QStringList{"3000-4000 A"};
    // Voice, class, language and ruby tags are removed but their text stays, so ruby gives "bc".
    // Classes are stripped from the kept tags ("<i.loud>" becomes "<i>"). Timestamp tags and the
    // trailing unclosed voice tag leave nothing behind.
    QTest::newRow("WebVTT: spans go, italic, bold and underline stay")
        << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.500\n"
                      "<v Roger>Hi</v> <c.yellow>there</c> <i.loud>now</i>\n"
                      "<lang en-GB>a</lang> <ruby>b<rt>c</rt></ruby> <00:00:02.000><b>d</b> "
                      "<u>e</u><v.quiet Ann>\n")
        << QStringList{"1000-2500 Hi there <i>now</i>\na bc <b>d</b> <u>e</u>"};
    // Named and numeric entities that are recognised are decoded. The unknown "&bogus;" is kept as
    // written.
    QTest::newRow("WebVTT: entities")
        << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.500\n"
                      "a&nbsp;b &lt;3 &amp; &quot;q&quot; &lrm;x&rlm; &#233;&#x4E16; &bogus;\n")
        << QStringList{QString("1000-2500 a%1b <3 & \"q\" %2x%3 %4 &bogus;")
                           .arg(QChar(0xA0))
                           .arg(QChar(0x200E))
                           .arg(QChar(0x200F))
                           .arg(QString::fromUtf8("é世"))};
}

void TestSrtReaders::sameCuesEverywhere()
{
    QFETCH(QByteArray, srt);
    QFETCH(QStringList, cues);
    // The merge tool, the helper and the text page read from a path, so the row's bytes are
    // written to disk first. SrtFormat and the editor parse the bytes directly.
    const QString path = writeFile("case.srt", srt);
    QVERIFY(!path.isEmpty());

    QStringList shared;
    for (const SrtCue &cue : SrtFormat::parse(srt).cues)
        shared << cueText(cue.startMs, cue.endMs, cue.text);
    QCOMPARE(shared, cues);

    QList<SrtEntry *> entries;
    QString error;
    // The entries are heap objects that this caller owns, hence the qDeleteAll after their text is
    // taken.
    QVERIFY2(MergeVideoSubtitleData::readSrtFile(entries, path, &error), qPrintable(error));
    QStringList merge;
    for (const SrtEntry *entry : qAsConst(entries))
        merge << cueText(entry->start, entry->end, entry->text);
    qDeleteAll(entries);
    QCOMPARE(merge, cues);

    // The editor makes an item of each cue with text.
    QStringList editor;
    QVector<SrtProblem> problems;
    for (const SubtitleCue &cue : SubtitleFileReader::parse(srt, &problems))
        editor << cueText(cue.start / 1000, cue.end / 1000, cue.text);
    QVERIFY(problems.isEmpty());
    // Only cues with text are expected from the editor. In the "a block without text" row,
    // "1000-2000 " is left out and "3000-4000 B" stays.
    QStringList withText;
    for (const QString &cue : cues)
        if (!cue.section(' ', 1).isEmpty())
            withText << cue;
    QCOMPARE(editor, withText);

    SubtitleBlockList blocks;
    QStringList refused;
    QVERIFY2(SrtReader::readFile(path, &blocks, &refused, &error), qPrintable(error));
    QCOMPARE(refused, QStringList());
    QStringList helper;
    for (int i = 0; i < blocks.size(); ++i) {
        // Requires the helper's numbers to run 1, 2, … in order, including rows whose blocks have
        // no number line.
        QCOMPARE(blocks.at(i).number, i + 1);
        helper << cueText(blocks.at(i).startMs, blocks.at(i).endMs, blocks.at(i).text);
    }
    QCOMPARE(helper, cues);

    // The text page shows the text lines, one a line.
    QString lines;
    bool anyText = false;
    for (const QString &cue : cues) {
        const QString text = cue.section(' ', 1);
        anyText = anyText || !text.isEmpty();
        if (!text.isEmpty())
            lines += text + "\n";
    }
    ConvertSubtitle2TXTWidget page;
    QCOMPARE(page.srtToText(path), lines);

    // The speech-to-text check must answer true exactly when at least one expected cue has text.
    QCOMPARE(GenVideoSubtitleItemData::hasSubtitleBlocks(srt), anyText);
}

void TestSrtReaders::unreadableBlocksAreNamed_data()
{
    QTest::addColumn<QByteArray>("srt");
    QTest::addColumn<QString>("mergeError");
    QTest::addColumn<QString>("helperError");
    QTest::addColumn<QString>("pageText");

    const QByteArray first = "1\n00:00:01,000 --> 00:00:02,000\nA\n\n";
    const QByteArray last = "\n3\n00:00:05,000 --> 00:00:06,000\nC\n";
    QTest::newRow("hours beyond the time type")
        << first + "2\n2562047788015:00:00,000 --> 2562047788015:00:01,000\nB\n" + last
        << "Line 6: the time \"2562047788015:00:00,000\" is too large"
        << "block 2 (line 6): the time \"2562047788015:00:00,000\" is too large"
        << "A\nB\nC\n";
    QTest::newRow("a time that cannot be read")
        << first + "2\n00:00:03,000 --> 00:00:O4,000\nB\n" + last
        << "Line 6: cannot read the time line \"00:00:03,000 --> 00:00:O4,000\""
        << "block 2 (line 6): cannot read the time line \"00:00:03,000 --> 00:00:O4,000\""
        << "A\nB\nC\n";
    QTest::newRow("a number without its time line")
        << first + "2\nB\n" + last << "Line 5: subtitle 2 has no time line"
        << "block 2 (line 5): subtitle 2 has no time line"
        << "A\nB\nC\n";
}

void TestSrtReaders::unreadableBlocksAreNamed()
{
    QFETCH(QByteArray, srt);
    QFETCH(QString, mergeError);
    QFETCH(QString, helperError);
    QFETCH(QString, pageText);
    const QString path = writeFile("broken.srt", srt);

    // The merge job fails with the line; the blocks around it are still read.
    QList<SrtEntry *> entries;
    QString error;
    // The read fails as a whole, yet the entries for blocks 1 and 3 are still filled in, which the
    // size check below requires.
    QVERIFY(!MergeVideoSubtitleData::readSrtFile(entries, path, &error));
    // The merge message is the editor's problem text with the file name and ": " in front.
    QCOMPARE(error, "broken.srt: " + mergeError);
    QCOMPARE(entries.size(), 2);
    qDeleteAll(entries);

    // The editor reads the blocks around it and never folds the damaged one
    // into the block before.
    QStringList editor;
    QVector<SrtProblem> problems;
    for (const SubtitleCue &cue : SubtitleFileReader::parse(srt, &problems))
        editor << cue.text;
    QCOMPARE(editor, QStringList({"A", "C"}));
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().text(), mergeError);

    // The helper leaves the block out alone, and the one after it keeps its number.
    SubtitleBlockList blocks;
    QStringList refused;
    QVERIFY(SrtReader::readFile(path, &blocks, &refused, &error));
    QCOMPARE(refused, QStringList{helperError});
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks.at(0).number, 1);
    QCOMPARE(blocks.at(1).number, 3);
    QCOMPARE(blocks.at(1).text, QString("C"));

    // The text page has no failure to report: it loses no words instead.
    ConvertSubtitle2TXTWidget page;
    QCOMPARE(page.srtToText(path), pageText);
    // With the box checked, each "\n" of the text becomes a space, so "A\nB\nC\n" turns into "A B
    // C ".
    page.removelineCheckBox->setChecked(true);
    QCOMPARE(page.srtToText(path), QString(pageText).replace('\n', ' '));
}

void TestSrtReaders::helperLeavesOutTheBlockAndSaysWhich()
{
    const QString input =
        writeFile("overflow.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n"
                                  "2\n00:00:03,000 --> 2562047788015:59:59,999\nWorld\n\n"
                                  "3\n00:00:05,000 --> 00:00:06,000\nGood morning\n");
    const QString output = m_work.filePath("overflow.json");
    QString text;
    // Runs the helper program on a file whose block 2 has an end time too large to read. A refused
    // block must still leave exit code 0, with the reason printed in the program's output.
    const int code =
        TestSupport::runProgram(TestSupport::appDir() + "/data/edgetts",
                                {"--action", "srttranlate", "--translator", "bing", "--language",
                                 "es", "--input", input, "--output", output},
                                &text);
    QCOMPARE(code, 0);
    QVERIFY2(text.contains("block 2 (line 6): the time \"2562047788015:59:59,999\" is too large"),
             qPrintable(text));
    // The other blocks keep their numbers, so that each result finds its cue.
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject result = QJsonDocument::fromJson(file.readAll()).object();
    // QJsonObject returns its keys in sorted order. Only "1" and "3" may appear, keyed by the
    // numbers written in the file.
    QCOMPARE(result.keys(), QStringList({"1", "3"}));
    QCOMPARE(result.value("1").toObject().value("original_subtitle").toString(), QString("Hello"));
    QCOMPARE(result.value("3").toObject().value("original_subtitle").toString(),
             QString("Good morning"));
    // The translation is only checked for containing a word, case aside, not compared in full.
    QVERIFY(result.value("3")
                .toObject()
                .value("translated_subtitle")
                .toString()
                .contains("Buenos", Qt::CaseInsensitive));
}

// Builds the application object and runs the private slots in declaration order. The moc include
// supplies the Q_OBJECT code for a class declared in this .cpp file.
QTEST_MAIN(TestSrtReaders)
#include "tst_srtreaders.moc"
