// The editor's subtitle file reader and writers, without any widget: what a
// read tells the editor, and that what the writers produce reads back as the
// same cues, here and in ffmpeg. Which lines make cues is the shared reading's
// matter (tst_srtreaders runs every reader on the same bytes).

#include "TestSupport.h"
#include "media/MediaObject.h"
#include "media/SubtitleFileReader.h"
#include "media/SubtitleFileWriter.h"

#include <QFile>
#include <QTemporaryDir>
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

const QString kTwoCues = QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nHello\n\n"
                                        "2\n00:00:03,000 --> 00:00:04,000\nWorld\n");
// Times are read in millionths of a second: 00:00:02,500 is 2.5 s, so 2500000.
const QStringList kTwoCuesRead = {"1000000-2500000:Hello", "3000000-4000000:World"};

} // namespace

// Each _data slot supplies the rows for the test of the same name, and QtTest runs that test once
// per row.
class TestSubtitleFiles : public QObject
{
    Q_OBJECT

private slots:
    void timeLineLeavesTimesAloneWhenRejected();
    void readFileOutcomes();
    void bodies_data();
    void bodies();
    void srtLayout();
    void writtenFilesReadBack_data();
    void writtenFilesReadBack();
    void writeFileReplacesWholeFile();
    void writeFileReportsUnwritableTarget_data();
    void writeFileReportsUnwritableTarget();

private:
    // One scratch folder serves the whole run, so a row that reuses a name such as written.srt
    // overwrites the previous row's file.
    QTemporaryDir m_dir;
};

void TestSubtitleFiles::timeLineLeavesTimesAloneWhenRejected()
{
    qint64 start = -7;
    qint64 end = -8;
    // The seconds field holds a letter, so the whole line is refused; the sentinels -7 and -8 show
    // that neither time is written, even though the start half is well formed.
    QVERIFY(
        !MediaObject::parseSrtTime(QStringLiteral("00:00:01,000 --> 00:00:0x,000"), &start, &end));
    QCOMPARE(start, qint64(-7));
    QCOMPARE(end, qint64(-8));
    // Surrounding spaces, one-digit hours, a one-digit fraction ("5" is 500 ms), no spaces around
    // the arrow and a dot separator are all accepted; 100:00:02 is 100*3600+2 = 360002 s, so
    // 360002000000.
    QVERIFY(MediaObject::parseSrtTime(QStringLiteral(" 0:00:01,5-->100:00:02.000 "), &start, &end));
    QCOMPARE(start, qint64(1500000));
    QCOMPARE(end, qint64(360002000000));
}

void TestSubtitleFiles::readFileOutcomes()
{
    QVERIFY(m_dir.isValid());
    // This one cue must survive every failed read that follows; it is checked right after the
    // oversize read, once each failing outcome has run.
    QVector<SubtitleCue> cues{{1, 2, "kept"}};
    QCOMPARE(SubtitleFileReader::readFile(m_dir.filePath("missing.srt"), &cues),
             SubtitleFileReader::CannotOpen);

    const QString empty = m_dir.filePath("empty.srt");
    // Opening for writing creates a zero-byte file, and the temporary QFile closes it at once.
    QFile(empty).open(QIODevice::WriteOnly);
    QCOMPARE(SubtitleFileReader::readFile(empty, &cues), SubtitleFileReader::NoCue);

    // Nothing to read but a block that cannot be placed in time: the problem
    // comes with it.
    const QString broken = m_dir.filePath("broken.srt");
    // A short arrow and no milliseconds leave the only block without a usable time line, so the
    // read gives no cue and exactly one problem.
    QVERIFY(SubtitleFileWriter::writeFile(broken, "1\n00:00:01 -> 00:00:02\nA\n", nullptr));
    QVector<SrtProblem> problems;
    QCOMPARE(SubtitleFileReader::readFile(broken, &cues, &problems), SubtitleFileReader::NoCue);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().text(), QString("Line 1: subtitle 1 has no time line"));

    const QString huge = m_dir.filePath("huge.srt");
    {
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kTwoCues.toUtf8());
        // Growing the file with resize pads it with zero bytes after two valid cues, so the
        // refusal comes from the size alone, one byte over the limit.
        QVERIFY(file.resize(SubtitleFileReader::kMaxFileSize + 1));
    }
    QCOMPARE(SubtitleFileReader::readFile(huge, &cues), SubtitleFileReader::TooLarge);
    QCOMPARE(describe(cues), QStringList{"1-2:kept"});

    const QString good = m_dir.filePath("good.srt");
    QVERIFY(SubtitleFileWriter::writeFile(good, kTwoCues.toUtf8(), nullptr));
    // problems still holds the broken file's entry at this point; finding it empty afterwards
    // shows that a successful read replaces the list rather than appending to it.
    QCOMPARE(SubtitleFileReader::readFile(good, &cues, &problems), SubtitleFileReader::Read);
    QCOMPARE(describe(cues), kTwoCuesRead);
    QVERIFY(problems.isEmpty());
}

void TestSubtitleFiles::bodies_data()
{
    // mode is a plain int, so a value outside the known ones can be tried.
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
    // Mode 9, outside the four known ones, gives the source text alone.
    QTest::newRow("unknown mode") << 9 << "B"
                                  << "A";
    // With an empty translation every mode gives the source, even translation only.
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
    // The SRT form numbers cues from 1, writes 1500000 as 00:00:01,500 and closes the block with a
    // blank line.
    QCOMPARE(SubtitleFileWriter::srtText(entries, mode),
             "1\n00:00:00,000 --> 00:00:01,500\n" + body + "\n\n");
}

void TestSubtitleFiles::srtLayout()
{
    // 3723004000 is 3723.004 s, which is 1 h 2 min 3 s 4 ms, written as 01:02:03,004; 3725000000
    // becomes 01:02:05,000.
    const QVector<SubtitleEntry> entries{{3723004000, 3725000000, "First\nline", ""},
                                         {0, 0, "", ""}};
    // The empty entry still gets its number and time line, then an empty body line and the
    // separating blank, hence three line feeds in a row.
    QCOMPARE(SubtitleFileWriter::srtText(entries, 0),
             QStringLiteral("1\n01:02:03,004 --> 01:02:05,000\nFirst\nline\n\n"
                            "2\n00:00:00,000 --> 00:00:00,000\n\n\n"));
    // No entries give empty text, so the result is the three-byte UTF-8 mark alone.
    QCOMPARE(SubtitleFileWriter::withByteOrderMark(SubtitleFileWriter::srtText({}, 0)),
             QByteArray("\xEF\xBB\xBF"));
    // The text follows the mark, encoded as UTF-8.
    QCOMPARE(SubtitleFileWriter::withByteOrderMark(QStringLiteral("é")),
             QByteArray("\xEF\xBB\xBF\xC3\xA9"));
}

void TestSubtitleFiles::writtenFilesReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QString>("readBack");

    const qint64 second = 1000000;
    // Each row made here places its cue at 10 s to 11 s; the last two rows give their own times so
    // they can reach past two-digit hours.
    const auto row = [&](const char *name, const QString &text, const QString &readBack) {
        QTest::newRow(name) << text << 10 * second << 11 * second << readBack;
    };
    row("plain", "Plain", "Plain");
    row("non-Latin text", QString::fromUtf8("Fünf 字幕"), QString::fromUtf8("Fünf 字幕"));
    // Lines that one reader or another takes for a time line.
    row("a time line", "00:00:05,000 --> 00:00:06,000", "00:00:05,000 --> 00:00:06,000");
    row("one-digit hours, short fractions", "0:00:05,5 --> 0:00:06,5", "0:00:05,5 --> 0:00:06,5");
    row("24 hours", "24:00:00,000 --> 24:00:01,000", "24:00:00,000 --> 24:00:01,000");
    row("without hours", "00:01.000 --> 00:02.000", "00:01.000 --> 00:02.000");
    row("clock times and a word", "10:30 --> 11:45 train", "10:30 --> 11:45 train");
    row("a signed time", "+0:00:09,000 --> 0:00:10,000", "+0:00:09,000 --> 0:00:10,000");
    row("a number over a time line", "12\n00:00:09,000 --> 00:00:10,000",
        "12\n00:00:09,000 --> 00:00:10,000");
    row("an arrow in words", "see --> here", "see --> here");
    // No reader keeps a blank line inside a cue; the words all stay.
    row("a blank line inside", "one\n\ntwo", "one\ntwo");
    row("a number after a blank line", "Score\n\n42", "Score\n42");
    row("trailing blanks and a line feed", "The house \nis big\n", "The house\nis big");
    // 90061005000 is 90061.005 s, which is 25 h 1 min 1 s 5 ms, so the hours exceed a day.
    QTest::newRow("25 hours") << "Late" << qint64(90061005000) << qint64(90062000000) << "Late";
    // 360000000000 is exactly 100 hours, which needs three hour digits in the time line.
    QTest::newRow("100 hours") << "Later" << qint64(360000000000) << qint64(360001000000)
                               << "Later";
}

void TestSubtitleFiles::writtenFilesReadBack()
{
    QFETCH(QString, text);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QString, readBack);
    // The entry between two neighbours, so that a split or a merge shows.
    const QVector<SubtitleEntry> entries{{1000000, 2000000, "Before", ""},
                                         {start, end, text, ""},
                                         {start + 2000000, end + 2000000, "After", ""}};
    // Expected lines are in milliseconds: for the plain row the middle cue is 10000-11000 and
    // After, shifted by 2 s, is 12000-13000.
    const QStringList expected{
        QString("1000-2000:Before"),
        QString("%1-%2:%3").arg(start / 1000).arg(end / 1000).arg(readBack),
        QString("%1-%2:After").arg(start / 1000 + 2000).arg(end / 1000 + 2000)};
    const QString path = m_dir.filePath("written.srt");
    // The file begins with the byte order mark, so both the editor's reader and ffmpeg have to
    // skip it.
    QVERIFY(SubtitleFileWriter::writeFile(
        path, SubtitleFileWriter::withByteOrderMark(SubtitleFileWriter::srtText(entries, 0)),
        nullptr));

    // The editor.
    QVector<SubtitleCue> cues;
    QVector<SrtProblem> problems;
    QCOMPARE(SubtitleFileReader::readFile(path, &cues, &problems), SubtitleFileReader::Read);
    // A reported problem fails the row even when the cues match.
    QVERIFY(problems.isEmpty());
    QStringList editor;
    for (const SubtitleCue &cue : cues)
        editor << QString("%1-%2:%3").arg(cue.start / 1000).arg(cue.end / 1000).arg(cue.text);
    QCOMPARE(editor, expected);

    // ffmpeg, through its own SRT reading; what it writes is read back here.
    const QString copy = m_dir.filePath("ffmpeg.srt");
    QString output;
    // -y lets ffmpeg overwrite the previous row's copy, the .srt output name makes it write SRT
    // again, and any non-zero exit fails the row.
    QCOMPARE(TestSupport::runProgram("ffmpeg", {"-y", "-v", "error", "-i", path, copy}, &output),
             0);
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList ffmpeg;
    // parse reads ffmpeg's raw bytes directly and reuses the problems list, which must stay empty.
    for (const SubtitleCue &cue : SubtitleFileReader::parse(file.readAll(), &problems))
        ffmpeg << QString("%1-%2:%3").arg(cue.start / 1000).arg(cue.end / 1000).arg(cue.text);
    QCOMPARE(ffmpeg, expected);
    QVERIFY(problems.isEmpty());
}

void TestSubtitleFiles::writeFileReplacesWholeFile()
{
    const QString path = m_dir.filePath("replace.srt");
    // A long file first, then a shorter one: the second write must leave no tail of x bytes
    // behind.
    QVERIFY(SubtitleFileWriter::writeFile(path, QByteArray(4096, 'x'), nullptr));
    QVERIFY(SubtitleFileWriter::writeFile(path, "short", nullptr));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("short"));
}

void TestSubtitleFiles::writeFileReportsUnwritableTarget_data()
{
    QTest::addColumn<QString>("path");
    // No file can be created under /proc, so the open fails.
    QTest::newRow("read-only file system") << "/proc/halcrest-export.srt";
    QTest::newRow("missing folder") << m_dir.filePath("no/such/folder/x.srt");
    // The target is the scratch folder itself, and a directory cannot be replaced by a file.
    QTest::newRow("a folder in the way") << m_dir.path();
}

void TestSubtitleFiles::writeFileReportsUnwritableTarget()
{
    QFETCH(QString, path);
    QString error;
    // On each of these failures writeFile returns false and fills the error text.
    QVERIFY(!SubtitleFileWriter::writeFile(path, "new", &error));
    QVERIFY(!error.isEmpty());
}

// No widget is made, so a core application is enough.
QTEST_GUILESS_MAIN(TestSubtitleFiles)
#include "tst_subtitlefiles.moc"
