// The editor's subtitle file reader and writers, without any widget: which
// lines make cues, how files are decoded, and that what the writers produce
// reads back as the same cues.

#include "media/SubtitleFileReader.h"
#include "media/SubtitleFileWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

// "start-end:text" for each cue, so a failing row shows what was read.
QStringList describe(const QVector<SubtitleCue> &cues)
{
    QStringList lines;
    for (const SubtitleCue &cue : cues)
        lines << QStringLiteral("%1-%2:%3").arg(cue.start).arg(cue.end).arg(cue.text);
    return lines;
}

QByteArray utf16(const QString &text, const char *codec)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
}

const QString kTwoCues = QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nHello\n\n"
                                        "2\n00:00:03,000 --> 00:00:04,000\nWorld\n");
const QStringList kTwoCuesRead = {"1000000-2500000:Hello", "3000000-4000000:World"};

} // namespace

class TestSubtitleFiles : public QObject
{
    Q_OBJECT

private slots:
    void readsCues_data();
    void readsCues();
    void timeLineLeavesTimesAloneWhenRejected();
    void formatFollowsExtension_data();
    void formatFollowsExtension();
    void readFileOutcomes();
    void bodies_data();
    void bodies();
    void srtLayout();
    void writtenFilesReadBack();
    void writeFileReplacesWholeFile();
    void writeFileReportsUnwritableTarget_data();
    void writeFileReportsUnwritableTarget();

private:
    QTemporaryDir m_dir;
};

void TestSubtitleFiles::readsCues_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    const int srt = SubtitleFileReader::Srt;
    const int vtt = SubtitleFileReader::WebVtt;
    QString crlf = kTwoCues;
    crlf.replace("\n", "\r\n");

    QTest::newRow("plain") << srt << kTwoCues.toUtf8() << kTwoCuesRead;
    QTest::newRow("byte-order mark and CRLF")
        << srt << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8() << kTwoCuesRead;
    QTest::newRow("byte-order mark before a time line")
        << srt << QByteArray("\xEF\xBB\xBF") + "00:00:01,000 --> 00:00:02,500\nHello\n"
        << QStringList{"1000000-2500000:Hello"};
    QTest::newRow("full stops") << srt << QByteArray("00:00:01.000 --> 00:00:02.500\nHello\n")
                                << QStringList{"1000000-2500000:Hello"};
    QTest::newRow("comma one side, full stop the other")
        << srt << QByteArray("00:00:01,000 --> 00:00:02.500\nHello\n")
        << QStringList{"1000000-2500000:Hello"};
    QTest::newRow("hours, minutes, seconds and milliseconds")
        << srt << QByteArray("01:02:03,004 --> 23:59:59,999\nLate\n")
        << QStringList{"3723004000-86399999000:Late"};
    QTest::newRow("position suffix after the end time")
        << srt << QByteArray("00:00:01,000 --> 00:00:02,000 X1:10 X2:20\nA\n")
        << QStringList{"1000000-2000000:A"};
    QTest::newRow("rejected: no milliseconds")
        << srt << QByteArray("00:00:01 --> 00:00:02\nA\n") << QStringList();
    QTest::newRow("rejected: 24 hours")
        << srt << QByteArray("24:00:00,000 --> 24:00:01,000\nA\n") << QStringList();
    QTest::newRow("rejected: one-digit hour")
        << srt << QByteArray("0:00:01,000 --> 0:00:02,000\nA\n") << QStringList();
    QTest::newRow("rejected: two arrows")
        << srt << QByteArray("00:00:01,000 --> 00:00:02,000 --> 00:00:03,000\nA\n")
        << QStringList();
    QTest::newRow("rejected: arrow first")
        << srt << QByteArray("--> 00:00:02,000\nA\n") << QStringList();
    QTest::newRow("rejected: hour-less times in SRT")
        << srt << QByteArray("00:01.000 --> 00:02.000\nA\n") << QStringList();
    QTest::newRow("damaged cue joins the one before")
        << srt
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                      "2\n00:00:xx,000 --> 00:00:04,000\nB\n")
        << QStringList{"1000000-2000000:A\n\n2\n00:00:xx,000 --> 00:00:04,000\nB"};
    QTest::newRow("multi-line text, outer blanks trimmed")
        << srt << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n  Line one\nLine two  \n\n\n\n")
        << QStringList{"1000000-2000000:Line one\nLine two"};
    QTest::newRow("blank line inside a cue stays")
        << srt << QByteArray("00:00:01,000 --> 00:00:02,000\nA\n\nB\n")
        << QStringList{"1000000-2000000:A\n\nB"};
    QTest::newRow("cue without text") << srt
                                      << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n"
                                                    "2\n00:00:03,000 --> 00:00:04,000\nB\n")
                                      << QStringList{"3000000-4000000:B"};
    QTest::newRow("cue of blank lines only")
        << srt << QByteArray("00:00:01,000 --> 00:00:02,000\n \n\t\n") << QStringList();
    QTest::newRow("two time lines in a row")
        << srt << QByteArray("00:00:01,000 --> 00:00:02,000\n00:00:03,000 --> 00:00:04,000\nB\n")
        << QStringList{"3000000-4000000:B"};
    QTest::newRow("number line before a time line ends the cue")
        << srt
        << QByteArray("00:00:01,000 --> 00:00:02,000\nA\n7\n00:00:03,000 --> 00:00:04,000\nB\n")
        << QStringList{"1000000-2000000:A", "3000000-4000000:B"};
    QTest::newRow("number line before text stays text")
        << srt << QByteArray("00:00:01,000 --> 00:00:02,000\n42\nis the answer\n")
        << QStringList{"1000000-2000000:42\nis the answer"};
    QTest::newRow("no number lines") << srt
                                     << QByteArray("00:00:01,000 --> 00:00:02,500\nHello\n\n"
                                                   "00:00:03,000 --> 00:00:04,000\nWorld\n")
                                     << kTwoCuesRead;
    QTest::newRow("end before start kept")
        << srt << QByteArray("00:00:05,000 --> 00:00:02,000\nA\n")
        << QStringList{"5000000-2000000:A"};
    QTest::newRow("UTF-16 little-endian with mark")
        << srt << QByteArray("\xFF\xFE") + utf16(kTwoCues, "UTF-16LE") << kTwoCuesRead;
    QTest::newRow("UTF-16 big-endian with mark and CRLF")
        << srt << QByteArray("\xFE\xFF") + utf16(crlf, "UTF-16BE") << kTwoCuesRead;
    QTest::newRow("UTF-16 without mark reads nothing")
        << srt << utf16(kTwoCues, "UTF-16LE") << QStringList();
    QTest::newRow("NUL byte ends the text")
        << srt
        << QByteArray("00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n")
               .replace("\n\n", QByteArray("\n\0\n", 3))
        << QStringList{"1000000-2000000:A"};
    QTest::newRow("non-Latin text")
        << srt << QString("00:00:01,000 --> 00:00:02,000\n你好，世界\n").toUtf8()
        << QStringList{QString("1000000-2000000:你好，世界")};
    QTest::newRow("marked arrow reads as an arrow")
        << srt
        << QString("00:00:01,000 --> 00:00:02,000\n00:00:05,000 --%1> 00:00:06,000\n")
               .arg(QChar(0x2060))
               .toUtf8()
        << QStringList{"1000000-2000000:00:00:05,000 --> 00:00:06,000"};

    QTest::newRow("WebVTT header, settings and a number identifier")
        << vtt
        << QByteArray("WEBVTT\n\nintro\n00:00:01.000 --> 00:00:02.500\nHello\n\n"
                      "2\n00:00:03.000 --> 00:00:04.000 align:start line:0\nWorld\n")
        << kTwoCuesRead;
    QTest::newRow("WebVTT word identifier joins the cue before")
        << vtt
        << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\n\n"
                      "second\n00:00:03.000 --> 00:00:04.000\nWorld\n")
        << QStringList{"1000000-2000000:Hello\n\nsecond", "3000000-4000000:World"};
    QTest::newRow("WebVTT hour-less times")
        << vtt
        << QByteArray(
               "WEBVTT\n\n00:01.000 --> 00:02.500\nHi\n\n01:02.000 --> 01:03.000 line:0\nYo\n")
        << QStringList{"1000000-2500000:Hi", "62000000-63000000:Yo"};
    QTest::newRow("WebVTT hour-less time with a fourth digit")
        << vtt << QByteArray("WEBVTT\n\n00:01.0001 --> 00:02.500\nHi\n") << QStringList();
    QTest::newRow("WebVTT NOTE line before any cue")
        << vtt
        << QByteArray("WEBVTT\n\nNOTE 00:00:01.000 --> 00:00:02.000\n\n"
                      "00:00:03.000 --> 00:00:04.000\nA\n")
        << QStringList{"3000000-4000000:A"};
    QTest::newRow("WebVTT NOTE block after a cue")
        << vtt << QByteArray("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nA\n\nNOTE hi\nthere\n")
        << QStringList{"1000000-2000000:A\n\nNOTE hi\nthere"};
    QTest::newRow("WebVTT tags removed")
        << vtt
        << QByteArray("00:00:01.000 --> 00:00:02.000\n<i>it</i> <u>un</u> <c>c</c> <v>v</v> "
                      "<lang>l</lang> <ruby>r<rt>t</rt></ruby> <lang en>e</lang> "
                      "<a>a</a> <00:00:01.500>x\n")
        << QStringList{"1000000-2000000:it un c v l rt e a x"};
    QTest::newRow("WebVTT tags kept")
        << vtt
        << QByteArray("00:00:01.000 --> 00:00:02.000\n<b>bold</b> <v Bob>hi</v> <c.red>r</c> "
                      "<lang es>s</lang> <01.500>y\n")
        << QStringList{"1000000-2000000:<b>bold</b> <v Bob>hi <c.red>r <lang es>s <01.500>y"};
    QTest::newRow("WebVTT entities")
        << vtt
        << QByteArray("00:00:01.000 --> 00:00:02.000\na&nbsp;b &lt;i&gt; &amp;lt; "
                      "&quot;q&quot; &amp;\n")
        << QStringList{"1000000-2000000:ab <i> &lt; \"q\" &"};
    QTest::newRow("WebVTT cue of tags only")
        << vtt << QByteArray("00:00:01.000 --> 00:00:02.000\n<i></i>\n") << QStringList();
    QTest::newRow("SRT keeps entities and tags")
        << srt << QByteArray("00:00:01,000 --> 00:00:02,000\n<i>a</i> &amp;\n")
        << QStringList{"1000000-2000000:<i>a</i> &amp;"};
}

void TestSubtitleFiles::readsCues()
{
    QFETCH(int, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(SubtitleFileReader::parse(bytes, SubtitleFileReader::Format(format))),
             expected);
}

void TestSubtitleFiles::timeLineLeavesTimesAloneWhenRejected()
{
    qint64 start = -7;
    qint64 end = -8;
    QVERIFY(!SubtitleFileReader::parseTimeLine(QStringLiteral("00:00:01,000 --> 00:00:0x,000"),
                                               &start, &end));
    QCOMPARE(start, qint64(-7));
    QCOMPARE(end, qint64(-8));
    QVERIFY(SubtitleFileReader::parseTimeLine(QStringLiteral(" 00:00:01,000-->00:00:02.000 "),
                                              &start, &end));
    QCOMPARE(start, qint64(1000000));
    QCOMPARE(end, qint64(2000000));
}

void TestSubtitleFiles::formatFollowsExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");
    QTest::newRow("srt") << "/a/b.srt" << int(SubtitleFileReader::Srt);
    QTest::newRow("vtt") << "/a/b.vtt" << int(SubtitleFileReader::WebVtt);
    QTest::newRow("VTT in capitals") << "/a/b.VTT" << int(SubtitleFileReader::WebVtt);
    QTest::newRow("other extension reads as SRT") << "/a/b.txt" << int(SubtitleFileReader::Srt);
    QTest::newRow("vtt in the folder only") << "/a.vtt/b" << int(SubtitleFileReader::Srt);
}

void TestSubtitleFiles::formatFollowsExtension()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    QCOMPARE(int(SubtitleFileReader::formatForPath(path)), format);
}

void TestSubtitleFiles::readFileOutcomes()
{
    QVERIFY(m_dir.isValid());
    QVector<SubtitleCue> cues{{1, 2, "kept"}};
    QCOMPARE(
        SubtitleFileReader::readFile(m_dir.filePath("missing.srt"), SubtitleFileReader::Srt, &cues),
        SubtitleFileReader::CannotOpen);

    const QString empty = m_dir.filePath("empty.srt");
    QFile(empty).open(QIODevice::WriteOnly);
    QCOMPARE(SubtitleFileReader::readFile(empty, SubtitleFileReader::Srt, &cues),
             SubtitleFileReader::NoCue);

    const QString huge = m_dir.filePath("huge.srt");
    {
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kTwoCues.toUtf8());
        QVERIFY(file.resize(SubtitleFileReader::kMaxFileSize + 1));
    }
    QCOMPARE(SubtitleFileReader::readFile(huge, SubtitleFileReader::Srt, &cues),
             SubtitleFileReader::TooLarge);
    QCOMPARE(describe(cues), QStringList{"1-2:kept"});

    const QString good = m_dir.filePath("good.srt");
    QVERIFY(SubtitleFileWriter::writeFile(good, kTwoCues.toUtf8(), nullptr));
    QCOMPARE(SubtitleFileReader::readFile(good, SubtitleFileReader::Srt, &cues),
             SubtitleFileReader::Read);
    QCOMPARE(describe(cues), kTwoCuesRead);
}

void TestSubtitleFiles::bodies_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("body");
    QTest::newRow("source on top") << 0 << "B"
                                   << "A\nB";
    QTest::newRow("translation on top") << 1 << "B"
                                        << "B\nA";
    QTest::newRow("source only") << 2 << "B"
                                 << "A";
    QTest::newRow("translation only") << 3 << "B"
                                      << "B";
    QTest::newRow("unknown mode") << 9 << "B"
                                  << "A";
    for (int mode = 0; mode < 4; ++mode)
        QTest::addRow("mode %d, empty translation", mode) << mode << ""
                                                          << "A";
}

void TestSubtitleFiles::bodies()
{
    QFETCH(int, mode);
    QFETCH(QString, translation);
    QFETCH(QString, body);
    const QVector<SubtitleEntry> entries{{0, 1500000, "A", translation}};
    QCOMPARE(SubtitleFileWriter::bodyFor(entries.first(), mode), body);
    QCOMPARE(SubtitleFileWriter::plainText(entries, mode), body + "\n");
    QCOMPARE(SubtitleFileWriter::srtText(entries, mode),
             "1\n00:00:00,000 --> 00:00:01,500\n" + body + "\n\n");
}

void TestSubtitleFiles::srtLayout()
{
    const QVector<SubtitleEntry> entries{{3723004000, 3725000000, "First\nline", ""},
                                         {0, 0, "", ""}};
    QCOMPARE(SubtitleFileWriter::srtText(entries, 0),
             QStringLiteral("1\n01:02:03,004 --> 01:02:05,000\nFirst\nline\n\n"
                            "2\n00:00:00,000 --> 00:00:00,000\n\n\n"));
    QCOMPARE(SubtitleFileWriter::withByteOrderMark(SubtitleFileWriter::srtText({}, 0)),
             QByteArray("\xEF\xBB\xBF"));
    QCOMPARE(SubtitleFileWriter::withByteOrderMark(QStringLiteral("é")),
             QByteArray("\xEF\xBB\xBF\xC3\xA9"));
}

void TestSubtitleFiles::writtenFilesReadBack()
{
    // Texts a plain writer would break: a line that is a time line, a number
    // over such a line, blank lines inside, non-Latin text.
    const QVector<SubtitleEntry> entries{
        {1000000, 2000000, "Plain", "Llano"},
        {2000000, 3500000, "12\n00:00:09,000 --> 00:00:10,000", ""},
        {4000000, 5000000, "Time 00:01.000 --> 00:02.000", ""},
        {5000000, 6000000, "one\n\ntwo", ""},
        {6000000, 7000000, "字幕 -- > ok", ""},
    };
    for (int mode : {0, 2}) {
        const QByteArray bytes =
            SubtitleFileWriter::withByteOrderMark(SubtitleFileWriter::srtText(entries, mode));
        for (int format : {int(SubtitleFileReader::Srt), int(SubtitleFileReader::WebVtt)}) {
            const QVector<SubtitleCue> cues =
                SubtitleFileReader::parse(bytes, SubtitleFileReader::Format(format));
            QCOMPARE(cues.size(), entries.size());
            for (int i = 0; i < cues.size(); ++i) {
                QCOMPARE(cues.at(i).start, entries.at(i).start);
                QCOMPARE(cues.at(i).end, entries.at(i).end);
                QCOMPARE(cues.at(i).text, SubtitleFileWriter::bodyFor(entries.at(i), mode));
            }
        }
    }
}

void TestSubtitleFiles::writeFileReplacesWholeFile()
{
    const QString path = m_dir.filePath("replace.srt");
    QVERIFY(SubtitleFileWriter::writeFile(path, QByteArray(4096, 'x'), nullptr));
    QVERIFY(SubtitleFileWriter::writeFile(path, "short", nullptr));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short"));
}

void TestSubtitleFiles::writeFileReportsUnwritableTarget_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("read-only file system") << "/proc/halcrest-export.srt";
    QTest::newRow("missing folder") << m_dir.filePath("no/such/folder/x.srt");
    QTest::newRow("a folder in the way") << m_dir.path();
}

void TestSubtitleFiles::writeFileReportsUnwritableTarget()
{
    QFETCH(QString, path);
    QString error;
    QVERIFY(!SubtitleFileWriter::writeFile(path, "new", &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestSubtitleFiles)
#include "tst_subtitlefiles.moc"
