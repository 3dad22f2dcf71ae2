/*
 * Runs the fake helper as a separate process and checks how it answers its command line and its
 * FAKEHELPER_* environment settings: the files it writes, its exit codes and messages, call
 * counting, control files, waiting on go tokens, and a child that outlives it. Every test shares
 * one temporary folder, which init() empties and reseeds with a dummy input before each test.
 * run() starts the helper with extra settings, waits for it within the hang limit and returns its
 * exit code.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

// The fake helper is what the callers' tests rely on, so each of its
// behaviours is checked here once.
class FakeHelperTest : public QObject
{
    Q_OBJECT

private slots:
    // Made once for the whole program, and it fails early when the helper binary is absent, so
    // later failures cannot come from a missing program.
    void initTestCase();
    void init();
    void recognitionWritesFixedSrt();
    void translationWritesJsonInBlockOrder();
    void failuresAndEmptyRuns_data();
    void failuresAndEmptyRuns();
    void failFirstCountsCalls();
    void controlFileOverridesEnvironment();
    void waitsForItsFile();
    void childSurvivesUntilKilled();
    void eachGoTokenLetsOneCallOn();

private:
    int run(const QStringList &arguments, const QMap<QString, QString> &settings,
            QString *output = nullptr);
    QStringList recognitionArguments() const;
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes);

    // Shared by every test. Only its files are removed between tests, and the folder itself goes
    // when this object is destroyed.
    QScopedPointer<QTemporaryDir> m_dir;
};

void FakeHelperTest::initTestCase()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QFile::exists(TestSupport::fakeHelperPath()));
}

void FakeHelperTest::init()
{
    // Removes what the previous test left, such as out.srt, counter or go, so checks for absent
    // files start from nothing. QDir::Files lists plain files only, and a removal that fails fails
    // the test.
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
    for (const QString &name : files)
        QVERIFY(QFile::remove(path(name)));
    // 1024 zero bytes are enough, since recognition only needs an input that exists; the
    // missing-input row swaps it for a file that does not.
    writeFile("in.wav", QByteArray(1024, '\0'));
}

// WriteOnly replaces any earlier content, which the control-file test relies on when it rewrites
// "control". The file closes when it goes out of scope.
void FakeHelperTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList FakeHelperTest::recognitionArguments() const
{
    // Positions matter: the input path is at index 3, which failuresAndEmptyRuns_data replaces.
    return {"--action", "bcutasr", "--input", path("in.wav"), "--output", path("out.srt")};
}

// The helper gets the full system environment plus these settings, which replace variables of the
// same name. Both channels are merged, so output holds stdout and stderr together, and it is read
// only after exit. If the helper is still running after kHangLimitMs, run() returns -1, which
// matches no expected exit code, and output is left untouched.
int FakeHelperTest::run(const QStringList &arguments, const QMap<QString, QString> &settings,
                        QString *output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(TestSupport::fakeHelperPath(), arguments);
    if (!process.waitForFinished(TestSupport::kHangLimitMs))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

void FakeHelperTest::recognitionWritesFixedSrt()
{
    // FAKEHELPER_LOG names a file that gets one line of arguments per call. It is compared below
    // with the arguments joined by spaces.
    QCOMPARE(run(recognitionArguments(), {{"FAKEHELPER_LOG", path("calls.log")}}), 0);
    QFile srt(path("out.srt"));
    QVERIFY(srt.open(QIODevice::ReadOnly));
    // The subtitle text is fixed and does not depend on the input audio.
    QCOMPARE(srt.readAll(), QByteArray("1\n00:00:00,000 --> 00:00:01,500\n"
                                       "Hello from the fake helper.\n\n"
                                       "2\n00:00:01,500 --> 00:00:03,000\n"
                                       "This is the second block.\n\n"));
    QFile log(path("calls.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()), recognitionArguments().join(' ') + '\n');
}

void FakeHelperTest::translationWritesJsonInBlockOrder()
{
    // The input mixes forms: leading bytes before the first block, CRLF line ends, a dot before
    // the milliseconds in one time and a comma in the other, and no blank line after the last
    // block.
    writeFile("in.srt", "\xEF\xBB\xBF"
                        "1\r\n00:00:01.500 --> 00:00:04.250\r\nfirst\r\n\r\n"
                        "2\r\n00:00:05,000 --> 00:00:06,000\r\nsecond\r\n");
    const QStringList arguments{
        "--action", "srttranlate", "--translator", "goole",    "--language",
        "fr",       "--input",     path("in.srt"), "--output", path("out.json")};
    QCOMPARE(run(arguments, {}), 0);
    QFile json(path("out.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QByteArray bytes = json.readAll();
    // This is checked on the raw bytes because QJsonObject sorts its keys, so the block order in
    // the file would be lost after parsing.
    QVERIFY(bytes.indexOf("\"1\"") < bytes.indexOf("\"2\""));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // Times come out in milliseconds: 00:00:01.500 gives 1500 and 00:00:04.250 gives 4250.
    QCOMPARE(root.value("1").toObject().value("start_time").toInt(), 1500);
    QCOMPARE(root.value("1").toObject().value("end_time").toInt(), 4250);
    QCOMPARE(root.value("1").toObject().value("original_subtitle").toString(), QString("first"));
    // The translated text is the original prefixed by the language code in brackets.
    QCOMPARE(root.value("2").toObject().value("translated_subtitle").toString(),
             QString("[fr] second"));
}

using Settings = QMap<QString, QString>;

void FakeHelperTest::failuresAndEmptyRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The Settings alias is needed because QFETCH is a macro, and the comma in QMap<QString,
    // QString> would split its arguments.
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedText");

    const QStringList recognition = recognitionArguments();
    QTest::newRow("start-up error")
        << recognition << Settings{{"FAKEHELPER_STARTUP_ERROR", "Error loading Python DLL"}} << 1
        << "Error loading Python DLL";
    // FAKEHELPER_FAIL_STATUS sets the exit code that goes with the start-up error: here 3, in
    // place of the 1 of the row above.
    QTest::newRow("injected permanent failure")
        << recognition
        << Settings{{"FAKEHELPER_STARTUP_ERROR", "no speech was recognised"},
                    {"FAKEHELPER_FAIL_STATUS", "3"}}
        << 3 << "no speech was recognised";
    // No file is written, yet the run still exits with 0 and prints its closing line.
    QTest::newRow("no output") << recognition << Settings{{"FAKEHELPER_NO_OUTPUT", "1"}} << 0
                               << "fakehelper: done";
    // Without --input and --output the helper exits with 2 and names what is missing.
    QTest::newRow("usage error") << QStringList{"--action", "bcutasr"} << Settings{} << 2
                                 << "is missing";
    QStringList missingInput = recognition;
    missingInput[3] = path("missing.wav");
    // Index 3 is the value after --input; pointing it at an absent file gives exit 3.
    QTest::newRow("missing input is permanent")
        << missingInput << Settings{} << 3 << "does not exist";
}

void FakeHelperTest::failuresAndEmptyRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(Settings, settings);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedText);

    QString output;
    // Every row also requires that out.srt is absent, including the no-output row that exits with
    // 0.
    QCOMPARE(run(arguments, settings, &output), exitCode);
    QVERIFY2(output.contains(expectedText), qPrintable(output));
    QVERIFY(!QFile::exists(path("out.srt")));
}

void FakeHelperTest::failFirstCountsCalls()
{
    // The counter file persists across the three runs, because init() clears the folder only
    // between tests. With FAIL_FIRST of 2, runs one and two fail with the start-up error and run
    // three succeeds.
    const QMap<QString, QString> settings{
        {"FAKEHELPER_FAIL_FIRST", "2"},
        {"FAKEHELPER_COUNTER", path("counter")},
        {"FAKEHELPER_STARTUP_ERROR", "Failed to load Python DLL"}};
    for (int call = 1; call <= 2; ++call) {
        QString output;
        QCOMPARE(run(recognitionArguments(), settings, &output), 1);
        QVERIFY(output.contains("Failed to load Python DLL"));
        QVERIFY(!QFile::exists(path("out.srt")));
    }
    QCOMPARE(run(recognitionArguments(), settings), 0);
    QVERIFY(QFile::exists(path("out.srt")));
}

void FakeHelperTest::controlFileOverridesEnvironment()
{
    // The file says 1 and the environment says 0; no output file shows the file won. The second
    // run reverses both values.
    writeFile("control", "FAKEHELPER_NO_OUTPUT=1\n");
    QCOMPARE(run(recognitionArguments(),
                 {{"FAKEHELPER_CONTROL", path("control")}, {"FAKEHELPER_NO_OUTPUT", "0"}}),
             0);
    QVERIFY(!QFile::exists(path("out.srt")));
    // The control file is read again on each run, so rewriting it changes the next call.
    writeFile("control", "FAKEHELPER_NO_OUTPUT=0\n");
    QCOMPARE(run(recognitionArguments(),
                 {{"FAKEHELPER_CONTROL", path("control")}, {"FAKEHELPER_NO_OUTPUT", "1"}}),
             0);
    QVERIFY(QFile::exists(path("out.srt")));
}

void FakeHelperTest::waitsForItsFile()
{
    // Channels are not merged here, so only stdout is read for the waiting line.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FAKEHELPER_GO_TOKEN", path("go"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(TestSupport::fakeHelperPath(), recognitionArguments());
    QVERIFY(process.waitForStarted(TestSupport::kHangLimitMs));
    QByteArray output;
    // Output may arrive in parts, so it accumulates. The loop stops once the line is seen, or when
    // no data comes within the hang limit.
    while (!output.contains("fakehelper: waiting\n") &&
           process.waitForReadyRead(TestSupport::kHangLimitMs))
        output += process.readAllStandardOutput();
    QVERIFY2(output.contains("fakehelper: waiting\n"), output.constData());
    QVERIFY(!QFile::exists(path("out.srt")));
    // An empty go file is enough to release the waiting helper.
    writeFile("go", "");
    QVERIFY(process.waitForFinished(TestSupport::kHangLimitMs));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QFile::exists(path("out.srt")));
}

void FakeHelperTest::childSurvivesUntilKilled()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The helper spawns a child in a new process group that records its pid in child.pid. The long
    // FAKEHELPER_SLEEP_MS keeps the run from ending before the kill.
    environment.insert("FAKEHELPER_SPAWN_CHILD", "1");
    environment.insert("FAKEHELPER_CHILD_NEW_GROUP", "1");
    environment.insert("FAKEHELPER_CHILD_PIDFILE", path("child.pid"));
    environment.insert("FAKEHELPER_SLEEP_MS", "60000");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(TestSupport::fakeHelperPath(), recognitionArguments());
    QVERIFY(process.waitForStarted(TestSupport::kHangLimitMs));
    // The pid file appears some time after start, so it is polled.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("child.pid")), TestSupport::kHangLimitMs);
    QFile pidFile(path("child.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 child = pidFile.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);

    // The child sits in its own group and names the helper as its parent.
    QFile stat(QString("/proc/%1/stat").arg(child));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    // Taking the text after the last ')' skips the command name, which may hold spaces or
    // brackets. The remaining fields begin with the state, so index 1 is the parent pid and index
    // 2 the process group, which equals the child's own pid when it leads its own group.
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    QCOMPARE(fields.at(1).toLongLong(), process.processId());
    QCOMPARE(fields.at(2).toLongLong(), child);

    // Killing the helper alone must leave the child alive. The test then kills the child itself; a
    // return of 0 shows the pid could still be signalled, and no stray process outlives the test.
    process.kill();
    QVERIFY(process.waitForFinished(TestSupport::kHangLimitMs));
    QVERIFY(QFile::exists(QString("/proc/%1").arg(child)));
    QCOMPARE(::kill(static_cast<pid_t>(child), SIGKILL), 0);
    QVERIFY(!QFile::exists(path("out.srt")));
}

void FakeHelperTest::eachGoTokenLetsOneCallOn()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FAKEHELPER_GO_TOKEN", path("go"));
    environment.insert("FAKEHELPER_LOG", path("calls.log"));
    // Two concurrent calls share one go-token path and one log but write separate outputs.
    QProcess calls[2];
    for (int i = 0; i < 2; ++i) {
        calls[i].setProcessEnvironment(environment);
        calls[i].start(TestSupport::fakeHelperPath(),
                       {"--action", "bcutasr", "--input", path("in.wav"), "--output",
                        path(QString("out%1.srt").arg(i))});
    }
    // Counts logged calls, with 0 while the log does not yet exist.
    const auto logged = [this] {
        QFile log(path("calls.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
    };
    // Two log lines with neither call finished means both reached the token wait.
    QTRY_COMPARE_WITH_TIMEOUT(logged(), 2, TestSupport::kHangLimitMs);
    const auto ended = [&calls] {
        return int(calls[0].state() == QProcess::NotRunning) +
               int(calls[1].state() == QProcess::NotRunning);
    };
    QCOMPARE(ended(), 0);

    writeFile("go", "");
    // One token releases exactly one call. That call deletes the go file, and exactly one output
    // appears.
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 1, TestSupport::kHangLimitMs);
    QVERIFY(!QFile::exists(path("go")));
    QCOMPARE(int(QFile::exists(path("out0.srt"))) + int(QFile::exists(path("out1.srt"))), 1);

    writeFile("go", "");
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 2, TestSupport::kHangLimitMs);
    QVERIFY(QFile::exists(path("out0.srt")) && QFile::exists(path("out1.srt")));
    // No file starting with "go" is left once the second token is taken.
    QCOMPARE(QDir(m_dir->path()).entryList({"go*"}, QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(FakeHelperTest)
#include "tst_fakehelper.moc"
