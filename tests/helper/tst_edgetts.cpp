#include "TestSupport.h"

#include "helper/SrtReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built helper program as the application does: recognition of
// English speech made with a speech synthesiser, translation of small SRT
// files, and the failures a caller must be able to tell apart.
class EdgeTtsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recognizesSpokenSentence_data();
    void recognizesSpokenSentence();
    void pauseStartsNewBlock();
    void recognitionFailures_data();
    void recognitionFailures();
    void translatesSrt_data();
    void translatesSrt();
    void unsupportedLanguageIsRefused_data();
    void unsupportedLanguageIsRefused();
    void translationFailures_data();
    void translationFailures();
    void missingTranslationEngine();
    void usageErrors_data();
    void usageErrors();
    void killedHelperLeavesNoOutput();

private:
    struct Run
    {
        int exitCode = -1;
        QString output;
        QString errors;
    };
    Run run(const QStringList &arguments, const QString &program = QString());
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Speaks `text` into a 16 kHz mono WAV file; returns its length in ms.
    qint64 speak(const QString &text, const QString &voice, const QString &wavPath);
    void writeFile(const QString &name, const QByteArray &bytes);
    QStringList recognition(const QString &action, const QString &input, const QString &output)
    {
        return {"--action", action, "--input", input, "--output", output};
    }
    QStringList translation(const QString &language, const QString &input, const QString &output,
                            const QString &translator = "bing")
    {
        return {"--action", "srttranlate", "--translator", translator, "--language",
                language,   "--input",     input,          "--output", output};
    }

    QTemporaryDir m_dir;
    QString m_helper;
};

void EdgeTtsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_helper = TestSupport::appDir() + "/data/edgetts";
    QVERIFY2(QFileInfo(m_helper).isExecutable(), qPrintable(m_helper));
}

EdgeTtsTest::Run EdgeTtsTest::run(const QStringList &arguments, const QString &program)
{
    Run result;
    QProcess process;
    process.start(program.isEmpty() ? m_helper : program, arguments);
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

qint64 EdgeTtsTest::speak(const QString &text, const QString &voice, const QString &wavPath)
{
    const QString raw = wavPath + ".raw.wav";
    if (TestSupport::runProgram("flite", {"-voice", voice, "-t", text, "-o", raw}) != 0)
        return -1;
    if (TestSupport::runProgram("ffmpeg", {"-y", "-loglevel", "error", "-i", raw, "-ac", "1", "-ar",
                                           "16000", "-c:a", "pcm_s16le", wavPath}) != 0)
        return -1;
    QFile::remove(raw);
    // 16-bit mono at 16 kHz after a 44-byte header.
    return (QFileInfo(wavPath).size() - 44) / 32;
}

void EdgeTtsTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void EdgeTtsTest::recognizesSpokenSentence_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("voice");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QStringList>("mainWords");

    QTest::newRow("bcutasr, slt") << "bcutasr"
                                  << "slt"
                                  << "The quick brown fox jumps over the lazy dog."
                                  << QStringList{"quick", "brown", "fox", "lazy", "dog"};
    QTest::newRow("jianyingasr, rms")
        << "jianyingasr"
        << "rms"
        << "I would like a cup of coffee please." << QStringList{"like", "cup", "coffee", "please"};
}

void EdgeTtsTest::recognizesSpokenSentence()
{
    QFETCH(QString, action);
    QFETCH(QString, voice);
    QFETCH(QString, sentence);
    QFETCH(QStringList, mainWords);

    const QString wav = path(action + ".wav");
    const QString srt = path(action + ".srt");
    const qint64 lengthMs = speak(sentence, voice, wav);
    QVERIFY(lengthMs > 1000);

    const Run result = run(recognition(action, wav, srt));
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors));
    QVERIFY(result.output.contains("edgetts: "));

    QFile file(srt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.size() >= 32); // what the callers take as a result
    QVERIFY(!bytes.contains('\r'));
    const SubtitleBlockList blocks = SrtReader::parse(bytes);
    QVERIFY(!blocks.isEmpty());
    QString text;
    qint64 previousEnd = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        const SubtitleBlock &block = blocks.at(i);
        QCOMPARE(block.number, i + 1);
        QVERIFY(bytes.contains(QByteArray::number(i + 1) + '\n'));
        QVERIFY(block.startMs >= previousEnd);
        QVERIFY(block.startMs < block.endMs);
        QVERIFY2(block.endMs <= lengthMs, qPrintable(QString::number(block.endMs)));
        previousEnd = block.endMs;
        text += block.text.toLower() + ' ';
    }
    for (const QString &word : qAsConst(mainWords))
        QVERIFY2(text.contains(word), qPrintable(text));
}

void EdgeTtsTest::pauseStartsNewBlock()
{
    const qint64 firstMs = speak("The quick brown fox.", "slt", path("first.wav"));
    QVERIFY(speak("I would like a cup of coffee.", "slt", path("second.wav")) > 0);
    QCOMPARE(TestSupport::runProgram("ffmpeg", {"-y",
                                                "-loglevel",
                                                "error",
                                                "-i",
                                                path("first.wav"),
                                                "-f",
                                                "lavfi",
                                                "-t",
                                                "1.5",
                                                "-i",
                                                "anullsrc=r=16000:cl=mono",
                                                "-i",
                                                path("second.wav"),
                                                "-filter_complex",
                                                "[0:a][1:a][2:a]concat=n=3:v=0:a=1",
                                                "-ac",
                                                "1",
                                                "-ar",
                                                "16000",
                                                "-c:a",
                                                "pcm_s16le",
                                                path("both.wav")}),
             0);
    QCOMPARE(run(recognition("bcutasr", path("both.wav"), path("both.srt"))).exitCode, 0);
    QFile file(path("both.srt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const SubtitleBlockList blocks = SrtReader::parse(file.readAll());
    QCOMPARE(blocks.size(), 2);
    QVERIFY2(blocks.at(0).text.toLower().contains("fox"), qPrintable(blocks.at(0).text));
    QVERIFY2(blocks.at(1).text.toLower().contains("coffee"), qPrintable(blocks.at(1).text));
    QVERIFY(blocks.at(0).endMs <= firstMs + 100);
    // The second sentence begins after the 1.5 s of silence.
    QVERIFY(blocks.at(1).startMs >= firstMs + 1300);
    QVERIFY(blocks.at(1).startMs <= firstMs + 1800);
}

void EdgeTtsTest::recognitionFailures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing input") << "missing.wav"
                                   << "out.srt"
                                   << "cannot read the input file";
    QTest::newRow("not a WAV file") << "text.wav"
                                    << "out.srt"
                                    << "not a WAV file";
    QTest::newRow("44.1 kHz") << "cd.wav"
                              << "out.srt"
                              << "16000 Hz";
    QTest::newRow("silence") << "silence.wav"
                             << "out.srt"
                             << "no speech was recognised";
    QTest::newRow("sine tone") << "tone.wav"
                               << "out.srt"
                               << "no speech was recognised";
    QTest::newRow("music without voice") << "music.wav"
                                         << "out.srt"
                                         << "no speech was recognised";
    QTest::newRow("output folder missing") << "speech.wav"
                                           << "nowhere/out.srt"
                                           << "cannot write the output file";
}

void EdgeTtsTest::recognitionFailures()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);

    if (input == "text.wav")
        writeFile(input, "this is no sound at all");
    if (input == "cd.wav")
        QVERIFY(TestSupport::makeMedia(
            path(input), {"-f", "lavfi", "-i", "sine=duration=1", "-ar", "44100", "-ac", "1"}));
    if (input == "silence.wav")
        QVERIFY(
            TestSupport::makeMedia(path(input), {"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono",
                                                 "-t", "2", "-c:a", "pcm_s16le"}));
    if (input == "speech.wav")
        QVERIFY(speak("Hello world.", "slt", path(input)) > 0);
    // An 880 Hz tone between silences made the recogniser hear a word.
    if (input == "tone.wav")
        QVERIFY(TestSupport::makeMedia(
            path(input), {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=16000:duration=2.5",
                          "-af", "adelay=500,apad=pad_dur=0.5", "-c:a", "pcm_s16le"}));
    // Chords that change twice a second over a bass note on every beat.
    if (input == "music.wav")
        QVERIFY(TestSupport::makeMedia(
            path(input),
            {"-f", "lavfi", "-i",
             "aevalsrc=0.2*(sin(2*PI*(220+55*mod(floor(t*2)\\,4))*t)"
             "+sin(2*PI*(277+69*mod(floor(t*2)\\,4))*t)"
             "+sin(2*PI*(330+82*mod(floor(t*2)\\,4))*t))*(0.4+0.6*exp(-6*mod(t\\,0.5)))"
             "+0.4*sin(2*PI*60*t)*exp(-20*mod(t\\,0.5)):s=16000:d=8",
             "-c:a", "pcm_s16le"}));
    const Run result = run(recognition("bcutasr", path(input), path(output)));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(message), qPrintable(result.errors));
    QVERIFY(!QFile::exists(path(output)));
}

void EdgeTtsTest::translatesSrt_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("translator");
    QTest::addColumn<QString>("houseWord");

    QTest::newRow("Spanish, bing") << "es"
                                   << "bing"
                                   << "casa";
    QTest::newRow("French through Spanish, goole") << "fr"
                                                   << "goole"
                                                   << "maison";
    QTest::newRow("Portuguese through Spanish, bing") << "pt"
                                                      << "bing"
                                                      << "casa";
}

void EdgeTtsTest::translatesSrt()
{
    QFETCH(QString, language);
    QFETCH(QString, translator);
    QFETCH(QString, houseWord);

    // Byte-order mark, CRLF, full stops in the times and numbers out of order.
    writeFile("in.srt", "\xEF\xBB\xBF"
                        "2\r\n00:00:01.500 --> 00:00:04.250\r\nThe house is big.\r\n\r\n"
                        "1\r\n00:00:05,000 --> 00:00:07,000\r\nTom & Jerry\r\n<eat> apples\r\n");
    const QString json = path("out." + language + ".json");
    const Run result = run(translation(language, path("in.srt"), json, translator));
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors));

    QFile file(json);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.indexOf("\"1\"") < bytes.indexOf("\"2\""));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(root.keys(), (QStringList{"1", "2"}));
    const QJsonObject first = root.value("1").toObject();
    QCOMPARE(first.value("start_time").toInt(), 1500);
    QCOMPARE(first.value("end_time").toInt(), 4250);
    QCOMPARE(first.value("original_subtitle").toString(), QString("The house is big."));
    const QString translated = first.value("translated_subtitle").toString();
    QVERIFY2(translated.toLower().contains(houseWord), qPrintable(translated));
    const QJsonObject second = root.value("2").toObject();
    QCOMPARE(second.value("start_time").toInt(), 5000);
    QCOMPARE(second.value("original_subtitle").toString(), QString("Tom & Jerry\n<eat> apples"));
    QVERIFY(second.value("translated_subtitle").toString().contains("Tom &"));
    QCOMPARE(second.value("translated_subtitle").toString().count('\n'), 1);
}

void EdgeTtsTest::unsupportedLanguageIsRefused_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Chinese") << "zh-Hans";
    QTest::newRow("English") << "en";
    QTest::newRow("empty") << "";
}

void EdgeTtsTest::unsupportedLanguageIsRefused()
{
    QFETCH(QString, language);
    writeFile("in.srt", "1\n00:00:01,000 --> 00:00:02,000\nhello\n");
    const Run result = run(translation(language, path("in.srt"), path("refused.json")));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(QString("unsupported language \"%1\"").arg(language)),
             qPrintable(result.errors));
    QVERIFY(!QFile::exists(path("refused.json")));
}

void EdgeTtsTest::translationFailures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing input") << "missing.srt"
                                   << "does not exist";
    QTest::newRow("no blocks") << "empty.srt"
                               << "holds no subtitle blocks";
}

void EdgeTtsTest::translationFailures()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    writeFile("empty.srt", "\xEF\xBB\xBF\r\n");
    const Run result = run(translation("es", path(input), path("failed.json")));
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains(message), qPrintable(result.errors));
    QVERIFY(!QFile::exists(path("failed.json")));
}

void EdgeTtsTest::missingTranslationEngine()
{
    writeFile("in.srt", "1\n00:00:01,000 --> 00:00:02,000\nhello\n");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", path("no-programs-here"));
    process.setProcessEnvironment(environment);
    process.start(m_helper, translation("es", path("in.srt"), path("unreached.json")));
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("\"apertium\" is not installed"));
    QVERIFY(!QFile::exists(path("unreached.json")));
}

void EdgeTtsTest::usageErrors_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    for (const QString program : {"edgetts", "edgetts_x86"}) {
        QTest::addRow("%s: nothing", qPrintable(program))
            << program << QStringList{} << "--action is missing";
        QTest::addRow("%s: unknown action", qPrintable(program))
            << program << QStringList{"--action", "tts", "--input", "a", "--output", "b"}
            << "unknown action";
        QTest::addRow("%s: no output", qPrintable(program))
            << program << QStringList{"--action", "bcutasr", "--input", "a"}
            << "--output is missing";
        QTest::addRow("%s: unknown translator", qPrintable(program))
            << program
            << QStringList{"--action", "srttranlate", "--translator", "x", "--language", "es",
                           "--input",  "a",           "--output",     "b"}
            << "unknown translator";
    }
}

void EdgeTtsTest::usageErrors()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = run(arguments, TestSupport::appDir() + "/data/" + program);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.errors.contains(message), qPrintable(result.errors));
    QVERIFY(result.errors.contains("usage: edgetts"));
}

void EdgeTtsTest::killedHelperLeavesNoOutput()
{
    QString speech;
    for (int i = 0; i < 6; ++i)
        speech += "The quick brown fox jumps over the lazy dog. ";
    QVERIFY(speak(speech, "slt", path("long.wav")) > 10000);
    const QString output = path("killed.srt");

    QProcess process;
    process.start(m_helper, recognition("bcutasr", path("long.wav"), output));
    QVERIFY(process.waitForStarted());
    // Kill it once it is at work on the sound.
    QByteArray progress;
    QElapsedTimer timer;
    timer.start();
    while (!progress.contains("recognising") && process.state() == QProcess::Running &&
           timer.elapsed() < 60000) {
        process.waitForReadyRead(1000);
        progress += process.readAllStandardOutput();
    }
    QVERIFY2(progress.contains("recognising"), progress.constData());
    QCOMPARE(process.state(), QProcess::Running);
    process.kill();
    QVERIFY(process.waitForFinished());

    QVERIFY(!QFile::exists(output));
    const QStringList leftovers = QDir(m_dir.path()).entryList({"killed*"}, QDir::Files);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(", ")));
}

QTEST_GUILESS_MAIN(EdgeTtsTest)
#include "tst_edgetts.moc"
