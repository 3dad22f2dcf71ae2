/*
 * Tests how a VoiceData job runs its external steps and judges them: the result check, restarts,
 * the fallback to the other helper build, stops that end a whole process tree, refused overlapping
 * steps, the OCR thread step, and real media-tool runs. Small VoiceData subclasses drive each
 * case. They either replace startConvert to build a one-step job or replace ffmpegProcess_Finished
 * to record how each step ended. A fake media script and links to a fake helper are set up once in
 * the application folder. Environment variables then tell those fakes how to behave per test, and
 * init clears them before each test.
 */
#include "FakePrograms.h"
#include "TestSupport.h"

#include "common/ProgramPaths.h"
#include "tools/OCRExtractThread.h"
#include "tools/VoiceData.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A job of one media-tool step judged by the generic end-of-process check,
// the way the merge job runs.
class MediaJobItem : public VoiceData
{
public:
    // Sets up a job of one step and restarts it on each call. The base call runs first, then the
    // fields are reset, so a restart clears an earlier stop. The step writes to the partial path
    // and names the result as the file it is judged by.
    void startConvert() override
    {
        VoiceData::startConvert();
        // The tests read this count to see how often the item was started in total, restarts
        // included.
        ++starts;
        outputPath = result;
        stage = StageVideoEncoding;
        aborted = false;
        startStep(GetFFmpegExePath(), {"-i", filePath, partialPathFor(result)}, g_AppDirPath,
                  result);
    }

    // Counts calls to startConvert; a job that keeps failing is expected to reach 6 here.
    int starts = 0;
    QString result;
};

// A job of one recognition step.
class RecognitionItem : public VoiceData
{
public:
    // Records which helper path is used on each start, so the test can see a switch between builds
    // from one start to the next.
    void startConvert() override
    {
        VoiceData::startConvert();
        outputPath = result;
        programs << GetEdgeTTSExePath();
        runSpeechRecognition(filePath, result);
    }

    QStringList programs;
    QString result;
};

// Splits the file into lines and drops empty ones, so a trailing newline in the log adds no extra
// entry.
QStringList readLines(const QString &path)
{
    return QString::fromUtf8(FakePrograms::readAll(path)).split('\n', Qt::SkipEmptyParts);
}

// A file that is not yet written, or only partly written, does not parse as a number, and
// toLongLong then gives 0. Waits written as readPid(...) > 0 therefore keep polling until a real
// pid is there.
qint64 readPid(const QString &path)
{
    return FakePrograms::readAll(path).trimmed().toLongLong();
}

} // namespace

class TestVoiceDataJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resultJudging_data();
    void resultJudging();
    void missingProgramFailsTheItem_data();
    void missingProgramFailsTheItem();
    void helperStartFailureSwitchesBuild();
    void stopKillsTheTreeAndLeavesNoPartial_data();
    void stopKillsTheTreeAndLeavesNoPartial();
    void stopWithoutProcessOnlyFlags();
    void stoppingTenItemsDoesNotWaitForThem();
    void stepStartedWhileOneRunsIsRefused();
    void stopBeforeAFailedStartIsReported();
    void ocrStepStartsOnceAndContinuesAsExitZero();
    void realMediaToolSteps();

private:
    // Changes only the global application folder that the path lookups are based on; init points
    // it back at m_app before every test.
    void useApplicationFolder(const QString &path);

    QTemporaryDir m_app;
    QTemporaryDir m_work;
    // Keeps PATH as it was at startup; cleanup puts it back after tests that narrow PATH to an
    // empty folder.
    QByteArray m_savedPath;
};

void TestVoiceDataJobs::initTestCase()
{
    QVERIFY(m_app.isValid());
    QVERIFY(m_work.isValid());
    QVERIFY(QFileInfo(TestSupport::fakeHelperPath()).isExecutable());
    // The fake media tool is placed in the application folder under the tool's name, so the path
    // lookup used by startStep finds it there.
    QVERIFY(FakePrograms::writeScript(m_app.filePath("ffmpeg"), FakePrograms::mediaToolScript()));
    QVERIFY(QDir().mkpath(m_app.filePath("data")));
    // Both helper builds point at the same fake helper, so a test can tell which build was used
    // only from the path the item records.
    QVERIFY(QFile::link(TestSupport::fakeHelperPath(), m_app.filePath("data/edgetts")));
    QVERIFY(QFile::link(TestSupport::fakeHelperPath(), m_app.filePath("data/edgetts_x86")));
    m_savedPath = qgetenv("PATH");
}

void TestVoiceDataJobs::init()
{
    useApplicationFolder(m_app.path());
    g_UseX86EdgeTTS = false;
    // Each test starts from the default helper build and a fresh log. Every knob of the fakes is
    // removed so no setting carries over from an earlier test or data row.
    qputenv("FAKE_LOG", m_work.filePath("media.log").toUtf8());
    for (const char *name :
         {"FAKE_SIZE", "FAKE_END", "FAKEHELPER_LOG", "FAKEHELPER_COUNTER", "FAKEHELPER_FAIL_FIRST",
          "FAKEHELPER_STARTUP_ERROR", "FAKEHELPER_OUTPUT_FROM", "FAKEHELPER_SPAWN_CHILD",
          "FAKEHELPER_CHILD_PIDFILE", "FAKEHELPER_CHILD_NEW_GROUP", "FAKEHELPER_PIDFILE",
          "FAKEHELPER_GO_TOKEN"})
        qunsetenv(name);
}

void TestVoiceDataJobs::cleanup()
{
    qputenv("PATH", m_savedPath);
}

void TestVoiceDataJobs::useApplicationFolder(const QString &path)
{
    g_AppDirPath = path;
}

// Each row gives how the fake tool ends (exit code or crash), how many bytes it writes (-1 for
// none), whether an old partial file is already there, and the expected final state and start
// count.
void TestVoiceDataJobs::resultJudging_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("stalePartial");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("starts");

    QTest::newRow("clean end, large result") << "0" << 4096 << false << 2 << 1;
    // 1024 bytes is the smallest result still judged done; the next row, one byte less, fails.
    QTest::newRow("clean end, exactly the minimum") << "0" << 1024 << false << 2 << 1;
    QTest::newRow("clean end, too small") << "0" << 1023 << false << 3 << 6;
    QTest::newRow("clean end, nothing written") << "0" << -1 << false << 3 << 6;
    QTest::newRow("exit code 3 despite a large result") << "3" << 4096 << false << 3 << 6;
    QTest::newRow("crash despite a large result") << "crash" << 4096 << false << 3 << 6;
    // A partial file of 8192 bytes from an earlier run must not count as output when the tool
    // exits with 3 and writes nothing.
    QTest::newRow("a partial file of an earlier run is no result") << "3" << -1 << true << 3 << 6;
}

void TestVoiceDataJobs::resultJudging()
{
    QFETCH(QString, end);
    QFETCH(int, size);
    QFETCH(bool, stalePartial);
    QFETCH(int, state);
    QFETCH(int, starts);

    // The fake tool reads FAKE_END and FAKE_SIZE; when size is negative, no size is set and the
    // tool writes nothing.
    qputenv("FAKE_END", end.toUtf8());
    if (size >= 0)
        qputenv("FAKE_SIZE", QByteArray::number(size));
    MediaJobItem item;
    item.filePath = m_work.filePath("in.mp4");
    item.result = m_work.filePath(QStringLiteral("judged %1.mp4").arg(QTest::currentDataTag()));
    // The partial path is worked out from the result name the same way the job does it, so the
    // test can plant a stale file there and later check that it is gone.
    const QString partial = VoiceData::partialPathFor(item.result);
    if (stalePartial) {
        QFile file(partial);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    // Each test waits for the first finished signal and then for the item to settle. This catches
    // a second end report or a late restart that a bare count taken right away would miss.
    QSignalSpy finished(&item, &VoiceData::convertfinished);
    item.startConvert();
    QVERIFY(FakePrograms::waitUntil([&] { return finished.count() > 0; }));
    QVERIFY(FakePrograms::waitUntilSettled(&item));

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<VoiceData *>(), &item);
    QCOMPARE(item.state, state);
    QCOMPARE(item.starts, starts);
    // Whether the item ends done or failed after six starts, its retry counter is back at zero at
    // the end.
    QCOMPARE(item.retryCount, 0);
    QCOMPARE(QFileInfo::exists(item.result), state == VoiceData::StateDone);
    if (state == VoiceData::StateDone)
        QCOMPARE(QFileInfo(item.result).size(), qint64(size));
    // The partial file is removed in every outcome, including success, where only the final name
    // may remain.
    QVERIFY(!QFileInfo::exists(partial));
}

void TestVoiceDataJobs::missingProgramFailsTheItem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no program anywhere") << "missing";
    QTest::newRow("not executable") << "not executable";
    QTest::newRow("cannot be executed") << "bad interpreter";
}

// PATH and the application folder both point at a fresh folder, so the only media tool that can be
// found is the one this row puts there, if any.
void TestVoiceDataJobs::missingProgramFailsTheItem()
{
    QFETCH(QString, kind);

    QTemporaryDir app;
    QVERIFY(app.isValid());
    useApplicationFolder(app.path());
    qputenv("PATH", app.path().toUtf8());
    const QString program = app.filePath("ffmpeg");
    // A script without the execute bit: it is there, but it cannot be run.
    if (kind == "not executable") {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
    } else if (kind == "bad interpreter") {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/no/such/interpreter\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    }

    MediaJobItem item;
    item.filePath = m_work.filePath("in.mp4");
    item.result = m_work.filePath("never.mp4");
    QSignalSpy finished(&item, &VoiceData::convertfinished);
    item.startConvert();
    QVERIFY(FakePrograms::waitUntil([&] { return finished.count() > 0; }));
    QCOMPARE(item.state, int(VoiceData::StateFailed));
    // A program that cannot be started is treated like a failed result: the job is started six
    // times in all and then ends failed.
    QCOMPARE(item.starts, 6);
    QVERIFY(!item.lastStepClean());
    QVERIFY(!QFileInfo::exists(item.result));
}

void TestVoiceDataJobs::helperStartFailureSwitchesBuild()
{
    const QString output = m_work.filePath("recognised.srt");
    const QString big = m_work.filePath("big.srt");
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'a'));
    }
    const QString wav = m_work.filePath("speech.wav");
    {
        QFile file(wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    const QString log = m_work.filePath("helper.log");
    qputenv("FAKEHELPER_LOG", log.toUtf8());
    qputenv("FAKEHELPER_COUNTER", m_work.filePath("helper.counter").toUtf8());
    // The fake helper fails only its first run, printing the given startup error. It then copies
    // the big file into its output, so the second run yields a result of 2048 bytes.
    qputenv("FAKEHELPER_FAIL_FIRST", "1");
    qputenv("FAKEHELPER_STARTUP_ERROR", "[77] Error loading Python DLL 'libpython3.11.so'");
    qputenv("FAKEHELPER_OUTPUT_FROM", big.toUtf8());

    RecognitionItem item;
    item.filePath = wav;
    item.result = output;
    QSignalSpy finished(&item, &VoiceData::convertfinished);
    item.startConvert();
    QVERIFY(FakePrograms::waitUntil([&] { return finished.count() > 0; }));

    // After the startup error the item has switched the global build flag, and the second start
    // used data/edgetts_x86, as the recorded programs show.
    QVERIFY(g_UseX86EdgeTTS);
    QCOMPARE(item.state, int(VoiceData::StateDone));
    QCOMPARE(item.programs,
             QStringList({m_app.filePath("data/edgetts"), m_app.filePath("data/edgetts_x86")}));
    const QString partial = VoiceData::partialPathFor(output);
    // The helper is called twice with different actions, and both write to the partial path rather
    // than to the result name.
    QCOMPARE(readLines(log),
             QStringList({"--action bcutasr --input " + wav + " --output " + partial,
                          "--action jianyingasr --input " + wav + " --output " + partial}));
    // The result holds exactly the 2048 bytes the helper copied, so it was moved from the partial
    // path unchanged.
    QCOMPARE(FakePrograms::readAll(output), QByteArray(2048, 'a'));
}

void TestVoiceDataJobs::stopKillsTheTreeAndLeavesNoPartial_data()
{
    QTest::addColumn<bool>("helper");
    QTest::newRow("helper whose child leaves its group") << true;
    QTest::newRow("media tool with a child and a new session") << false;
}

// In both rows the program leaves a descendant outside its own process group, or in its own
// session. The stop must still end every one of them and remove the half-written partial file.
void TestVoiceDataJobs::stopKillsTheTreeAndLeavesNoPartial()
{
    QFETCH(bool, helper);

    QTemporaryDir run;
    QVERIFY(run.isValid());
    const QString pidFile = run.filePath("pid");
    const QString childPidFile = run.filePath("child");
    const QString sessionPidFile = run.filePath("session");
    const QString result = run.filePath("result.srt");
    const QString partial = VoiceData::partialPathFor(result);
    QString input = run.filePath("input.wav");
    {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }

    // A plain VoiceData is marked running by hand; the step is started directly, without
    // startConvert.
    VoiceData item;
    item.filePath = input;
    item.outputPath = result;
    item.state = VoiceData::StateRunning;
    QSignalSpy finished(&item, &VoiceData::convertfinished);
    if (helper) {
        qputenv("FAKEHELPER_PIDFILE", pidFile.toUtf8());
        qputenv("FAKEHELPER_SPAWN_CHILD", "1");
        // The helper's child moves to a new process group, so a signal sent only to the helper's
        // group would not reach it.
        qputenv("FAKEHELPER_CHILD_NEW_GROUP", "1");
        qputenv("FAKEHELPER_CHILD_PIDFILE", childPidFile.toUtf8());
        // A go token that never comes: the helper runs until it is killed.
        qputenv("FAKEHELPER_GO_TOKEN", run.filePath("never").toUtf8());
        item.runSpeechRecognition(input, result);
        // The helper writes its result at the end; stand in for a half one.
        QVERIFY(FakePrograms::waitUntil([&] { return readPid(childPidFile) > 0; }));
        QFile half(partial);
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("1\n00:00:00,000 -->");
    } else {
        // The script records its pid and writes "half" to its last argument (the partial path). It
        // then starts one child in its own group and one in a new session via setsid, records both
        // pids, and waits forever.
        const QString script = run.filePath("slow-ffmpeg");
        QVERIFY(FakePrograms::writeScript(script, QStringLiteral("echo $$ > '%1'\n"
                                                                 "for last in \"$@\"; do :; done\n"
                                                                 "printf 'half' > \"$last\"\n"
                                                                 "sleep infinity &\n"
                                                                 "echo $! > '%2'\n"
                                                                 "setsid sleep infinity &\n"
                                                                 "echo $! > '%3'\n"
                                                                 "wait\n")
                                                      .arg(pidFile, childPidFile, sessionPidFile)));
        // The script is given the partial path as its last argument, which it writes, and result
        // as the name the step is judged by.
        item.startStep(script, {"-i", input, partial}, run.path(), result);
        QVERIFY(FakePrograms::waitUntil([&] { return readPid(sessionPidFile) > 0; }));
    }
    QVERIFY(FakePrograms::waitUntil([&] { return readPid(pidFile) > 0; }));
    QVERIFY(QFileInfo::exists(partial));

    // All pids of the tree are checked alive before the stop, so the later checks that they died
    // really test the stop.
    QList<qint64> tree{readPid(pidFile), readPid(childPidFile)};
    if (!helper)
        tree << readPid(sessionPidFile);
    for (qint64 pid : qAsConst(tree))
        QVERIFY2(FakePrograms::processAlive(pid), qPrintable(QString::number(pid)));

    // The stop sets the stopped state and the aborted flag right away, while the end itself is
    // reported later as a single finished signal.
    item.stopConvert();
    QCOMPARE(item.state, int(VoiceData::StateStopped));
    QVERIFY(item.aborted);
    QVERIFY(FakePrograms::waitUntil([&] { return finished.count() > 0; }));
    QCOMPARE(item.retryCount, 0);
    // Each pid is waited for on its own; the pid is put in the failure message so a survivor can
    // be named.
    for (qint64 pid : qAsConst(tree)) {
        QVERIFY2(FakePrograms::waitUntil([&] { return !FakePrograms::processAlive(pid); }),
                 qPrintable(QString::number(pid)));
    }
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(result));
    // Settling and then counting again confirms no second finished signal and no restart after the
    // stop.
    QVERIFY(FakePrograms::waitUntilSettled(&item));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(item.state, int(VoiceData::StateStopped));
}

// Ten items each run a helper that never ends and has a child. All are stopped in one pass, and
// none may block or report its end during its stop.
void TestVoiceDataJobs::stoppingTenItemsDoesNotWaitForThem()
{
    QTemporaryDir run;
    QVERIFY(run.isValid());
    qputenv("FAKEHELPER_GO_TOKEN", run.filePath("never").toUtf8());
    qputenv("FAKEHELPER_SPAWN_CHILD", "1");
    // unique_ptr keeps each item and its spy at a fixed address while the vectors grow, which the
    // spies and lambdas depend on.
    std::vector<std::unique_ptr<VoiceData>> items;
    std::vector<std::unique_ptr<QSignalSpy>> ends;
    for (int i = 0; i < 10; ++i) {
        items.push_back(std::make_unique<VoiceData>());
        VoiceData *item = items.back().get();
        item->state = VoiceData::StateRunning;
        ends.push_back(std::make_unique<QSignalSpy>(item, &VoiceData::convertfinished));
        const QString result = run.filePath(QString("result%1.srt").arg(i));
        item->runSpeechRecognition(run.filePath("in.wav"), result);
        // Only an empty partial file is created for each result; the check at the end is that each
        // one is removed.
        QFile half(VoiceData::partialPathFor(result));
        QVERIFY(half.open(QIODevice::WriteOnly));
    }
    QVERIFY(FakePrograms::waitUntil([&] {
        return std::all_of(items.begin(), items.end(), [](const auto &item) {
            return item->process.state() == QProcess::Running;
        });
    }));

    // No stop holds the window: none waits for its program, so no end is
    // reported inside a stop (a stop that waited would report it there).
    for (auto &item : items)
        item->stopConvert();
    for (auto &spy : ends)
        QCOMPARE(spy->count(), 0);

    for (int i = 0; i < 10; ++i) {
        // Each item then reports its end exactly once, with its process no longer running and the
        // item no longer busy.
        QVERIFY(FakePrograms::waitUntil([&] { return ends[i]->count() == 1; }));
        QCOMPARE(items[i]->state, int(VoiceData::StateStopped));
        QCOMPARE(items[i]->process.state(), QProcess::NotRunning);
        QVERIFY(!items[i]->isBusy());
        QVERIFY(!QFileInfo::exists(
            VoiceData::partialPathFor(run.filePath(QString("result%1.srt").arg(i)))));
    }
}

namespace {

// Records each step's exit code instead of running the job's usual end handling, so a test can see
// every step end, including refused ones.
class StepEndRecorder : public VoiceData
{
public:
    void ffmpegProcess_Finished(int exitCode) override { exitCodes << exitCode; }
    QList<int> exitCodes;
};

} // namespace

void TestVoiceDataJobs::stepStartedWhileOneRunsIsRefused()
{
    QTemporaryDir run;
    QVERIFY(run.isValid());
    // The tool writes its result once the test lets it go on.
    const QString script = run.filePath("held-tool");
    const QString go = run.filePath("go");
    QVERIFY(FakePrograms::writeScript(script,
                                      QStringLiteral("for last in \"$@\"; do :; done\n"
                                                     "while [ ! -e '%1' ]; do sleep 0.01; done\n"
                                                     "head -c 2000 /dev/zero > \"$last\"\n")
                                          .arg(go)));
    const QString first = run.filePath("first.wav");
    const QString second = run.filePath("second.wav");
    StepEndRecorder item;
    // The first step blocks until the go file exists, then writes 2000 zero bytes to its last
    // argument, the partial path of first.
    item.startStep(script, {VoiceData::partialPathFor(first)}, run.path(), first);
    QVERIFY(item.process.waitForStarted(FakePrograms::kHangLimitMs));
    // An empty partial file of first is made by hand, so the refusal can be seen to leave the
    // running step's partial in place.
    QFile partial(VoiceData::partialPathFor(first));
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.close();

    // The refusal logs a warning; declaring it here keeps it from being reported as an unexpected
    // message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused because the previous one"));
    item.startStep(script, {VoiceData::partialPathFor(second)}, run.path(), second);
    QVERIFY(item.isBusy());
    // The refusal is reported as a failed step, after the caller has returned.
    QCOMPARE(item.exitCodes, QList<int>());
    QVERIFY(FakePrograms::waitUntil([&] { return !item.exitCodes.isEmpty(); }));
    QCOMPARE(item.exitCodes, QList<int>({-1}));
    QVERIFY(!item.lastStepClean());
    QVERIFY(QFileInfo::exists(VoiceData::partialPathFor(first)));
    // The refused start left the first process running and untouched.
    QCOMPARE(item.process.state(), QProcess::Running);

    // The running step still ends as its own, under its own result name.
    QFile goOn(go);
    QVERIFY(goOn.open(QIODevice::WriteOnly));
    goOn.close();
    QVERIFY(FakePrograms::waitUntil([&] { return item.exitCodes.size() == 2; }));
    // The first step's own end arrives after the refusal's -1 as exit code 0, and lastStepClean
    // now reflects that clean end.
    QCOMPARE(item.exitCodes, QList<int>({-1, 0}));
    QVERIFY(item.lastStepClean());
    // The 2000 bytes written to the partial path were moved to the name of first, and nothing was
    // made under the name of second.
    QCOMPARE(QFileInfo(first).size(), 2000);
    QVERIFY(!QFileInfo::exists(second));
    QVERIFY(!QFileInfo::exists(VoiceData::partialPathFor(second)));
}

void TestVoiceDataJobs::stopWithoutProcessOnlyFlags()
{
    VoiceData item;
    item.state = VoiceData::StateRunning;
    QSignalSpy finished(&item, &VoiceData::convertfinished);
    // With no process running, a stop only sets aborted. The state stays running and no finished
    // signal is sent.
    item.stopConvert();
    QVERIFY(item.aborted);
    QCOMPARE(item.state, int(VoiceData::StateRunning));
    QCOMPARE(finished.count(), 0);

    // The next step's start clears the stop again.
    qputenv("FAKE_SIZE", "10");
    // The step is started only to show that starting it clears aborted.
    item.finishIgnored = true;
    item.filePath = m_work.filePath("in.mp4");
    item.extractAudio(m_work.filePath("between.wav"));
    QVERIFY(!item.aborted);
    // Waiting here keeps the extract step from still running when the item goes out of scope.
    QVERIFY(item.process.waitForFinished(FakePrograms::kHangLimitMs));
}

// No media tool can be found, so the start fails, and the stop comes right after it, before that
// failure is handled.
void TestVoiceDataJobs::stopBeforeAFailedStartIsReported()
{
    QTemporaryDir app;
    QVERIFY(app.isValid());
    useApplicationFolder(app.path());
    qputenv("PATH", app.path().toUtf8());

    MediaJobItem item;
    item.filePath = m_work.filePath("in.mp4");
    item.result = m_work.filePath("stopped.mp4");
    QSignalSpy finished(&item, &VoiceData::convertfinished);
    item.startConvert();
    // The stop comes in the same call chain as the start, before the event loop has handled the
    // failed start.
    item.stopConvert();
    QCOMPARE(item.state, int(VoiceData::StateStopped));
    QVERIFY(FakePrograms::waitUntil([&] { return finished.count() > 0; }));
    QVERIFY(FakePrograms::waitUntilSettled(&item));
    QCOMPARE(finished.count(), 1);
    // A single start means the failed start did not lead to a restart once the item was stopped.
    QCOMPARE(item.starts, 1);
    QCOMPARE(item.state, int(VoiceData::StateStopped));
}

namespace {

// Records the exit code and the stage at the moment a step ends, so the OCR thread's end can be
// checked as a step end.
class OcrStepItem : public VoiceData
{
public:
    void ffmpegProcess_Finished(int exitCode) override
    {
        exitCodes << exitCode;
        stageAtEnd = stage;
    }
    QList<int> exitCodes;
    int stageAtEnd = -1;
};

} // namespace

void TestVoiceDataJobs::ocrStepStartsOnceAndContinuesAsExitZero()
{
    QTemporaryDir frames;
    QVERIFY(frames.isValid());
    OcrStepItem item;
    item.stage = VoiceData::StageFrames;
    // For a requested rate of 50, the thread is expected to run at 30 fps.
    item.startOcrThread(frames.path(), frames.filePath("out.srt"), 50, frames.filePath("out.txt"));
    QVERIFY(item.ocrThread);
    QCOMPARE(item.ocrThread->fps, 30);
    OCRExtractThread *first = item.ocrThread;
    // A second start while the thread exists is ignored: the pointer stays the same and its other
    // arguments are not used.
    item.startOcrThread(frames.path(), frames.filePath("other.srt"), 0, frames.filePath("o.txt"));
    QCOMPARE(item.ocrThread, first);
    QVERIFY(FakePrograms::waitUntil([&] { return !item.exitCodes.isEmpty(); }));
    QCOMPARE(item.exitCodes, QList<int>{0});
    // When the thread's end is reported as exit code 0, the item has already dropped its thread
    // pointer and left the stage as it was.
    QCOMPARE(item.ocrThread, nullptr);
    QCOMPARE(item.stageAtEnd, int(VoiceData::StageFrames));
}

void TestVoiceDataJobs::realMediaToolSteps()
{
    QTemporaryDir app;
    QVERIFY(app.isValid());
    // The fresh application folder has no fake media tool in it, so these steps cannot use the
    // script written in initTestCase.
    useApplicationFolder(app.path());
    const QString clip = m_work.filePath("real clip.mp4");
    // A clip of 2 seconds at 10 frames per second with a sine tone, so it has both an audio and a
    // video stream to extract.
    QVERIFY(TestSupport::makeMedia(
        clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=2", "-shortest", "-c:v", "libx264", "-c:a", "aac"}));

    VoiceData item;
    item.finishIgnored = true;
    item.filePath = clip;
    const QString wav = m_work.filePath("real.wav");
    item.extractAudio(wav);
    QVERIFY(FakePrograms::waitUntil([&] { return item.process.state() == QProcess::NotRunning; }));
    QVERIFY(item.lastStepClean());
    QVERIFY(QFileInfo(wav).size() > 1024);
    QVERIFY(!QFileInfo::exists(VoiceData::partialPathFor(wav)));
    QCOMPARE(FakePrograms::readAll(wav).left(4), QByteArray("RIFF"));

    const QString folder = m_work.filePath("frames");
    // At 5 frames per second, the 2-second clip gives 10 frames, so frame_0001 to frame_0010 are
    // expected.
    item.extractFrames(folder, 5);
    QVERIFY(FakePrograms::waitUntil([&] { return item.process.state() == QProcess::NotRunning; }));
    QVERIFY(item.lastStepClean());
    QVERIFY(QFileInfo::exists(folder + "/frame_0001.png"));
    QVERIFY(QFileInfo::exists(folder + "/frame_0010.png"));
    QVERIFY(!QFileInfo::exists(VoiceData::partialPathFor(folder)));
}

QTEST_GUILESS_MAIN(TestVoiceDataJobs)
#include "tst_voicedata_jobs.moc"
