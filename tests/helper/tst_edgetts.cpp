/*
 * Runs the built helper program as a separate process on speech from a synthesiser and on sound
 * made with ffmpeg, then checks its exit status, its output and error text and the SRT file it
 * writes. Every test builds its inputs in one temporary folder that lasts for the whole run. Each
 * test starts the helper through run() with arguments from recognition() and reads the result back
 * with SrtReader. Status 0 is success, 1 a failure that another attempt might cure, 2 a usage
 * error and 3 a final refusal, and every failure must leave no output file behind. If initTestCase
 * fails, QTest skips every other test, because they all need the folder and the executable.
 */
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "helper/SpeechRecognizer.h"
#include "helper/SrtReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

using namespace HelperTestSupport;

// Runs the built helper program as the application does: recognition of
// English speech made with a speech synthesiser, the inputs it must refuse
// and the failures a caller must be able to tell apart.
class EdgeTtsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recognizesSpokenSentence_data();
    void recognizesSpokenSentence();
    void pauseStartsNewBlock();
    void sameWordsOnOneAndTwoCores();
    void recognitionFailures_data();
    void recognitionFailures();
    void missingModelIsNamed();
    void readsRf64Speech();
    void readsWavOver2GiB();
    void usageErrors_data();
    void usageErrors();
    void killedHelperLeavesNoOutput();

private:
    // Tests share this one folder and reuse names such as "first.wav", so a later test overwrites
    // an earlier test's file rather than making a new one.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes);

    // Created when the test object is built and removed with it, so files left by one test stay
    // visible to the tests after it.
    QTemporaryDir m_dir;
};

void EdgeTtsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The path is printed in the failure so a wrong build location shows at once.
    QVERIFY2(QFileInfo(helperPath()).isExecutable(), qPrintable(helperPath()));
}

// A failed QVERIFY here returns only from this helper and marks the test failed; the caller goes
// on.
void EdgeTtsTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each row pairs an action with a synthesiser voice; mainWords are content words that must appear,
// lowercased, somewhere in the recognised text.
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

    // File names come from the action so the two rows never read each other's results.
    const QString wav = path(action + ".wav");
    const QString srt = path(action + ".srt");
    // The returned value is used as the sound's length in milliseconds; more than 1000 makes sure
    // the voice produced over a second of speech.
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
    // The SRT must use LF line endings only, with no CR anywhere.
    QVERIFY(!bytes.contains('\r'));
    const SubtitleBlockList blocks = SrtReader::parse(bytes);
    QVERIFY(!blocks.isEmpty());
    QString text;
    qint64 previousEnd = 0;
    // Blocks must be numbered 1, 2, 3… in file order, each number must appear before a newline,
    // and blocks must not overlap. For example, if block 1 ends at 1200 ms, block 2 may start at
    // 1200 ms but not at 1199. No block may end after the sound does.
    for (int i = 0; i < blocks.size(); ++i) {
        const SubtitleBlock &block = blocks.at(i);
        QCOMPARE(block.number, i + 1);
        QVERIFY(bytes.contains(QByteArray::number(i + 1) + '\n'));
        QVERIFY(block.startMs >= previousEnd);
        QVERIFY(block.startMs < block.endMs);
        QVERIFY2(block.endMs <= lengthMs, qPrintable(QString::number(block.endMs)));
        previousEnd = block.endMs;
        // A space joins the blocks so a word split across two blocks cannot join with its
        // neighbour into a false match.
        text += block.text.toLower() + ' ';
    }
    for (const QString &word : qAsConst(mainWords))
        QVERIFY2(text.contains(word), qPrintable(text));
}

// Joins the first sentence, 1.5 s of silence and the second sentence into one 16 kHz mono 16-bit
// file, then expects exactly two blocks, one for each sentence.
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
    // The first block may run at most 100 ms past the end of the first sentence's sound.
    QVERIFY(blocks.at(0).endMs <= firstMs + 100);
    // The second sentence begins after the 1.5 s of silence.
    QVERIFY(blocks.at(1).startMs >= firstMs + 1300);
    // The silence ends at firstMs + 1500, so this window allows the second block to start up to
    // 200 ms early or 300 ms late. With firstMs = 2000, it must start between 3300 and 3800 ms.
    QVERIFY(blocks.at(1).startMs <= firstMs + 1800);
}

void EdgeTtsTest::sameWordsOnOneAndTwoCores()
{
    // These results are passed to taskset as its -c core list; an empty list for two cores means
    // the machine cannot give the helper two cores.
    const QString one = cores(1);
    const QString two = cores(2);
    if (two.isEmpty())
        QSKIP("this test may run on one core only");
    // Speech in loud noise, a sentence in another voice, then clean speech:
    // about 19 s, enough for two decoding threads. A decoder that carried its
    // noise estimate from one stretch to the next would hear the last
    // stretch differently after the noisy one than on a thread of its own.
    const QStringList text = sentences();
    QVERIFY(speak(text.mid(0, 4).join(' '), "slt", path("first.wav")) > 0);
    QVERIFY(speak("The hogs were fed chopped corn and garbage.", "kal16", path("hogs.wav")) > 0);
    QVERIFY(speak(text.mid(4, 3).join(' '), "slt", path("last.wav")) > 0);
    // The first stretch is mixed with white noise at amplitude 0.15. duration=first cuts the noise
    // at the speech's end, and normalize=0 keeps the speech at full level. asplit copies the one
    // second of silence so it can fill both gaps between the three stretches.
    QVERIFY(TestSupport::makeMedia(
        path("talk.wav"),
        {"-i",
         path("first.wav"),
         "-f",
         "lavfi",
         "-i",
         "anoisesrc=color=white:amplitude=0.15:sample_rate=16000",
         "-f",
         "lavfi",
         "-t",
         "1",
         "-i",
         "anullsrc=r=16000:cl=mono",
         "-i",
         path("hogs.wav"),
         "-i",
         path("last.wav"),
         "-filter_complex",
         "[0:a][1:a]amix=inputs=2:duration=first:normalize=0[noisy];[2:a]asplit[gap1][gap2];"
         "[noisy][gap1][3:a][gap2][4:a]concat=n=5:v=0:a=1",
         "-ac",
         "1",
         "-ar",
         "16000",
         "-c:a",
         "pcm_s16le"}));

    QString outputs[2];
    for (int i = 0; i < 2; ++i) {
        const QString srt = path(QString("talk%1.srt").arg(i + 1));
        // taskset pins the helper to one or two cores, and the helper must report that it used the
        // same number of decoding threads.
        const Run result = run(QStringList{"-c", i == 0 ? one : two, helperPath()} +
                                   recognition("bcutasr", path("talk.wav"), srt),
                               "taskset");
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.output.contains(QString("decoding threads: %1;").arg(i + 1)),
                 qPrintable(result.output));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::ReadOnly));
        outputs[i] = QString::fromUtf8(file.readAll());
    }
    QVERIFY2(outputs[0].contains("garbage", Qt::CaseInsensitive), qPrintable(outputs[0]));
    // The whole SRT text must match, timings included, not just the words.
    QCOMPARE(outputs[1], outputs[0]);
}

void EdgeTtsTest::recognitionFailures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");

    // Status 3: no other attempt can change the outcome; 1: one might.
    QTest::newRow("missing input") << "missing.wav"
                                   << "out.srt"
                                   << "cannot read the input file" << 3;
    QTest::newRow("not a WAV file") << "text.wav"
                                    << "out.srt"
                                    << "not a WAV file" << 3;
    QTest::newRow("44.1 kHz") << "cd.wav"
                              << "out.srt"
                              << "16000 Hz" << 3;
    QTest::newRow("silence") << "silence.wav"
                             << "out.srt"
                             << "no speech was recognised" << 3;
    QTest::newRow("sine tone") << "tone.wav"
                               << "out.srt"
                               << "no speech was recognised" << 3;
    QTest::newRow("music without voice") << "music.wav"
                                         << "out.srt"
                                         << "no speech was recognised" << 3;
    // Write failures give status 1 because another attempt, with the folder fixed, may succeed.
    QTest::newRow("output folder missing") << "speech.wav"
                                           << "nowhere/out.srt"
                                           << "cannot write the output file" << 1;
    QTest::newRow("output is a folder") << "speech.wav"
                                        << "folder.srt"
                                        << "cannot write the output file" << 1;
}

void EdgeTtsTest::recognitionFailures()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QFETCH(int, exitCode);

    // Each row creates only its own input; both rows that fail on the output use real speech, so
    // only the output can be the cause.
    if (output == "folder.srt")
        QVERIFY(QDir(m_dir.path()).mkpath(output));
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
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.errors.contains(message), qPrintable(result.errors));
    // isFile rather than exists, because in the "output is a folder" row a folder legitimately
    // stands at that path.
    QVERIFY(!QFileInfo(path(output)).isFile());
    // An output that cannot be written is found before any recognition.
    if (output != "out.srt")
        QVERIFY2(!result.output.contains("recognising"), qPrintable(result.output));
}

// The installed model hidden behind an empty folder, in a mount namespace of
// the helper's own, as if its package had been removed.
void EdgeTtsTest::missingModelIsNamed()
{
    // Only the first listed model path is hidden, and the error must name exactly that path.
    const QString model = SpeechRecognizer::modelPaths().first();
    const QString modelFolder = QFileInfo(model).path();
    QVERIFY(QDir().mkpath(path("empty")));
    // Probes that an unprivileged user and mount namespace can be made; without one the model
    // cannot be hidden.
    if (QProcess::execute("unshare", {"-rm", "true"}) != 0)
        QSKIP("needs unshare and user namespaces to hide the model");
    QVERIFY(speak("Hello world.", "slt", path("hello.wav")) > 0);
    // unshare -r -m runs sh as root in a private mount namespace. sh bind-mounts the empty folder
    // ($1) over the model folder ($2), drops those two with shift 2 and execs the helper with its
    // arguments. The mount never reaches the rest of the system.
    const QStringList hidden =
        QStringList{"-rm",       "sh",
                    "-c",        "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"",
                    "sh",        path("empty"),
                    modelFolder, helperPath()} +
        recognition("bcutasr", path("hello.wav"), path("unreached.srt"));
    // How many decoders fit was once worked out from the free memory in a way
    // that failed for some amounts of it: a few runs meet different amounts.
    for (int i = 0; i < 5; ++i) {
        // Each run must fail with status 1, since installing the model again would let a later
        // attempt succeed.
        const Run result = run(hidden, "unshare");
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errors.contains("the English speech model is missing (\"" + model + "\")"),
                 qPrintable(result.errors));
    }
    // The output path is never written, in any of the five runs.
    QVERIFY(!QFile::exists(path("unreached.srt")));
}

void EdgeTtsTest::readsRf64Speech()
{
    QVERIFY(speak("The quick brown fox jumps over the lazy dog.", "slt", path("plain.wav")) > 0);
    // ffmpeg's -rf64 always writes an RF64 header even for a file this small.
    QVERIFY(TestSupport::makeMedia(
        path("rf64.wav"), {"-i", path("plain.wav"), "-c:a", "pcm_s16le", "-rf64", "always"}));
    QFile file(path("rf64.wav"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Confirms the header really is RF64, so the test cannot pass on a plain RIFF file.
    QCOMPARE(file.read(4), QByteArray("RF64"));
    file.close();

    const Run result = run(recognition("bcutasr", path("rf64.wav"), path("rf64.srt")));
    QCOMPARE(result.exitCode, 0);
    QFile srt(path("rf64.srt"));
    QVERIFY(srt.open(QIODevice::ReadOnly));
    const QByteArray text = srt.readAll().toLower();
    QVERIFY2(text.contains("fox") && text.contains("lazy"), text.constData());
}

void EdgeTtsTest::readsWavOver2GiB()
{
    // A sparse file: 2 GiB and 1 MiB of silent data in 64 channels, so the
    // mixed-down sound stays small.
    const int channels = 64;
    // 2^31 + 2^20 = 2148532224 bytes: too large for a signed 32-bit size, but small enough for the
    // header's unsigned 32-bit fields.
    const qint64 dataBytes = (qint64(1) << 31) + (1 << 20);
    char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // The RIFF size counts everything after its own field: 36 header bytes plus the data,
    // 2148532260, still below 2^32.
    qToLittleEndian<quint32>(quint32(36 + dataBytes), header + 4);
    // PCM format chunk: 16 bytes long, format 1, 64 channels, 16000 Hz. The byte rate is 16000 × 2
    // × 64 = 2048000, the block align 128 and the sample size 16 bits.
    qToLittleEndian<quint32>(16, header + 16);
    qToLittleEndian<quint16>(1, header + 20);
    qToLittleEndian<quint16>(channels, header + 22);
    qToLittleEndian<quint32>(16000, header + 24);
    qToLittleEndian<quint32>(16000 * 2 * channels, header + 28);
    qToLittleEndian<quint16>(2 * channels, header + 32);
    qToLittleEndian<quint16>(16, header + 34);
    memcpy(header + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(dataBytes), header + 40);
    // On a memory file system the holes read as zeros without first filling
    // 2 GiB of the page cache.
    QTemporaryDir shm(QStringLiteral("/dev/shm/halcrest-test-XXXXXX"));
    // Falls back to the test folder when no folder can be made under /dev/shm.
    const QString huge = shm.isValid() ? shm.filePath("huge.wav") : path("huge.wav");
    QFile file(huge);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(header, sizeof header), qint64(sizeof header));
    // Resizing past the header leaves a hole that reads as zero samples without writing 2 GiB.
    QVERIFY(file.resize(sizeof header + dataBytes));
    file.close();

    const Run result = run(recognition("bcutasr", huge, path("huge.srt")));
    // The file is removed before any check, so a failing check cannot leave it taking memory.
    QFile::remove(huge);
    // Read to its end: the silence is found, not a broken file.
    const double seconds = double(dataBytes) / (2 * channels) / 16000;
    QVERIFY2(result.output.contains(QString("recognising %1 s").arg(seconds, 0, 'f', 1)),
             qPrintable(result.output + result.errors));
    QVERIFY2(result.errors.contains("no speech was recognised"), qPrintable(result.errors));
    QCOMPARE(result.exitCode, 3);
}

void EdgeTtsTest::usageErrors_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Both executables must refuse the same misuse in the same way.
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
    // helperPath(program) picks the executable by its name.
    const Run result = run(arguments, helperPath(program));
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.errors.contains(message), qPrintable(result.errors));
    // Every usage error prints the usage line and exits with status 2.
    QVERIFY(result.errors.contains("usage: edgetts"));
}

void EdgeTtsTest::killedHelperLeavesNoOutput()
{
    // Six copies of the sentence make more than ten seconds of sound, so the helper is still
    // working when it is killed.
    QString speech;
    for (int i = 0; i < 6; ++i)
        speech += "The quick brown fox jumps over the lazy dog. ";
    QVERIFY(speak(speech, "slt", path("long.wav")) > 10000);
    const QString output = path("killed.srt");

    QProcess process;
    process.start(helperPath(), recognition("bcutasr", path("long.wav"), output));
    QVERIFY(process.waitForStarted());
    // Kill it once it is at work on the sound.
    QByteArray progress;
    QElapsedTimer timer;
    timer.start();
    // Reads standard output until "recognising" appears, the helper ends, or 60 s pass. Each wait
    // is capped at one second so the time limit is checked often.
    while (!progress.contains("recognising") && process.state() == QProcess::Running &&
           timer.elapsed() < 60000) {
        process.waitForReadyRead(1000);
        progress += process.readAllStandardOutput();
    }
    QVERIFY2(progress.contains("recognising"), progress.constData());
    // The helper must still be running, so the kill lands while it is at work.
    QCOMPARE(process.state(), QProcess::Running);
    // SIGKILL gives the helper no chance to clean up, so the checks below can only pass if it
    // never had a partial file beside the output.
    process.kill();
    QVERIFY(process.waitForFinished());

    QVERIFY(!QFile::exists(output));
    // Any file whose name starts with "killed", not just the SRT itself, counts as a leftover.
    const QStringList leftovers = QDir(m_dir.path()).entryList({"killed*"}, QDir::Files);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(", ")));
}

QTEST_GUILESS_MAIN(EdgeTtsTest)
#include "tst_edgetts.moc"
