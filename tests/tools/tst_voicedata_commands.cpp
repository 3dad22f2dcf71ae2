/*
 * Tests how VoiceData builds command lines for the media tool and the helper program, turns the
 * helper's JSON result into SRT text, and how StepFailure reads failures, times and lengths from
 * program output. initTestCase points g_AppDirPath at a temporary folder holding scripts that only
 * exit 0, so each builder starts a real process that ends at once. runBuilder then waits for it,
 * and the test reads back the program, arguments, working directory and environment that the item
 * set. The other tests call static helpers or single methods directly on a fresh VoiceData.
 * g_UseX86EdgeTTS is global state that init resets before every test function.
 */
#include "FakePrograms.h"

#include "common/ProgramPaths.h"
#include "common/StepFailure.h"
#include "tools/VoiceData.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Collects every message passed to collectMessages while it is the installed handler;
// commandLineIsLogged clears it before use.
QStringList g_messages;

// Message handler that ignores type and context and keeps only the text, so a test can search the
// log for an exact line.
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

// The byte-order mark that every successful JSON-to-SRT result starts with, even when the JSON
// holds no blocks.
const QByteArray kBom("\xEF\xBB\xBF");

} // namespace

// Data-driven Qt test. Each xxx_data slot fills a table and the slot of the same name runs once
// per row.
class TestVoiceDataCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void argumentLists_data();
    void argumentLists();
    void videoEncodeArgs_data();
    void videoEncodeArgs();
    void commandLineIsLogged();
    void fontConfigOnlyWhenShipped();

    void jsonToSrtText_data();
    void jsonToSrtText();
    void jsonToSrtFiles();
    void jsonToSrtFailureKeepsJson_data();
    void jsonToSrtFailureKeepsJson();

    void helperFailureTexts_data();
    void helperFailureTexts();
    void failureLineOfAProgram_data();
    void failureLineOfAProgram();
    void mediaToolLogOfItsOutput_data();
    void mediaToolLogOfItsOutput();
    void extractedSoundIsMeasured_data();
    void extractedSoundIsMeasured();
    void resultFileIsWholeOrNone_data();
    void resultFileIsWholeOrNone();
    void helperFailureWording_data();
    void helperFailureWording();

    void parseTimeField_data();
    void parseTimeField();
    void progressFromTimeStamps_data();
    void progressFromTimeStamps();

    void copyFromKeepsJobState();
    void unsupportedVideo_data();
    void unsupportedVideo();

private:
    // Runs `builder` on a fresh item and waits for its program to end.
    void runBuilder(VoiceData &item, const std::function<void(VoiceData &)> &builder);

    // m_app acts as the application folder the code resolves program paths against; m_work holds
    // inputs and outputs. Both live for the whole test case.
    QTemporaryDir m_app;
    QTemporaryDir m_work;
};

void TestVoiceDataCommands::initTestCase()
{
    QVERIFY(m_app.isValid());
    QVERIFY(m_work.isValid());
    // From here on, program paths and the working directory the code chooses fall inside the
    // temporary folder, which argumentLists and fontConfigOnlyWhenShipped check.
    g_AppDirPath = m_app.path();
    // Each fake program exits at once with status 0, so waitForFinished in runBuilder returns well
    // within FakePrograms::kHangLimitMs.
    const QString script = QStringLiteral("exit 0\n");
    QVERIFY(FakePrograms::writeScript(m_app.filePath("ffmpeg"), script));
    QVERIFY(FakePrograms::writeScript(m_app.filePath("data/edgetts"), script));
    QVERIFY(FakePrograms::writeScript(m_app.filePath("data/edgetts_x86"), script));
}

// helperFailureTexts sets g_UseX86EdgeTTS for the rest of the run, so it is cleared here;
// otherwise the recognition and translation rows would get another program path.
void TestVoiceDataCommands::init()
{
    g_UseX86EdgeTTS = false;
}

void TestVoiceDataCommands::runBuilder(VoiceData &item,
                                       const std::function<void(VoiceData &)> &builder)
{
    // Set before the builder starts the process, so the ending of the fake program is not treated
    // as a normal step finish.
    item.finishIgnored = true;
    builder(item);
    QVERIFY(item.process.waitForFinished(FakePrograms::kHangLimitMs));
}

// Each row names a builder, the item's retry count and frame rate, the frames-per-second argument,
// and the program, full argument list and stage expected after the call. Outputs go to a name with
// ".part" before the extension, e.g. WORK/A1.wav becomes WORK/A1.part.wav.
void TestVoiceDataCommands::argumentLists_data()
{
    QTest::addColumn<QString>("builder");
    QTest::addColumn<int>("retryCount");
    QTest::addColumn<int>("framesPerSecond");
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("stage");

    // WORK stands for the test's work folder, IN for the item's source file.
    const QStringList audio{"-i",        "IN",
                            "-map",      "0:V:0?",
                            "-c",        "copy",
                            "-frames:v", "1",
                            "-f",        "mpegts",
                            "/dev/null", "-vn",
                            "-map",      "0:a:0",
                            "-ac",       "1",
                            "-ar",       "16000",
                            "-af",       "aresample=async=1:first_pts=0",
                            "-y",        "WORK/A1.part.wav"};
    QTest::newRow("audio, first try") << "audio" << 0 << 0 << 30 << "ffmpeg" << audio << 0;
    QTest::newRow("audio, first retry") << "audio" << 1 << 0 << 30 << "ffmpeg" << audio << 0;

    // Recognition picks its action by retry parity: retries 0 and 4 give the first name and retry
    // 1 the second, so only the even/odd split counts.
    const QStringList recognitionEven{"--action",    "bcutasr",  "--input",
                                      "WORK/A1.wav", "--output", "WORK/A1.part.srt"};
    QStringList recognitionOdd = recognitionEven;
    recognitionOdd[1] = "jianyingasr";
    QTest::newRow("recognition, retry 0")
        << "recognition" << 0 << 0 << 30 << "data/edgetts" << recognitionEven << 1;
    QTest::newRow("recognition, retry 1")
        << "recognition" << 1 << 0 << 30 << "data/edgetts" << recognitionOdd << 1;
    QTest::newRow("recognition, retry 4")
        << "recognition" << 4 << 0 << 30 << "data/edgetts" << recognitionEven << 1;

    // Translation alternates its translator at index 3 the same way, by whether the retry count is
    // odd.
    const QStringList translateEven{
        "--action", "srttranlate", "--translator", "bing",     "--language",
        "fr",       "--input",     "WORK/A1.srt",  "--output", "WORK/A1.part.json"};
    QStringList translateOdd = translateEven;
    translateOdd[3] = "goole";
    QTest::newRow("translation, retry 0")
        << "translation" << 0 << 0 << 30 << "data/edgetts" << translateEven << 2;
    QTest::newRow("translation, retry 1")
        << "translation" << 1 << 0 << 30 << "data/edgetts" << translateOdd << 2;

    // Frame extraction writes numbered PNGs into a ".part" copy of the target folder, at a rate
    // the rows below pin down.
    const auto frames = [](int rate) {
        return QStringList{"-y",
                           "-i",
                           "IN",
                           "-an",
                           "-vf",
                           QStringLiteral("fps=%1,format=yuv420p").arg(rate),
                           "WORK/frames.part/frame_%04d.png"};
    };
    // Rate rules traced by the rows: an asked rate of 10 is used as given; 0 falls back to the
    // file's 60, capped to 30; with neither the rate is 5; an asked 50 is also capped to 30.
    QTest::newRow("frames at the given rate")
        << "frames" << 0 << 10 << 60 << "ffmpeg" << frames(10) << 4;
    QTest::newRow("frames at the file's rate, capped")
        << "frames" << 0 << 0 << 60 << "ffmpeg" << frames(30) << 4;
    QTest::newRow("frames with no rate at all")
        << "frames" << 1 << 0 << 0 << "ffmpeg" << frames(5) << 4;
    QTest::newRow("frames above the cap")
        << "frames" << 0 << 50 << 25 << "ffmpeg" << frames(30) << 4;
}

// Builds the item's process through the chosen builder, then swaps IN and WORK in the table's
// argument list for real paths before comparing.
void TestVoiceDataCommands::argumentLists()
{
    QFETCH(QString, builder);
    QFETCH(int, retryCount);
    QFETCH(int, framesPerSecond);
    QFETCH(int, frameRate);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, stage);

    const QString work = m_work.path();
    VoiceData item;
    item.filePath = m_work.filePath("clip one.mp4");
    item.retryCount = retryCount;
    item.frameRate = frameRate;
    // aborted and stage start at values no builder leaves, so the checks below prove that each
    // builder resets aborted and sets its own stage.
    item.aborted = true;
    item.stage = 99;
    runBuilder(item, [&](VoiceData &data) {
        if (builder == "audio")
            data.extractAudio(work + "/A1.wav");
        else if (builder == "recognition")
            data.runSpeechRecognition(work + "/A1.wav", work + "/A1.srt");
        else if (builder == "translation")
            data.runTranslate(work + "/A1.srt", "fr", work + "/A1.json");
        else
            data.extractFrames(work + "/frames", framesPerSecond);
    });

    // IN is matched only as a whole argument, while WORK is replaced anywhere inside one, e.g.
    // "WORK/A1.part.srt".
    QStringList expected;
    for (QString argument : qAsConst(arguments)) {
        if (argument == "IN")
            argument = item.filePath;
        argument.replace("WORK", work);
        expected << argument;
    }
    QCOMPARE(item.process.program(), m_app.filePath(program));
    QCOMPARE(item.process.arguments(), expected);
    // Every program runs with the application folder as its working directory, not the work folder
    // or the file's folder.
    QCOMPARE(item.process.workingDirectory(), m_app.path());
    QCOMPARE(item.stage, stage);
    QCOMPARE(item.aborted, false);
}

// Rows give the encoder arguments appended after existing ones. -b:v is the bit rate after the
// floor is applied, and -r appears only when a frame rate is known.
void TestVoiceDataCommands::videoEncodeArgs_data()
{
    QTest::addColumn<int>("retryCount");
    QTest::addColumn<int>("videoBitrate");
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no bit rate, small picture")
        << 0 << 0 << 0 << QSize(320, 240) << QStringList{"-c:v", "libx264", "-b:v", "256000"};
    QTest::newRow("no bit rate, 720p: the legible floor")
        << 0 << 0 << 0 << QSize(1280, 720) << QStringList{"-c:v", "libx264", "-b:v", "1000000"};
    QTest::newRow("8 kb/s source at 720p")
        << 0 << 8000 << 25 << QSize(1280, 720)
        << QStringList{"-c:v", "libx264", "-b:v", "1000000", "-r", "25"};
    // Floor scaled by pixel count: 1920×1080 has 2.25 times the pixels of 1280×720, so the 1000000
    // floor becomes 2250000 and the 8000 source rate is raised to it.
    QTest::newRow("8 kb/s source at 1080p: floor scaled by the pixels")
        << 0 << 8000 << 25 << QSize(1920, 1080)
        << QStringList{"-c:v", "libx264", "-b:v", "2250000", "-r", "25"};
    // A size of 0×0 is costed as 1080p, which gives the same 2250000 as the row above; a frame
    // rate of 0 drops -r.
    QTest::newRow("8 kb/s source of unknown size: taken as 1080p")
        << 0 << 8000 << 0 << QSize(0, 0) << QStringList{"-c:v", "libx264", "-b:v", "2250000"};
    QTest::newRow("bit rate above the floor and frame rate")
        << 0 << 4000000 << 25 << QSize(1280, 720)
        << QStringList{"-c:v", "libx264", "-b:v", "4000000", "-r", "25"};
    QTest::newRow("a retry encodes the same way")
        << 1 << 4000000 << 25 << QSize(1280, 720)
        << QStringList{"-c:v", "libx264", "-b:v", "4000000", "-r", "25"};
}

// videoEncodeArgs appends to the given list rather than replacing it, which the comparison against
// the two leading arguments checks.
void TestVoiceDataCommands::videoEncodeArgs()
{
    QFETCH(int, retryCount);
    QFETCH(int, videoBitrate);
    QFETCH(int, frameRate);
    QFETCH(QSize, size);
    QFETCH(QStringList, expected);

    VoiceData item;
    item.retryCount = retryCount;
    item.videoBitrate = videoBitrate;
    item.frameRate = frameRate;
    item.width = size.width();
    item.height = size.height();
    QStringList arguments{"-i", "in.mp4"};
    item.videoEncodeArgs(arguments);
    QCOMPARE(arguments, QStringList({"-i", "in.mp4"}) + expected);
}

// The log line checked is the arguments joined by single spaces without the program, with the
// output already renamed to its ".part" form.
void TestVoiceDataCommands::commandLineIsLogged()
{
    VoiceData item;
    item.filePath = m_work.filePath("logged.mp4");
    g_messages.clear();
    // The previous handler is kept and restored, so later tests log normally. Nothing between
    // these calls can return early except through runBuilder's QVERIFY.
    const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
    runBuilder(item, [&](VoiceData &data) { data.runSpeechRecognition("/w/a.wav", "/w/a.srt"); });
    qInstallMessageHandler(previous);
    // On failure the collected messages are printed, joined by " | ", to show what was logged
    // instead.
    QVERIFY2(g_messages.contains("--action bcutasr --input /w/a.wav --output /w/a.part.srt"),
             qPrintable(g_messages.join(" | ")));
}

// FONTCONFIG_FILE is set in the process environment only when font/fonts.conf exists under the
// application folder. The same item is reused, so the second run must add the variable the first
// left out.
void TestVoiceDataCommands::fontConfigOnlyWhenShipped()
{
    VoiceData item;
    item.filePath = m_work.filePath("fonts.mp4");
    runBuilder(item, [&](VoiceData &data) { data.extractAudio(m_work.filePath("f.wav")); });
    QVERIFY(!item.process.processEnvironment().contains("FONTCONFIG_FILE"));

    // An empty file is enough; only its existence is tested.
    const QString conf = m_app.filePath("font/fonts.conf");
    QVERIFY(QDir().mkpath(m_app.filePath("font")));
    QFile file(conf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    runBuilder(item, [&](VoiceData &data) { data.extractAudio(m_work.filePath("f.wav")); });
    QCOMPARE(item.process.processEnvironment().value("FONTCONFIG_FILE"), conf);
    // Removed so the file's presence does not carry into tests that run later in the same folder.
    QVERIFY(QFile::remove(conf));
}

// Each row gives JSON, a display mode, whether conversion succeeds and the exact SRT bytes. Times
// are milliseconds written as HH:MM:SS,mmm, and each block ends with an empty line.
void TestVoiceDataCommands::jsonToSrtText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QByteArray>("srt");

    // A single block whose original and translated texts differ, used to show what each mode
    // prints: 0 gives the translation, 1 the original above it, 2 the translation above the
    // original, and any other value acts like 0.
    const QByteArray one(R"({"1":{"start_time":1500,"end_time":4250,)"
                         R"("original_subtitle":"a","translated_subtitle":"b"}})");
    QTest::newRow("translation alone")
        << one << 0 << true << kBom + "1\n00:00:01,500 --> 00:00:04,250\nb\n\n";
    QTest::newRow("source over translation")
        << one << 1 << true << kBom + "1\n00:00:01,500 --> 00:00:04,250\na\nb\n\n";
    QTest::newRow("translation over source")
        << one << 2 << true << kBom + "1\n00:00:01,500 --> 00:00:04,250\nb\na\n\n";
    QTest::newRow("any other mode is the translation alone")
        << one << 7 << true << kBom + "1\n00:00:01,500 --> 00:00:04,250\nb\n\n";
    // Blocks keep the JSON's written order, and their numbers are the member names, not a running
    // count.
    QTest::newRow("numbers come from the names, in file order")
        << QByteArray(R"({"3":{"start_time":5000,"end_time":6000,"translated_subtitle":"c"},)"
                      R"("1":{"start_time":0,"end_time":1000,"translated_subtitle":"x"}})")
        << 0 << true
        << kBom + "3\n00:00:05,000 --> 00:00:06,000\nc\n\n1\n00:00:00,000 --> 00:00:01,000\nx\n\n";
    // Fractions are cut, not rounded. 3723004.9 ms is 1 h (3600000) + 2 min (120000) + 3 s (3000)
    // + 4 ms, so 01:02:03,004, and 3723999.99 becomes ,999.
    QTest::newRow("fractions of a millisecond are cut, hours kept")
        << QByteArray(R"({"2":{"start_time":3723004.9,"end_time":3723999.99,)"
                      R"("translated_subtitle":"late"}})")
        << 0 << true << kBom + "2\n01:02:03,004 --> 01:02:03,999\nlate\n\n";
    QTest::newRow("UTF-8 and inner line breaks as they are")
        << QByteArray("{\"1\":{\"start_time\":0,\"end_time\":10,"
                      "\"translated_subtitle\":\"\xE4\xBD\xA0\xE5\xA5\xBD\\nzweite\"}}")
        << 0 << true
        << kBom + "1\n00:00:00,000 --> 00:00:00,010\n\xE4\xBD\xA0\xE5\xA5\xBD\nzweite\n\n";
    // A member name that is not a number yields block 0 with zero times and empty text, even
    // though the member has a time and a subtitle.
    QTest::newRow("a name that is no number gives block 0, empty")
        << QByteArray(R"({"x":{"start_time":1,"end_time":2,"translated_subtitle":"t"}})") << 0
        << true << kBom + "0\n00:00:00,000 --> 00:00:00,000\n\n\n";
    QTest::newRow("an empty name gives block -1")
        << QByteArray(R"({"":{"translated_subtitle":"t"}})") << 0 << true
        << kBom + "-1\n00:00:00,000 --> 00:00:00,000\n\n\n";
    // Values of the wrong type count as missing: a string start becomes 00:00:00,000 and a numeric
    // subtitle gives an empty line, while "extra" is skipped.
    QTest::newRow("other members and wrong types are ignored")
        << QByteArray(R"({"4":{"start_time":"9","end_time":2000,"extra":1,)"
                      R"("translated_subtitle":5}})")
        << 0 << true << kBom + "4\n00:00:00,000 --> 00:00:02,000\n\n\n";
    QTest::newRow("an empty object gives only the byte-order mark")
        << QByteArray("{}") << 0 << true << kBom;
    // Hours are not wrapped: 9223372036854774 ms less 2562047788 × 3600000 ms leaves 54774 ms,
    // shown as 00:54,774 after 2562047788 hours.
    QTest::newRow("the largest start that fits the time type")
        << QByteArray(R"({"1":{"start_time":9223372036854774,"end_time":0}})") << 0 << true
        << kBom + "1\n2562047788:00:54,774 --> 00:00:00,000\n\n\n";
    // Never wrapped or clamped: such a block is refused with the whole result.
    QTest::newRow("a start just past the time type")
        << QByteArray(R"({"1":{"start_time":9223372036854777,"end_time":0}})") << 0 << false
        << QByteArray();
    // One out-of-range block fails the whole conversion, even after a valid block 1.
    QTest::newRow("a start of 1e30")
        << QByteArray(R"({"1":{"start_time":1,"end_time":2},"2":{"start_time":1e30}})") << 0
        << false << QByteArray();
    QTest::newRow("an end of -1e30")
        << QByteArray(R"({"1":{"start_time":0,"end_time":-1e30}})") << 0 << false << QByteArray();
    QTest::newRow("a time past what a double holds")
        << QByteArray(R"({"1":{"start_time":1e999,"end_time":0}})") << 0 << false << QByteArray();
    QTest::newRow("an array is no result")
        << QByteArray(R"([{"start_time":1}])") << 0 << false << QByteArray();
    QTest::newRow("a string is no result") << QByteArray(R"("1")") << 0 << false << QByteArray();
    QTest::newRow("broken JSON") << QByteArray(R"({"1":{)") << 0 << false << QByteArray();
    QTest::newRow("nothing") << QByteArray() << 0 << false << QByteArray();
}

// On failure the output buffer must keep its old bytes and an error text must be set; on success
// the error stays empty.
void TestVoiceDataCommands::jsonToSrtText()
{
    QFETCH(QByteArray, json);
    QFETCH(int, mode);
    QFETCH(bool, converted);
    QFETCH(QByteArray, srt);

    QByteArray out("untouched");
    QString error;
    QCOMPARE(VoiceData::convertJsonToSrtText(json, mode, &out, &error), converted);
    QCOMPARE(out, converted ? srt : QByteArray("untouched"));
    QCOMPARE(error.isEmpty(), converted);
}

// jsonToSrt reads the JSON file, writes the SRT file, and deletes the JSON only after success.
void TestVoiceDataCommands::jsonToSrtFiles()
{
    const QString json = m_work.filePath("files.json");
    const QString srt = m_work.filePath("files.srt");
    QFile file(json);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Whatever follows a NUL byte is not part of the result.
    QByteArray content(R"({"1":{"start_time":0,"end_time":1000,"translated_subtitle":"hi"}})");
    // The NUL and the text after it make invalid JSON if read in full, so this row passes only if
    // reading stops at the NUL.
    content.append('\0');
    content.append("garbage");
    file.write(content);
    file.close();

    VoiceData item;
    QVERIFY(item.jsonToSrt(json, srt, 0));
    QCOMPARE(FakePrograms::readAll(srt), kBom + "1\n00:00:00,000 --> 00:00:01,000\nhi\n\n");
    QVERIFY(!QFileInfo::exists(json));
}

void TestVoiceDataCommands::jsonToSrtFailureKeepsJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("srtName");

    QTest::newRow("top level is an array") << QByteArray("[1,2]") << "array.srt";
    QTest::newRow("a time beyond the time type")
        << QByteArray(R"({"1":{"start_time":1e30,"end_time":1e30}})") << "huge.srt";
    QTest::newRow("SRT folder missing")
        << QByteArray(R"({"1":{"translated_subtitle":"x"}})") << "no/such/folder/out.srt";
}

// Whatever makes the conversion fail, whether bad content, a time out of range or an unwritable
// SRT path, the JSON must stay and no SRT file may be left.
void TestVoiceDataCommands::jsonToSrtFailureKeepsJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, srtName);

    const QString jsonPath = m_work.filePath("keep.json");
    QFile file(jsonPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();
    const QString srt = m_work.filePath(srtName);

    VoiceData item;
    QVERIFY(!item.jsonToSrt(jsonPath, srt, 0));
    QVERIFY(QFileInfo::exists(jsonPath));
    QVERIFY(!QFileInfo::exists(srt));
    // A JSON file that does not exist is also a plain false return.
    QVERIFY(!item.jsonToSrt(m_work.filePath("missing.json"), srt, 0));
}

// Rows give helper output and whether it switches the run to the other helper build through
// g_UseX86EdgeTTS.
void TestVoiceDataCommands::helperFailureTexts_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("switches");

    QTest::newRow("Python DLL cannot load")
        << "[123] Error loading Python DLL '/x/libpython3.so'" << true;
    QTest::newRow("Python DLL failed") << "Failed to load Python DLL" << true;
    QTest::newRow("TLS protocol") << "ssl.SSLError: [SSL: TLSV1_ALERT_PROTOCOL_VERSION]" << true;
    QTest::newRow("import") << "ImportError: DLL load failed while importing _ssl" << true;
    // The script-failure text switches only when "due to unhandled exception" follows it; the
    // reversed order and the first phrase alone do not.
    QTest::newRow("script with unhandled exception")
        << "[1] Failed to execute script 'main' due to unhandled exception" << true;
    QTest::newRow("unhandled exception first")
        << "due to unhandled exception: Failed to execute script" << false;
    QTest::newRow("script failed alone") << "Failed to execute script main" << false;
    // The clock warning switches only together with its SSL note.
    QTest::newRow("clock warning with SSL note")
        << "SystemTimeWarning: System time is way off. This will probably lead to SSL "
           "verification errors"
        << true;
    QTest::newRow("clock warning alone") << "SystemTimeWarning: System time is way off" << false;
    // Matching is case-sensitive: the same words in lower case do not switch.
    QTest::newRow("letter case counts") << "error loading python dll" << false;
    QTest::newRow("ordinary media tool output") << "size=  1024kB time=00:00:30.00" << false;
}

// Checks the flag after the matching text and again after harmless text, so a false row also shows
// that harmless output never sets it.
void TestVoiceDataCommands::helperFailureTexts()
{
    QFETCH(QString, output);
    QFETCH(bool, switches);

    VoiceData item;
    item.checkHelperOutputError(output);
    QCOMPARE(g_UseX86EdgeTTS, switches);
    // The switch is for the rest of the run.
    item.checkHelperOutputError(QString("all well"));
    QCOMPARE(g_UseX86EdgeTTS, switches);
}

// Rows give a program's full output and the single line errorLineOf should report, or an empty
// string when nothing qualifies.
void TestVoiceDataCommands::failureLineOfAProgram_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");

    const QString banner =
        "ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\n"
        "  built with gcc 12 (Debian 12.2.0-14+deb12u1)\n"
        "  configuration: --prefix=/usr --enable-gpl\n"
        "  libavutil      57. 28.100 / 57. 28.100\n";
    // The version banner and the "[... @ 0x...]" notes before the last line are skipped; the
    // leading input path and its ": " are removed, and that path is one of the arguments passed
    // in.
    QTest::newRow("a text file given as media")
        << banner + "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55c1f2d69840] Format mov,mp4,m4a,3gp,3g2,mj2 "
                    "detected only with low score of 1, misdetection possible!\n"
                    "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55c1f2d69840] moov atom not found\n"
                    "/v/notes.mp4: Invalid data found when processing input\n"
        << "Invalid data found when processing input";
    QTest::newRow("a stream the file does not have")
        << banner + "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/clip.mp4':\n"
                    "  Duration: 00:00:01.00, start: 0.000000, bitrate: 120 kb/s\n"
                    "  Stream #0:0[0x1](und): Video: h264 (High), yuv420p, 160x120, 10 fps\n"
                    "Stream map '0:a' matches no streams.\n"
                    "To ignore this, add a trailing '?' to the map.\n"
        << "Stream map '0:a' matches no streams.";
    // A "[name @ address]" prefix is stripped from the reported line.
    QTest::newRow("the media tool's context is dropped")
        << banner + "[libx264 @ 0x5581] Error setting option foo to value bar.\n"
        << "Error setting option foo to value bar.";
    // A line in the helper's own error form is reported with its "edgetts: error: " prefix
    // removed, even though a later line would otherwise qualify.
    QTest::newRow("the helper's own words win")
        << "edgetts: progress 10%\nedgetts: error: unsupported language \"ja\": no "
           "installed language pair\nsome failure later\n"
        << "unsupported language \"ja\": no installed language pair";
    // Status lines carrying size= and time= never count as a failure line, so output made only of
    // banner and progress gives an empty result.
    QTest::newRow("progress lines only") << banner + "size=  1024kB time=00:00:30.00\n"
                                         << "";
    QTest::newRow("nothing said") << ""
                                  << "";
}

// The same arguments serve every row; only the first row's output contains the path they name.
void TestVoiceDataCommands::failureLineOfAProgram()
{
    QFETCH(QString, output);
    QFETCH(QString, expected);
    const QStringList arguments{"-i", "/v/notes.mp4", "-y", "/t/out.wav"};
    QCOMPARE(StepFailure::errorLineOf(output, arguments), expected);
}

// Rows give media tool output and four readings: the write error text, the last time reached, the
// expected output length and the input start, all in microseconds with -1 for unknown.
void TestVoiceDataCommands::mediaToolLogOfItsOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("writeError");
    QTest::addColumn<qint64>("reached");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<qint64>("start");

    const QString input = "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/talk.mp4':\n"
                          "  Duration: 00:00:03.00, start: 0.000000, bitrate: 123 kb/s\n"
                          "  Stream #0:1[0x2](und): Audio: aac (LC), 44100 Hz, mono\n"
                          "Output #0, wav, to '/t/talk.part.wav':\n";
    // Status lines end in "\r"; the last one follows the trailer.
    const QString firstStatus =
        "size=       1kB time=00:00:00.02 bitrate= 284.1kbits/s speed= 317x\r";
    const QString lastStatus =
        "size=      94kB time=00:00:03.01 bitrate= 256.0kbits/s speed=29.8x\r";
    const QString status = firstStatus + lastStatus;
    // Reached is taken from the last status line's time=00:00:03.01, that is 3010000, while the
    // expected length comes from Duration 00:00:03.00.
    QTest::newRow("whole run") << input + status + "\nvideo:0kB audio:94kB muxing overhead\n"
                               << "" << qint64(3010000) << qint64(3000000) << qint64(0);
    // The error text is what follows the last ": " on a line about writing or closing the output,
    // and a status line after the errors still sets the time reached.
    QTest::newRow("a trailer on a full disk")
        << input + firstStatus +
               "Error writing trailer of /t/talk.part.wav: No space left on device\n"
               "Error closing file /t/talk.part.wav: No space left on device\n" +
               lastStatus + "\n"
        << "No space left on device" << qint64(3010000) << qint64(3000000) << qint64(0);
    // Writing stopped after the first status, so reached is 20000 and the expected length is also
    // 20000, not the 3-second duration.
    QTest::newRow("a packet that could not be written")
        << input + "av_interleaved_write_frame(): File too large\n" + firstStatus
        << "File too large" << qint64(20000) << qint64(20000) << qint64(0);
    QTest::newRow("a later tool, its context in front")
        << "[out#0/mp4 @ 0x55e0] Error writing trailer: Disk quota exceeded\n"
        << "Disk quota exceeded" << qint64(-1) << qint64(-1) << qint64(0);
    // The last ": " is used, so a colon inside the path does not cut the error text.
    QTest::newRow("a path holding the separator")
        << "Error closing file /t/a: b.wav: No space left on device\n"
        << "No space left on device" << qint64(-1) << qint64(-1) << qint64(0);
    // A decoding error about an input stream is not an output write error, so the text stays
    // empty.
    QTest::newRow("an error that is not about the output")
        << input + "[aac @ 0x55c1] Error while decoding stream #0:1: Invalid data found\n" + status
        << "" << qint64(3010000) << qint64(3000000) << qint64(0);
    // With Duration 10 s but a normal end at 3.01 s, the expected length is the 3010000 actually
    // reached.
    QTest::newRow("streams that end before the input")
        << QString(input).replace("00:00:03.00", "00:00:10.00") + status << "" << qint64(3010000)
        << qint64(3010000) << qint64(0);
    // Duration N/A on the first input leaves the length to the time reached, and the start of 1.4
    // s gives 1400000.
    QTest::newRow("an input of unknown length, a second one known")
        << "Input #0, mpegts, from 'x':\n  Duration: N/A, start: 1.4\n"
           "Input #1, srt, from 'y':\n  Duration: 00:00:09.00, start: 0.0\n" +
               status
        << "" << qint64(3010000) << qint64(3010000) << qint64(1400000);
    QTest::newRow("a duration and no time")
        << input << "" << qint64(-1) << qint64(3000000) << qint64(0);
    // A metadata value that looks like a Duration line is not used; only the input's own Duration
    // and start lines give 5000000 and 3480000.
    QTest::newRow("an input that starts late, a tag that reads alike before it")
        << "Input #0, mpegts, from 'x':\n  Metadata:\n    comment         : Duration: "
           "00:00:09.00, start: 9.000000\n  Duration: 00:00:05.00, start: 3.480000, bitrate: "
           "80 kb/s\n"
        << "" << qint64(-1) << qint64(5000000) << qint64(3480000);
    QTest::newRow("nothing said") << ""
                                  << "" << qint64(-1) << qint64(-1) << qint64(0);
}

// All four readers take the same raw output, so each row tests them against one and the same log.
void TestVoiceDataCommands::mediaToolLogOfItsOutput()
{
    QFETCH(QString, output);
    QFETCH(QString, writeError);
    QFETCH(qint64, reached);
    QFETCH(qint64, expected);
    QFETCH(qint64, start);
    QCOMPARE(StepFailure::mediaToolWriteError(output), writeError);
    QCOMPARE(StepFailure::mediaToolReachedTime(output), reached);
    QCOMPARE(StepFailure::mediaToolExpectedLength(output), expected);
    QCOMPARE(StepFailure::mediaToolInputStart(output), start);
}

void TestVoiceDataCommands::extractedSoundIsMeasured_data()
{
    // A WAV file as the media tool writes it for the recognizer: 16 kHz, one
    // channel, 32000 bytes a second, a LIST chunk before the sound.
    const auto wav = [](quint32 declared, int held) {
        // RIFF size left as zero; the lambda writes the fmt chunk, then a LIST chunk the reader
        // must step over, then the data chunk.
        QByteArray bytes("RIFF\0\0\0\0WAVEfmt ", 16);
        const auto le32 = [&bytes](quint32 value) {
            for (int shift = 0; shift < 32; shift += 8)
                bytes.append(char((value >> shift) & 0xff));
        };
        le32(16);
        bytes.append(QByteArray::fromHex("01000100803e0000"));
        le32(32000);
        bytes.append(QByteArray::fromHex("02001000"));
        bytes.append("LIST");
        le32(6);
        bytes.append("INFOab");
        bytes.append("data");
        // declared is the data chunk's stated size and held the number of sound bytes actually
        // appended, so the two can disagree on purpose.
        le32(declared);
        return bytes + QByteArray(held, '\x11');
    };
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<QString>("problem");
    // At 32000 bytes a second, 96000 bytes is 3 s, that is 3000000 µs.
    QTest::newRow("whole") << wav(96000, 96000) << qint64(3000000) << qint64(3000000) << "";
    // 94400 bytes is 2.95 s, 50 ms short, which is within the tolerance from lengthTolerance(25),
    // so no problem is reported.
    QTest::newRow("two frames short of the promise")
        << wav(94400, 94400) << qint64(2950000) << qint64(3000000) << "";
    // Only 16000 of the promised 96000 bytes exist, so the length is 0.5 s and the text shows both
    // lengths with one decimal.
    QTest::newRow("the header promises more than the file holds")
        << wav(96000, 16000) << qint64(500000) << qint64(3000000)
        << "The extracted sound is cut short (0.5 s of 3.0 s)";
    // An all-ones size is not taken literally; the length comes from the 96000 bytes present.
    QTest::newRow("a size never written")
        << wav(0xFFFFFFFFu, 96000) << qint64(3000000) << qint64(3000000) << "";
    // When the header declares less than the file holds, the declared 32000 bytes, 1.0 s, is what
    // counts.
    QTest::newRow("more after the sound than it declares")
        << wav(32000, 96000) << qint64(1000000) << qint64(3000000)
        << "The extracted sound is cut short (1.0 s of 3.0 s)";
    // Keeping only 40 bytes ends the file inside its header, and waveLength then gives -1.
    QTest::newRow("cut inside its header")
        << wav(96000, 0).left(40) << qint64(-1) << qint64(3000000)
        << "The extracted sound cannot be read";
    QTest::newRow("no WAV at all") << QByteArray(4096, '\0') << qint64(-1) << qint64(3000000)
                                   << "The extracted sound cannot be read";
    // With no expected length (-1), even a file that cannot be read reports no problem.
    QTest::newRow("nothing promised") << QByteArray(4096, '\0') << qint64(-1) << qint64(-1) << "";
}

// Writes the bytes to a file, then checks the measured length and the problem text that
// extractedAudioProblem derives from it.
void TestVoiceDataCommands::extractedSoundIsMeasured()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, length);
    QFETCH(qint64, expected);
    QFETCH(QString, problem);
    const QString path = m_work.filePath("sound.wav");
    QVERIFY(TestSupport::writeFile(path, bytes));
    QCOMPARE(StepFailure::waveLength(path), length);
    // Two frames at 25 per second and the rounding of the times.
    QCOMPARE(StepFailure::extractedAudioProblem(path, expected, StepFailure::lengthTolerance(25)),
             problem);
}

// Rows come from FakePrograms, each giving a share of the result's size that the disk will allow.
void TestVoiceDataCommands::resultFileIsWholeOrNone_data()
{
    FakePrograms::addFullDiskRows();
}

// Writes a 100-cue result under a file size limit and checks that the file ends up either wholly
// new or still holds its earlier content.
void TestVoiceDataCommands::resultFileIsWholeOrNone()
{
    QFETCH(double, share);
    QByteArray bytes;
    for (int i = 1; i <= 100; ++i)
        bytes += QByteArray::number(i) + "\n00:00:01,000 --> 00:00:02,000\nLine of a cue\n\n";
    // roomFor turns the row's share into a byte limit for a result of this size.
    const qint64 room = FakePrograms::roomFor(share, bytes.size());
    QTemporaryDir folder;
    const QString path = folder.filePath("result.srt");
    QVERIFY(TestSupport::writeFile(path, "earlier"));
    bool written = false;
    {
        // The limit lasts only for this scope, so the checks that follow read and list files
        // without it.
        const TestSupport::FileSizeLimit limit(room);
        QVERIFY(limit.isActive());
        written = VoiceData::writeResultFile(path, bytes);
    }
    // The write succeeds exactly when the room is at least the whole result size.
    QCOMPARE(written, room >= bytes.size());
    QCOMPARE(FakePrograms::readAll(path), written ? bytes : QByteArray("earlier"));
    // No partial or temporary file is left beside the result, whether the write succeeded or not.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"result.srt"});
}

// Rows map helper error lines to the text shown to the user. The quoted language code is replaced
// by the name passed in, and unknown lines pass through unchanged.
void TestVoiceDataCommands::helperFailureWording_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no route") << "unsupported language \"ja\": no installed language pair"
                              << "Japanese is not "
                                 "available offline";
    QTest::newRow("no speech") << "no speech was recognised in \"/t/a.wav\""
                               << "No speech was recognised";
    QTest::newRow("no cues") << "the input file \"/t/a.srt\" holds no subtitle blocks"
                             << "The subtitle file holds no cues";
    QTest::newRow("anything else as said") << "cannot write \"/t/a.json\""
                                           << "cannot write \"/t/a.json\"";
}

void TestVoiceDataCommands::helperFailureWording()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(StepFailure::helperFailureText(line, "Japanese"), expected);
}

// parseTimeField returns the raw text after "time" and "=" up to the next field, not a number, and
// an empty string when there is none.
void TestVoiceDataCommands::parseTimeField_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("field");

    QTest::newRow("status line")
        << "frame=  750 fps=250 q=-1.0 size=  2048kB time=00:00:30.00 bitrate= 559.2kbits/s"
        << "00:00:30.00";
    QTest::newRow("blanks around the sign") << "time = 01:02:03.456"
                                            << "01:02:03.456";
    QTest::newRow("comma fraction") << "time=00:00:01,50"
                                    << "00:00:01,50";
    QTest::newRow("no fraction") << "time=00:01:02 speed=1x"
                                 << "00:01:02";
    // Only the first match counts, even across a "\r" that separates status lines.
    QTest::newRow("first of several") << "time=00:00:10.00\rtime=00:00:20.00"
                                      << "00:00:10.00";
    // "N/A" is not a time, so the result is empty rather than the text.
    QTest::newRow("not available") << "time=N/A bitrate=N/A"
                                   << "";
    QTest::newRow("no time") << "Stream mapping:"
                             << "";
}

void TestVoiceDataCommands::parseTimeField()
{
    QFETCH(QString, line);
    QFETCH(QString, field);
    QCOMPARE(VoiceData::parseTimeField(line), field);
}

// Rows set stage, duration in microseconds and the starting progress, feed one output chunk, and
// expect the final progress on a 0–10000 scale and the number of updateProgress signals.
void TestVoiceDataCommands::progressFromTimeStamps_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("startProgress");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("updates");

    const qint64 minute = 60000000;
    // Half way: 30 s of a 60000000 µs minute gives 5000.
    QTest::newRow("half way") << 3 << minute << 0 << "size= 1kB time=00:00:30.00 x\n" << 5000 << 1;
    // One fraction digit is tenths: 1.5 s of 60 s is 250.
    QTest::newRow("fraction digits scale") << 3 << minute << 0 << "time=00:00:01.5\n" << 250 << 1;
    // 6 s would give 1000, below the current 5000, so progress stays at 5000 but the signal is
    // still sent once.
    QTest::newRow("never backwards, still reported") << 3 << minute << 5000 << "time=00:00:06.00\n"
                                                     << 5000 << 1;
    // Reaching or passing the duration gives 9999, not 10000, and each of the two lines sends one
    // signal.
    QTest::newRow("end of file is 9999")
        << 3 << minute << 0 << "time=00:01:00.00\ntime=00:05:00.00\n"
        << 9999 << 2;
    // "\r" does not split the line, so only the first time, 6 s, is read and gives 1000.
    QTest::newRow("lines split only at new lines")
        << 3 << minute << 0 << "time=00:00:06.00\rtime=00:00:30.00\r" << 1000 << 1;
    QTest::newRow("no duration, no progress") << 3 << qint64(0) << 0 << "time=00:00:30.00\n"
                                              << 0 << 0;
    QTest::newRow("other stages do not move it") << 0 << minute << 0 << "time=00:00:30.00\n"
                                                 << 0 << 0;
    QTest::newRow("time zero is no progress") << 3 << minute << 0 << "time=00:00:00.00\n" << 0 << 0;
}

// handleProcessOutput takes standard output and error; only the first is filled here.
void TestVoiceDataCommands::progressFromTimeStamps()
{
    QFETCH(int, stage);
    QFETCH(qint64, duration);
    QFETCH(int, startProgress);
    QFETCH(QString, output);
    QFETCH(int, progress);
    QFETCH(int, updates);

    VoiceData item;
    item.stage = stage;
    item.duration = duration;
    item.progress = startProgress;
    QSignalSpy spy(&item, &VoiceData::updateProgress);
    item.handleProcessOutput(output, QString());
    QCOMPARE(item.progress, progress);
    QCOMPARE(spy.count(), updates);
}

// copyFrom takes the probed media facts from another item but not its job state: state, retry
// count and output path stay those of the target.
void TestVoiceDataCommands::copyFromKeepsJobState()
{
    VoiceData probed;
    probed.fileName = "a.mp4";
    probed.filePath = "/m/a.mp4";
    probed.fileSize = 12345;
    probed.duration = 2000000;
    probed.hasVideo = 1;
    probed.width = 320;
    probed.height = 240;
    probed.frameRate = 25;
    probed.hasAudio = 1;
    probed.audioStreamCount = 2;
    probed.sampleRate = 44100;
    probed.channels = 2;
    probed.audioCodec = "aac";
    MediaStream late;
    late.index = 2;
    late.codec = "ac3";
    late.data = MediaStream::Data::Late;
    late.dataBytes = 63920;
    late.dataTime = 9978670;
    // Index 0 is a default stream, so the check on index 1 shows that later entries and their Late
    // data fields are copied in order.
    probed.audioStreams = {MediaStream(), late};
    MediaStream subtitles;
    subtitles.codec = "ass";
    probed.subtitleStreams = {subtitles};
    probed.attachmentCount = 3;
    probed.state = VoiceData::StateDone;
    probed.outputPath = "/elsewhere.srt";
    probed.retryCount = 3;

    VoiceData tool;
    tool.outputPath = "/mine.srt";
    tool.copyFrom(probed);
    QCOMPARE(tool.filePath, probed.filePath);
    QCOMPARE(tool.fileSize, probed.fileSize);
    QCOMPARE(tool.duration, probed.duration);
    QCOMPARE(tool.width, 320);
    QCOMPARE(tool.frameRate, 25);
    QCOMPARE(tool.audioStreamCount, 2);
    QCOMPARE(tool.audioCodec, QString("aac"));
    // Which tracks the merge keeps, and how far it looks for them.
    QCOMPARE(tool.audioStreams.size(), 2);
    QCOMPARE(tool.audioStreams.at(1).codec, QString("ac3"));
    QCOMPARE(tool.audioStreams.at(1).data, MediaStream::Data::Late);
    QCOMPARE(tool.audioStreams.at(1).dataBytes, qint64(63920));
    QCOMPARE(tool.audioStreams.at(1).dataTime, qint64(9978670));
    QCOMPARE(tool.subtitleStreams.value(0).codec, QString("ass"));
    QCOMPARE(tool.attachmentCount, 3);
    // The probed item's StateDone is not copied; the target keeps StateNew.
    QCOMPARE(tool.state, int(VoiceData::StateNew));
    QCOMPARE(tool.outputPath, QString("/mine.srt"));
    QCOMPARE(tool.retryCount, 0);
}

// Rows set only width and the stream text, the two inputs isUnsupportedVideo is tested on here.
void TestVoiceDataCommands::unsupportedVideo_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("streamInfo");
    QTest::addColumn<bool>("unsupported");

    QTest::newRow("ordinary") << 1920 << "Stream #0:0: Video: h264, yuv420p, 1920x1080" << false;
    // A width of 4096 alone marks the video as unsupported, with no pixel format in the text.
    QTest::newRow("4K wide") << 4096 << "Stream #0:0: Video: hevc, yuv420p" << true;
    // A 10-bit pixel format at an ordinary width is also unsupported.
    QTest::newRow("10-bit") << 1920 << "Stream #0:0: Video: hevc, yuv420p10le, 1920x1080" << true;
}

void TestVoiceDataCommands::unsupportedVideo()
{
    QFETCH(int, width);
    QFETCH(QString, streamInfo);
    QFETCH(bool, unsupported);
    VoiceData item;
    item.width = width;
    item.videoStreamInfo = streamInfo;
    QCOMPARE(item.isUnsupportedVideo(), unsupported);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestVoiceDataCommands)
#include "tst_voicedata_commands.moc"
