/*
 * Runs the built helper's translation as a separate process on small SRT files and checks the JSON
 * it writes, its exit status and messages, and the files and processes it leaves. Inputs are
 * written into one temporary folder and passed through translation() to run(). The JSON maps each
 * block's number to its start and end times in milliseconds and to its original and translated
 * text. Some tests change the environment: PATH without the engine, APERTIUM_DATADIR pointing at a
 * mode folder of the test's own, or TMPDIR. The last test uses JobProcess to find the engine's
 * processes and checks that they end with the helper.
 */
#include "HelperTestSupport.h"
#include "TestSupport.h"
#include "common/JobProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace HelperTestSupport;

// Runs the built helper program's translation as the application does, on
// small SRT files, with the installed translation engine.
class EdgeTtsTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void translatesSrt_data();
    void translatesSrt();
    void unsupportedLanguageIsRefused_data();
    void unsupportedLanguageIsRefused();
    void translationFailures_data();
    void translationFailures();
    void missingTranslationEngine();
    void keepsMarkup();
    void routesFollowTheEnginesModeFiles();
    void brokenSecondPairFailsTheRoute();
    void stoppedTranslationLeavesNoTemporaryFiles_data();
    void stoppedTranslationLeavesNoTemporaryFiles();

private:
    // Every test writes into this one folder, so names such as "in.srt" are overwritten from test
    // to test.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
};

void EdgeTtsTranslationTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(helperPath()).isExecutable(), qPrintable(helperPath()));
}

void EdgeTtsTranslationTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// houseWord is the word for "house" expected in the target language; the row names give the
// translator and the route taken through Spanish.
void EdgeTtsTranslationTest::translatesSrt_data()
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

void EdgeTtsTranslationTest::translatesSrt()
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
    // The raw bytes must list "1" before "2", not just the parsed object, which Qt sorts anyway.
    QVERIFY(bytes.indexOf("\"1\"") < bytes.indexOf("\"2\""));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(root.keys(), (QStringList{"1", "2"}));
    // Key "1" holds the block that came first in the file, although that block was numbered 2, so
    // blocks are numbered by their position.
    const QJsonObject first = root.value("1").toObject();
    // "00:00:01.500" is read as 1500 ms, so a full stop is accepted in place of a comma.
    QCOMPARE(first.value("start_time").toInt(), 1500);
    QCOMPARE(first.value("end_time").toInt(), 4250);
    QCOMPARE(first.value("original_subtitle").toString(), QString("The house is big."));
    const QString translated = first.value("translated_subtitle").toString();
    QVERIFY2(translated.toLower().contains(houseWord), qPrintable(translated));
    const QJsonObject second = root.value("2").toObject();
    QCOMPARE(second.value("start_time").toInt(), 5000);
    // The two CRLF lines become one string joined by a single "\n", with "&" and "<eat>" kept as
    // written.
    QCOMPARE(second.value("original_subtitle").toString(), QString("Tom & Jerry\n<eat> apples"));
    QVERIFY(second.value("translated_subtitle").toString().contains("Tom &"));
    // Exactly one line break means the translation keeps the cue's two lines.
    QCOMPARE(second.value("translated_subtitle").toString().count('\n'), 1);
}

void EdgeTtsTranslationTest::unsupportedLanguageIsRefused_data()
{
    QTest::addColumn<QString>("language");
    // German, Chinese, English and an empty code are all refused, and the message quotes the code
    // even when it is empty: unsupported language "".
    QTest::newRow("German") << "de";
    QTest::newRow("Chinese") << "zh-Hans";
    QTest::newRow("English") << "en";
    QTest::newRow("empty") << "";
}

void EdgeTtsTranslationTest::unsupportedLanguageIsRefused()
{
    QFETCH(QString, language);
    writeFile("in.srt", "1\n00:00:01,000 --> 00:00:02,000\nhello\n");
    // No translator is given here, so this tests the default.
    const Run result = run(translation(language, path("in.srt"), path("refused.json")));
    // Status 3, because no other attempt with the same language can succeed.
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.errors.contains(QString("unsupported language \"%1\"").arg(language)),
             qPrintable(result.errors));
    QVERIFY(!QFile::exists(path("refused.json")));
}

void EdgeTtsTranslationTest::translationFailures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("missing input") << "missing.srt"
                                   << "failed.json"
                                   << "does not exist" << 3;
    QTest::newRow("no blocks") << "empty.srt"
                               << "failed.json"
                               << "holds no subtitle blocks" << 3;
    // Refused, never wrapped: the message names the block and its line. (A
    // file with other blocks gets those translated.)
    QTest::newRow("no block that can be read")
        << "huge.srt"
        << "failed.json"
        << "block 1 (line 2): the time \"2562047788015:00:00,000\" is too large" << 3;
    QTest::newRow("output folder missing") << "one.srt"
                                           << "nowhere/failed.json"
                                           << "cannot write the output file" << 1;
}

void EdgeTtsTranslationTest::translationFailures()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    // All three inputs are written for every row, and each row reads only the one it names.
    writeFile("empty.srt", "\xEF\xBB\xBF\r\n");
    writeFile("one.srt", "1\n00:00:01,000 --> 00:00:02,000\nhello\n");
    writeFile("huge.srt", "1\n2562047788015:00:00,000 --> 00:00:03,000\nworld\n");
    const Run result = run(translation("es", path(input), path(output)));
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.errors.contains(message), qPrintable(result.errors));
    // No output is left, whichever step failed.
    QVERIFY(!QFile::exists(path(output)));
    // No "translating" on standard output shows the failure came before any translation started.
    QVERIFY2(!result.output.contains("translating"), qPrintable(result.output));
    // The engine, started while the subtitles were read, went with its folder.
    QCOMPARE(QFileInfo(path(output)).dir().entryList({"*.apertium-*"}, QDir::AllEntries),
             QStringList());
}

void EdgeTtsTranslationTest::missingTranslationEngine()
{
    writeFile("in.srt", "1\n00:00:01,000 --> 00:00:02,000\nhello\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PATH points at a folder that does not exist, so no "apertium" program can be found.
    environment.insert("PATH", path("no-programs-here"));
    const Run result =
        run(translation("es", path("in.srt"), path("unreached.json")), QString(), environment);
    // Another attempt, once the engine is installed, may succeed.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains("\"apertium\" is not installed"), qPrintable(result.errors));
    QVERIFY(!QFile::exists(path("unreached.json")));
}

void EdgeTtsTranslationTest::keepsMarkup()
{
    // Block 1 wraps a whole line in a font tag with a colour attribute. Block 2 has italics on one
    // line, and on the other an escaped ampersand and bold text.
    writeFile("markup.srt", "1\n00:00:01,000 --> 00:00:03,000\n"
                            "<font color=\"#ffff00\">Yellow warning</font>\n\n"
                            "2\n00:00:04,000 --> 00:00:06,000\n"
                            "<i>The house is big.</i>\nSalt &amp; <b>pepper</b>\n");
    const Run result = run(translation("es", path("markup.srt"), path("markup.json")));
    QCOMPARE(result.exitCode, 0);
    QFile file(path("markup.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();

    // The tag and its colour stay whole around the Spanish words; the tag's
    // own words ("font", "color") are not translated into text.
    const QString warning = root.value("1").toObject().value("translated_subtitle").toString();
    QVERIFY2(warning.startsWith("<font color=\"#ffff00\">") && warning.endsWith("</font>"),
             qPrintable(warning));
    QVERIFY2(warning.contains("amarillo", Qt::CaseInsensitive), qPrintable(warning));
    // Exactly two '<' means only the opening and closing font tags remain; no tag was added or
    // split.
    QCOMPARE(warning.count('<'), 2);

    const QStringList lines =
        root.value("2").toObject().value("translated_subtitle").toString().split('\n');
    // The cue's line break survives, giving two translated lines.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith("<i>") && lines.at(0).endsWith("</i>"),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(0).contains("casa"), qPrintable(lines.at(0)));
    // An entity of the cue is still that entity.
    QVERIFY2(lines.at(1).contains("&amp;") && lines.at(1).contains("<b>") &&
                 lines.at(1).contains("</b>"),
             qPrintable(lines.at(1)));
}

void EdgeTtsTranslationTest::routesFollowTheEnginesModeFiles()
{
    // The test copies this file, so it is skipped on systems that keep it elsewhere.
    const QString installed = "/usr/share/apertium/modes/eng-spa.mode";
    if (!QFile::exists(installed))
        QSKIP("the English to Spanish mode is not installed where Debian puts it");
    // A data folder holding English to Spanish only: French has no route
    // there, while Spanish still translates through the mode file.
    QVERIFY(QDir().mkpath(path("data/modes")));
    // Only the English to Spanish mode is copied, so this data folder holds no other pair.
    QVERIFY(QFile::copy(installed, path("data/modes/eng-spa.mode")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("APERTIUM_DATADIR", path("data"));
    writeFile("in.srt", "1\n00:00:01,000 --> 00:00:02,000\nThe house\n");

    // The empty braces keep the default helper executable while passing the changed environment.
    const Run french = run(translation("fr", path("in.srt"), path("fr.json")), {}, environment);
    // With no Spanish to French pair in the folder, French is refused as unsupported, status 3,
    // before any work starts.
    QCOMPARE(french.exitCode, 3);
    QVERIFY2(french.errors.contains("unsupported language \"fr\""), qPrintable(french.errors));
    const Run spanish = run(translation("es", path("in.srt"), path("es.json")), {}, environment);
    QCOMPARE(spanish.exitCode, 0);
    QVERIFY(QFile::exists(path("es.json")));
}

void EdgeTtsTranslationTest::brokenSecondPairFailsTheRoute()
{
    const QString installed = "/usr/share/apertium/modes/eng-spa.mode";
    if (!QFile::exists(installed))
        QSKIP("the English to Spanish mode is not installed where Debian puts it");
    // French goes through Spanish, whose pair to French cannot load: the
    // Spanish that the first pair gives is no French result.
    QVERIFY(QDir().mkpath(path("broken/modes")));
    QVERIFY(QFile::copy(installed, path("broken/modes/eng-spa.mode")));
    // The Spanish to French mode runs lt-proc on a file that does not exist, so the second step of
    // the route fails at run time.
    writeFile("broken/modes/spa-fra.mode",
              "lt-proc '" + path("broken/missing.automorf.bin").toUtf8() + "'\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("APERTIUM_DATADIR", path("broken"));
    writeFile("broken.srt", "1\n00:00:01,000 --> 00:00:02,000\nThe house\n");

    const Run french = run(translation("fr", path("broken.srt"), path("fr.json")), {}, environment);
    // Status 1, and standard output names the route "eng-spa, spa-fra": the failure is reported as
    // an engine failure, not as an unsupported language.
    QCOMPARE(french.exitCode, 1);
    QVERIFY2(french.output.contains("eng-spa, spa-fra"), qPrintable(french.output));
    QVERIFY2(french.errors.contains("translation engine"), qPrintable(french.errors));
    // The Spanish that the first pair produced is not written as a French result.
    QVERIFY(!QFile::exists(path("fr.json")));
}

void EdgeTtsTranslationTest::stoppedTranslationLeavesNoTemporaryFiles_data()
{
    QTest::addColumn<bool>("starterKilled");
    QTest::newRow("asked to stop") << false;
    // The program that started it killed outright (or crashed): it says
    // nothing, yet the helper stops as if asked.
    QTest::newRow("its starter killed") << true;
}

void EdgeTtsTranslationTest::stoppedTranslationLeavesNoTemporaryFiles()
{
    QFETCH(bool, starterKilled);
    // Enough cues to keep the engine busy for a while.
    QByteArray srt;
    // 4000 identical cues give the engine enough work to still be running when it is stopped.
    for (int i = 0; i < 4000; ++i)
        srt += QByteArray::number(i + 1) + "\n00:00:01,000 --> 00:00:02,000\n"
                                           "The quick brown fox jumps over the lazy dog.\n\n";
    writeFile("long.srt", srt);
    // Both folders are emptied and remade, because the two rows use the same names.
    QVERIFY(QDir(path("tmp")).removeRecursively() && QDir().mkpath(path("tmp")));
    QVERIFY(QDir(path("work")).removeRecursively() && QDir().mkpath(path("work")));
    const QString output = path("work/long.part.json");

    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR points at a folder of the test's own so that any engine file written to the system's
    // temporary folder would show up there.
    environment.insert("TMPDIR", path("tmp"));
    helper.setProcessEnvironment(environment);
    const QStringList arguments = translation("fr", path("long.srt"), output);
    qint64 helperPid = 0;
    if (starterKilled) {
        // A shell starts the helper and waits for it; the shell is killed.
        helper.start("/bin/sh",
                     QStringList{"-c", "\"$@\" & echo $!; wait", "sh", helperPath()} + arguments);
        QVERIFY(helper.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(helper.canReadLine(), TestSupport::kHangLimitMs);
        helperPid = helper.readLine().trimmed().toLongLong();
    } else {
        helper.start(helperPath(), arguments);
        QVERIFY(helper.waitForStarted());
        helperPid = helper.processId();
    }
    QVERIFY(helperPid > 0);

    // The engine's temporary files appear in a folder beside the output,
    // never in the system's temporary folder.
    const auto engineFiles = [&]() {
        QStringList found;
        const QStringList folders =
            QDir(path("work")).entryList({"long.part.json.apertium-*"}, QDir::Dirs);
        for (const QString &folder : folders)
            found += QDir(path("work/" + folder)).entryList({"apertium.*"}, QDir::AllEntries);
        return found;
    };
    QElapsedTimer timer;
    timer.start();
    // waitForFinished(20) acts as a 20 ms pause that also ends early if the started process
    // finishes. The loop stops once engine files appear, the helper dies, or 60 s pass.
    while (engineFiles().isEmpty() && TestSupport::processAlive(helperPid) &&
           timer.elapsed() < 60000)
        helper.waitForFinished(20);
    QVERIFY2(!engineFiles().isEmpty(), "the engine never started its work");
    QCOMPARE(QDir(path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The engine's process IDs are taken before the stop, while the helper is still their
    // ancestor.
    const QList<qint64> engine =
        JobProcess::descendantsOf(helperPid, JobProcess::readProcessTable());
    QVERIFY(!engine.isEmpty());

    if (starterKilled) {
        // Only the shell is killed; the helper gets no signal and must notice by itself that its
        // starter is gone.
        helper.kill();
        QVERIFY(helper.waitForFinished(TestSupport::kHangLimitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!TestSupport::processAlive(helperPid), TestSupport::kHangLimitMs);
    } else {
        // SIGTERM asks the helper to stop. QProcess reports a death by signal as CrashExit, so the
        // helper must end through that signal, and the checks below show that it cleaned up first.
        helper.terminate();
        QVERIFY(helper.waitForFinished(TestSupport::kHangLimitMs));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    }
    // Every engine process found earlier must end, not just the helper.
    for (const qint64 pid : engine)
        QTRY_VERIFY_WITH_TIMEOUT(!TestSupport::processAlive(pid), TestSupport::kHangLimitMs);
    // The output folder must be empty: no partial JSON and no engine folder.
    QCOMPARE(QDir(path("work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(EdgeTtsTranslationTest)
#include "tst_edgetts_translation.moc"
