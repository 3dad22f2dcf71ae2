/*
 * Exercises OCRExtractThread from its small helpers up to whole runs: merging of repeated
 * recognised lines, the SRT and text writers on a normal and a nearly full disk, the round trip
 * between frames and time units, reading the recogniser's JSON, cleaning its text, and reading
 * frames drawn here with QPainter or burnt into a video by ffmpeg. The namespace helpers draw one
 * subtitle frame, parse a written SRT back into blocks, and build twenty timed captions. Slots run
 * in declaration order, and initTestCase relies on it: it checks the recognition library is still
 * unloaded before any recognition has run, then makes the shared temporary folder the application
 * folder.
 */
#include "FakePrograms.h"

#include "TestSupport.h"
#include "common/ProgramPaths.h"
#include "tools/OCRExtractThread.h"
#include "tools/VoiceData.h"

#include <QDeadlineTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Lines = QList<OCRTextLine>;

// The UTF-8 byte order mark the SRT writer puts first; readSrt strips it and the writer checks
// compare against it.
const QByteArray kBom("\xEF\xBB\xBF");

// Draws a 640x360 white frame with the text in black at 44 pixels, centred in the band from y 220
// to 320, where a subtitle sits; an empty text leaves the frame plain white, which recognition
// must read as nothing.
QImage subtitleFrame(const QString &text, const QString &family)
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!text.isEmpty()) {
        QPainter painter(&image);
        QFont font(family);
        font.setPixelSize(44);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 220, 640, 100), Qt::AlignCenter, text);
    }
    return image;
}

// One parsed SRT block; start and end stay as the written "hh:mm:ss,zzz" strings.
struct SrtBlock
{
    int number;
    QString start;
    QString end;
    QString text;
};

// Parses an SRT back into blocks: an unreadable file gives no blocks, a leading BOM is dropped,
// blocks split at blank lines, and in each block the first line is the number, the second the
// "start --> end" pair and the rest the text rejoined with newlines. Only "\n" line ends are split
// on, as the writer produces them; absent lines give 0 and empty strings through value().
QList<SrtBlock> readSrt(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith(kBom))
        bytes.remove(0, 3);
    QList<SrtBlock> blocks;
    const QStringList parts = QString::fromUtf8(bytes).split("\n\n", Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList lines = part.split('\n');
        // Splitting at " --> " gives the start first and the end second.
        const QStringList times = lines.value(1).split(" --> ");
        blocks.append(
            {lines.value(0).toInt(), times.value(0), times.value(1), lines.mid(2).join('\n')});
    }
    return blocks;
}

// A caption to burn into the video, with start and end in seconds.
struct Caption
{
    double start;
    double end;
    QString text;
};

// Twenty captions, among them one whose text the next one (after a gap)
// contains, and the same caption twice with a gap between.
QList<Caption> twentyCaptions()
{
    const QStringList texts{"The river runs north",
                            "Bring the lantern",
                            "Open the gate",
                            "Open the gate slowly",
                            "Thank you",
                            "Where is the market",
                            "Thank you",
                            "Seven boats left",
                            "We need more bread",
                            "The wind is cold",
                            "Call me tomorrow",
                            "Green hills ahead",
                            "My brother is late",
                            "Close the window",
                            "The bell rings twice",
                            "Read the second page",
                            "Paint the fence",
                            "Lunch is ready",
                            "Count to ten",
                            "Good night everyone"};
    QList<Caption> captions;
    // Captions begin at 0.5 s and last 1.0 s each; the next starts 0.6 s after the end, or 1.3 s
    // after "Open the gate". Traced: 0.5–1.5, 2.1–3.1, 3.7–4.7 for "Open the gate", then 6.0–7.0
    // for "Open the gate slowly"; the last one ends at 32.6 s.
    double time = 0.5;
    for (const QString &text : texts) {
        captions.append({time, time + 1.0, text});
        time += 1.0 + (text == "Open the gate" ? 1.3 : 0.6);
    }
    return captions;
}

// Turns an SRT time into seconds, e.g. "00:01:02,500" into 62.5.
double seconds(const QString &srtTime)
{
    const QTime time = QTime::fromString(srtTime, "hh:mm:ss,zzz");
    return time.msecsSinceStartOfDay() / 1000.0;
}

} // namespace

// Registers the list type so QTest::addColumn<Lines> can hold it as a data column.
Q_DECLARE_METATYPE(Lines)

class TestOCRExtractThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void mergeRepeatedLines_data();
    void mergeRepeatedLines();
    void srtWriter();
    void srtWriterWithNoLines();
    void writersOnAFullDisk_data();
    void writersOnAFullDisk();
    void frameTimes_data();
    void frameTimes();
    void readOcrJson_data();
    void readOcrJson();
    void cleanRecognizedText();

    void recognizeDrawnText_data();
    void recognizeDrawnText();
    void framesBecomeSrtAndText();
    void burntCaptionsAreReadOnceEach_data();
    void burntCaptionsAreReadOnceEach();
    void stopEndsTheStepEarly();

private:
    // Lives for the whole run: written files go here, and initTestCase makes it the application
    // folder.
    QTemporaryDir m_work;
};

void TestOCRExtractThread::initTestCase()
{
    QVERIFY(m_work.isValid());
    // The engine and its libraries come with the first recognition, not before.
    QVERIFY(!TestSupport::isLibraryLoaded("libtesseract"));
    // From here on every slot sees the temporary folder as the application folder.
    g_AppDirPath = m_work.path();
}

void TestOCRExtractThread::mergeRepeatedLines_data()
{
    // Each row gives lines as {start, end, text} in time units and the list expected after
    // merging.
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Lines>("merged");

    // A merged line ends where its last frame ends.
    QTest::newRow("growing line then another")
        << Lines{{0, 1, "Hello"}, {1, 2, "Hello world"}, {2, 3, "Bye"}}
        << Lines{{0, 2, "Hello world"}, {-1, 2, ""}, {2, 3, "Bye"}};
    // Merging keeps the list's length: the first line of a run takes the run's longest text and
    // its last end, and each absorbed line stays as a placeholder with start -1, empty text and
    // its own end, here {-1, 2, ""} and {-1, 3, ""}.
    QTest::newRow("a line held over three frames") << Lines{{0, 1, "A"}, {1, 2, "A"}, {2, 3, "A"}}
                                                   << Lines{{0, 3, "A"}, {-1, 2, ""}, {-1, 3, ""}};
    // A frame without text between two lines is a gap: they stay apart.
    QTest::newRow("the same line after a gap") << Lines{{0, 1, "A"}, {1, 2, "A"}, {5, 6, "A"}}
                                               << Lines{{0, 2, "A"}, {-1, 2, ""}, {5, 6, "A"}};
    // A later line containing the earlier text still stays apart when the first ends at 1 and the
    // second starts at 4.
    QTest::newRow("a contained line after a gap") << Lines{{0, 1, "Hello"}, {4, 5, "Hello world"}}
                                                  << Lines{{0, 1, "Hello"}, {4, 5, "Hello world"}};
    // Texts are compared case-sensitively: "hello" and "Hello" stay two lines.
    QTest::newRow("letter case counts")
        << Lines{{0, 1, "hello"}, {1, 2, "Hello"}} << Lines{{0, 1, "hello"}, {1, 2, "Hello"}};
    // Merging goes only toward a text that contains the earlier one; a shorter follower starts a
    // line of its own.
    QTest::newRow("a shorter text ends the run") << Lines{{0, 1, "Hello world"}, {1, 2, "Hello"}}
                                                 << Lines{{0, 1, "Hello world"}, {1, 2, "Hello"}};
}

void TestOCRExtractThread::mergeRepeatedLines()
{
    QFETCH(Lines, lines);
    QFETCH(Lines, merged);

    // A default-constructed thread is enough: mergeRepeatedLines works on the public lines member
    // alone, with no frames or engine.
    OCRExtractThread thread;
    thread.lines = lines;
    thread.mergeRepeatedLines();
    // Sizes are compared first so the loop below cannot index past either list.
    QCOMPARE(thread.lines.size(), merged.size());
    for (int i = 0; i < merged.size(); ++i) {
        QCOMPARE(thread.lines.at(i).text, merged.at(i).text);
        QCOMPARE(thread.lines.at(i).start, merged.at(i).start);
        QCOMPARE(thread.lines.at(i).end, merged.at(i).end);
    }
}

void TestOCRExtractThread::srtWriter()
{
    OCRExtractThread thread;
    // The writers need fps to turn units into times; srtPath and txtPath are where each writes.
    thread.fps = 5;
    thread.srtPath = m_work.filePath("writer.srt");
    thread.txtPath = m_work.filePath("writer.txt");
    // At 5 frames a second a unit is 1/12 s: 12 units are one second.
    thread.lines = {{0, 12, "Hello world"}, {-1, 24, ""}, {24, 750, "第二行\nsecond"}};
    // Traced at 12 units a second: {0, 12} becomes 00:00:00,000 to 00:00:01,000 and {24, 750}
    // becomes 2 s to 62.5 s, 00:01:02,500; the placeholder with start -1 gives no block, so
    // numbering runs 1, 2.
    QVERIFY(thread.writeSrtFile());
    QVERIFY(thread.writeTextFile());

    QFile srt(thread.srtPath);
    QVERIFY(srt.open(QIODevice::ReadOnly));
    QCOMPARE(srt.readAll(), kBom + QString("1\n00:00:00,000 --> 00:00:01,000\nHello world\n\n"
                                           "2\n00:00:02,000 --> 00:01:02,500\n第二行\nsecond\n\n")
                                       .toUtf8());
    QFile text(thread.txtPath);
    QVERIFY(text.open(QIODevice::ReadOnly));
    // The text file has one line per written text and no BOM; a text with its own newline keeps it
    // and so fills two lines.
    QCOMPARE(text.readAll(), QString("Hello world\n第二行\nsecond\n").toUtf8());
}

void TestOCRExtractThread::srtWriterWithNoLines()
{
    OCRExtractThread thread;
    thread.srtPath = m_work.filePath("empty.srt");
    // With no lines the SRT is still written and holds only the BOM.
    QVERIFY(thread.writeSrtFile());
    QFile srt(thread.srtPath);
    QVERIFY(srt.open(QIODevice::ReadOnly));
    QCOMPARE(srt.readAll(), kBom);

    // A path inside a folder that does not exist makes writeSrtFile return false rather than
    // create the folders.
    thread.srtPath = m_work.filePath("no/such/folder/x.srt");
    QVERIFY(!thread.writeSrtFile());
}

void TestOCRExtractThread::writersOnAFullDisk_data()
{
    QTest::addColumn<bool>("subtitles");
    // Room on the disk for the file, against its size.
    QTest::addColumn<double>("share");
    // share is room against file size: 0.5 gives half the bytes, 1.0 all of them; -1.0 goes to
    // FakePrograms::roomFor as the row whose room ends before the last byte.
    QTest::newRow("SRT, full halfway") << true << 0.5;
    QTest::newRow("SRT, full before the last byte") << true << -1.0;
    QTest::newRow("SRT, room for all") << true << 1.0;
    QTest::newRow("text, full halfway") << false << 0.5;
    QTest::newRow("text, full before the last byte") << false << -1.0;
}

void TestOCRExtractThread::writersOnAFullDisk()
{
    QFETCH(bool, subtitles);
    QFETCH(double, share);
    OCRExtractThread thread;
    thread.fps = 5;
    thread.srtPath = m_work.filePath("full.srt");
    thread.txtPath = m_work.filePath("full.txt");
    // A hundred lines of 10 units, each starting 12 units after the last, so the written file has
    // many blocks.
    for (int i = 0; i < 100; ++i)
        thread.lines.append({i * 12, i * 12 + 10, QString("Burnt-in line %1").arg(i)});
    const QString path = subtitles ? thread.srtPath : thread.txtPath;
    // The size the file has when written whole.
    QVERIFY(subtitles ? thread.writeSrtFile() : thread.writeTextFile());
    // The full content, kept to compare with what the limited write leaves behind.
    const QByteArray whole = FakePrograms::readAll(path);
    // Different content at the path, so a failed write can be told from one that replaced the
    // file.
    QVERIFY(TestSupport::writeFile(path, "earlier"));
    const qint64 room = FakePrograms::roomFor(share, whole.size());

    bool written = false;
    {
        // The limit is a scoped object: it holds only inside this block, so reading the file back
        // below is not limited.
        const TestSupport::FileSizeLimit limit(room);
        QVERIFY(limit.isActive());
        written = subtitles ? thread.writeSrtFile() : thread.writeTextFile();
    }
    // The writer must report success exactly when the whole file fits, and on failure the path
    // must still hold "earlier", not a cut-off new file.
    QCOMPARE(written, room >= whole.size());
    QCOMPARE(FakePrograms::readAll(path), written ? whole : QByteArray("earlier"));
}

void TestOCRExtractThread::frameTimes_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("frame");

    // Fifteen rows: three frame rates times five frames, from frame 0 up to 4000.
    for (int fps : {5, 12, 30}) {
        for (int frame : {0, 1, 7, 150, 4000})
            QTest::addRow("%d fps, frame %d", fps, frame) << fps << frame;
    }
}

void TestOCRExtractThread::frameTimes()
{
    QFETCH(int, fps);
    QFETCH(int, frame);

    // A unit lasts fps / 60 seconds, so a frame's time is off by half of it at most.
    const qint64 exact = qint64(frame) * 1000 / fps;
    // A round trip through units and back, so any rounding in unitsForFrame shows in the result.
    const qint64 written =
        OCRExtractThread::unitsToMilliseconds(OCRExtractThread::unitsForFrame(frame, fps), fps);
    // Half a unit in milliseconds is fps*1000/120, plus 1 ms for the integer division: 42 ms at 5
    // fps, 101 at 12 and 251 at 30.
    QVERIFY2(qAbs(written - exact) <= fps * 1000 / 120 + 1,
             qPrintable(QString("%1 ms for %2 ms").arg(written).arg(exact)));
}

void TestOCRExtractThread::readOcrJson_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");

    // Only the top-level "text" member is taken; the texts inside the "data" array are ignored.
    QTest::newRow("text member") << R"({"text":"你好 world","data":[{"text":"x","box":[]}]})"
                                 << "你好 world";
    // Without a "text" member, or with input that is not JSON or is empty, the output keeps its
    // earlier value.
    QTest::newRow("no text member") << R"({"data":[]})"
                                    << "before";
    QTest::newRow("not JSON") << "{text"
                              << "before";
    QTest::newRow("empty") << ""
                           << "before";
}

void TestOCRExtractThread::readOcrJson()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    // Seeded with "before" so an untouched output can be seen.
    QString output = "before";
    OCRExtractThread::readOcrJson(json, output);
    QCOMPARE(output, text);
}

void TestOCRExtractThread::cleanRecognizedText()
{
    // Spaces between CJK characters are dropped while the two spaces between the English words
    // stay, each line is trimmed, and the blank line and the trailing form feed go.
    QCOMPARE(OCRExtractThread::cleanRecognizedText("  你 好 世 界 \n\n Hello  world \n\f"),
             QString("你好世界\nHello  world"));
}

void TestOCRExtractThread::recognizeDrawnText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");

    // Each row draws its text in a font that has glyphs for it: DejaVu Sans for the Latin text,
    // Noto Sans CJK SC for the Chinese.
    QTest::newRow("English") << "Subtitles are easy"
                             << "DejaVu Sans";
    QTest::newRow("Chinese") << "你好世界"
                             << "Noto Sans CJK SC";
}

void TestOCRExtractThread::recognizeDrawnText()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    // "eng+chi_sim" asks for English and Simplified Chinese together, so the same call must read
    // both rows exactly.
    QCOMPARE(OCRExtractThread::recognizeImage(subtitleFrame(text, family), "eng+chi_sim"), text);
    // Both libraries are loaded once a recognition has run, the counterpart of the check in
    // initTestCase.
    QVERIFY(TestSupport::isLibraryLoaded("libhalcrest_textrecognition") && TestSupport::isLibraryLoaded("libtesseract"));
    // A blank frame must give an empty string, not stray characters.
    QCOMPARE(OCRExtractThread::recognizeImage(subtitleFrame(QString(), family), "eng+chi_sim"),
             QString());
}

void TestOCRExtractThread::framesBecomeSrtAndText()
{
    QTemporaryDir frames;
    QVERIFY(frames.isValid());
    // Eight frames at 5 fps: three of one line (0 to 0.6 s), two blank, then three of another from
    // frame index 5, which is 1.0 s.
    const QStringList texts{"Hello world",  "Hello world",  "Hello world", "", "",
                            "Good morning", "Good morning", "Good morning"};
    for (int i = 0; i < texts.size(); ++i) {
        // Names start at frame_0001, as ffmpeg numbers frame_%04d.
        QVERIFY(subtitleFrame(texts.at(i), "DejaVu Sans")
                    .save(frames.filePath(QString::asprintf("frame_%04d.png", i + 1))));
    }

    // The run goes through VoiceData, which owns the thread, starting from its frames stage.
    VoiceData item;
    item.stage = VoiceData::StageFrames;
    item.finishIgnored = true;
    const QString srtPath = m_work.filePath("frames.srt");
    const QString textPath = m_work.filePath("frames.txt");
    item.startOcrThread(frames.path(), srtPath, 5, textPath);
    QVERIFY(item.ocrThread);
    // The thread ending is not enough: ocrThread becomes null only later, so the QTRY waits for
    // that while processing events.
    QVERIFY(item.ocrThread->wait(FakePrograms::kHangLimitMs));
    QTRY_COMPARE_WITH_TIMEOUT(item.ocrThread, nullptr, FakePrograms::kHangLimitMs);

    const QList<SrtBlock> blocks = readSrt(srtPath);
    // The blank frames split the text into exactly two blocks, starting at 0 s and 1 s.
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks.at(0).number, 1);
    QCOMPARE(blocks.at(0).text, QString("Hello world"));
    QCOMPARE(blocks.at(0).start, QString("00:00:00,000"));
    QCOMPARE(blocks.at(1).number, 2);
    QCOMPARE(blocks.at(1).text, QString("Good morning"));
    QCOMPARE(blocks.at(1).start, QString("00:00:01,000"));
    // Fixed-width, zero-padded stamps sort correctly as strings, which the ordering checks below
    // rely on.
    static const QRegularExpression stamp("^\\d\\d:\\d\\d:\\d\\d,\\d\\d\\d$");
    for (const SrtBlock &block : blocks) {
        QVERIFY(stamp.match(block.start).hasMatch());
        QVERIFY(stamp.match(block.end).hasMatch());
        QVERIFY2(block.start < block.end, qPrintable(block.start + " " + block.end));
    }
    // The first block must end no later than the second begins.
    QVERIFY(blocks.at(0).end <= blocks.at(1).start);
    QFile text(textPath);
    QVERIFY(text.open(QIODevice::ReadOnly));
    // One line per block, with no BOM in the text file.
    QCOMPARE(text.readAll(), QByteArray("Hello world\nGood morning\n"));
}

void TestOCRExtractThread::burntCaptionsAreReadOnceEach_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<bool>("plain");
    // The background is the start of an ffmpeg lavfi source whose options follow, e.g.
    // "color=c=0x202020:s=640x360:r=25:d=33.1".
    QTest::newRow("plain dark picture") << "color=c=0x202020:" << true;
    // Bars and their labels are not captions: what the engine is unsure of is dropped.
    QTest::newRow("colour bars") << "smptebars=" << false;
}

void TestOCRExtractThread::burntCaptionsAreReadOnceEach()
{
    QFETCH(QString, background);
    QFETCH(bool, plain);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QList<Caption> captions = twentyCaptions();
    QByteArray srt;
    // Writes the captions as an SRT for ffmpeg's subtitles filter; srtTimeText takes microseconds,
    // so 0.5 s is passed as 500000.
    for (int i = 0; i < captions.size(); ++i) {
        srt += QByteArray::number(i + 1) + '\n' +
               VoiceData::srtTimeText(qint64(captions[i].start * 1e6)).toUtf8() + " --> " +
               VoiceData::srtTimeText(qint64(captions[i].end * 1e6)).toUtf8() + '\n' +
               captions[i].text.toUtf8() + "\n\n";
    }
    QFile srtFile(work.filePath("captions.srt"));
    QVERIFY(srtFile.open(QIODevice::WriteOnly));
    srtFile.write(srt);
    srtFile.close();
    const QString video = work.filePath("captions.mp4");
    // Half a second of picture after the last caption: 32.6 + 0.5 = 33.1 s.
    const double length = captions.last().end + 0.5;
    QString output;
    // Burns the captions into a 25 fps 640x360 video in Liberation Sans; ffmpeg's own messages are
    // shown if it fails.
    QVERIFY2(TestSupport::runProgram(
                 "ffmpeg",
                 {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                  QString("%1s=640x360:r=25:d=%2").arg(background).arg(length), "-vf",
                  "subtitles=" + work.filePath("captions.srt") +
                      ":force_style='FontName=Liberation Sans'",
                  "-pix_fmt", "yuv420p", video},
                 &output) == 0,
             qPrintable(output));
    // The frames as the job samples them.
    QVERIFY(QDir().mkpath(work.filePath("frames")));
    // Frames at 5 fps into frame_0001.png onward, without sound.
    QVERIFY(TestSupport::runProgram("ffmpeg", {"-y", "-hide_banner", "-loglevel", "error", "-i",
                                               video, "-an", "-vf", "fps=5,format=yuv420p",
                                               work.filePath("frames/frame_%04d.png")}) == 0);

    // Run on the thread directly, with no VoiceData item; fps must match the 5 fps sampling for
    // the times to come out right.
    OCRExtractThread thread;
    thread.fps = 5;
    thread.framesFolder = work.filePath("frames");
    thread.srtPath = work.filePath("read.srt");
    thread.txtPath = work.filePath("read.txt");
    thread.start();
    QVERIFY(thread.wait(FakePrograms::kHangLimitMs));
    const QList<SrtBlock> blocks = readSrt(thread.srtPath);
    if (!plain) {
        // On bars only an upper bound holds: the 20 captions plus at most 5 other blocks.
        QVERIFY2(blocks.size() <= 25, qPrintable(QString::number(blocks.size())));
        return;
    }
    QStringList read;
    for (const SrtBlock &block : blocks)
        read << block.text;
    QStringList expected;
    for (const Caption &caption : captions)
        expected << caption.text;
    // Every caption read once, in order and exactly: "Thank you" twice, and "Open the gate slowly"
    // apart from "Open the gate".
    QCOMPARE(read, expected);
    // A frame lasts 0.2 s; the times are kept in twelfths of a second.
    for (int i = 0; i < captions.size(); ++i) {
        QVERIFY2(qAbs(seconds(blocks[i].start) - captions[i].start) <= 0.25,
                 qPrintable(blocks[i].start + " for " + captions[i].text));
        QVERIFY2(qAbs(seconds(blocks[i].end) - captions[i].end) <= 0.25,
                 qPrintable(blocks[i].end + " for " + captions[i].text));
    }
}

void TestOCRExtractThread::stopEndsTheStepEarly()
{
    QTemporaryDir frames;
    QVERIFY(frames.isValid());
    // Two hundred frames of the same line, far more than get read before the stop.
    const QImage frame = subtitleFrame("Stop me", "DejaVu Sans");
    for (int i = 1; i <= 200; ++i)
        QVERIFY(frame.save(frames.filePath(QString::asprintf("frame_%04d.png", i))));

    VoiceData item;
    // The item is marked running so stopConvert treats it as a job under way.
    item.state = VoiceData::StateRunning;
    // Counts finishes, so the stop can be seen to end the item exactly once.
    QSignalSpy finished(&item, &VoiceData::convertfinished);
    const QString srtPath = m_work.filePath("stopped.srt");
    item.startOcrThread(frames.path(), srtPath, 5, m_work.filePath("stopped.txt"));
    OCRExtractThread *thread = item.ocrThread;
    QVERIFY(thread);
    // Stopped in the middle of the work, once a frame has been read. No
    // events are handled until the thread has ended, so it stays the item's.
    for (QDeadlineTimer deadline(FakePrograms::kHangLimitMs);
         thread->framesRead == 0 && !deadline.hasExpired();)
        thread->wait(10);
    QVERIFY(thread->framesRead > 0);
    // stopConvert sets the state at once, before the thread has ended.
    item.stopConvert();
    // Taken right after the stop, as the base for the bound checked once the thread ends.
    const int readAtStop = thread->framesRead;
    QCOMPARE(item.state, int(VoiceData::StateStopped));
    QVERIFY(thread->wait(FakePrograms::kHangLimitMs));
    // Each engine ends the frame it is on and begins no other.
    QVERIFY2(thread->framesRead <= readAtStop + OCRExtractThread::kMaximumWorkers,
             qPrintable(QStringLiteral("%1 frames read, %2 at the stop")
                            .arg(thread->framesRead)
                            .arg(readAtStop)));
    // The stop must have come before the last frame.
    QVERIFY(readAtStop < 200);
    // The finish arrives once events are handled, and only once.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, FakePrograms::kHangLimitMs);
    QCOMPARE(item.state, int(VoiceData::StateStopped));
    // A stopped run writes no SRT.
    QVERIFY(!QFileInfo::exists(srtPath));
}

QTEST_MAIN(TestOCRExtractThread)
#include "tst_ocrextractthread.moc"
