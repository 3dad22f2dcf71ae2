/*
 * Tests JobProcess on Linux: exit codes and channel modes, output larger than a pipe, blocking
 * waits, failures reported inside start, and the child's working folder, environment, process
 * group and niceness. Further tests cover restarting from the finished handler, the whole process
 * tree dying when its owner is deleted or its program is SIGKILLed, and starting on another
 * thread. runInEventLoop drives one run through signals and collects an Ended record, while
 * processExists and processAlive look processes up under /proc. main doubles as the program that
 * childDiesWithAProgramThatIsKilled starts, when given --start-a-job.
 */
#include "TestSupport.h"
#include "common/JobProcess.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Ended
{
    // -100 stays only when the run did not finish within kHangLimitMs, as runInEventLoop then
    // returns the record untouched.
    int exitCode = -100;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QByteArray output; // as the readyRead signals delivered it, then the rest
    QByteArray errors;
};

// Runs a shell command the way the window does: start, then the event loop.
Ended runInEventLoop(JobProcess &process, const QString &command)
{
    Ended ended;
    // Output is gathered as it arrives, then the rest after finished. The disconnect at the end
    // removes this lambda, whose context is the process, so later runs in the same test do not
    // write into a dead Ended.
    QObject::connect(&process, &JobProcess::readyReadStandardOutput, &process,
                     [&] { ended.output += process.readAllStandardOutput(); });
    QSignalSpy finished(&process, &JobProcess::finished);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!finished.wait(TestSupport::kHangLimitMs))
        return ended;
    // finished carries the exit code first and the exit status second.
    ended.exitCode = finished.at(0).at(0).toInt();
    ended.status = finished.at(0).at(1).value<QProcess::ExitStatus>();
    ended.output += process.readAllStandardOutput();
    ended.errors = process.readAllStandardError();
    process.disconnect(&process);
    return ended;
}

// A zombie still has its /proc entry: it counts, as nobody reaped it.
bool processExists(qint64 pid)
{
    // Requiring pid > 0 keeps 0 and negative ids from naming entries that are not a single
    // process.
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

using TestSupport::processAlive;

} // namespace

class JobProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
    void outputLargerThanAPipeArrivesWhole();
    void waitingBlocksUntilTheEnd();
    void failureToStartIsReportedAtOnce_data();
    void failureToStartIsReportedAtOnce();
    void childGetsFolderEnvironmentGroupAndOurPriority();
    void nextRunStartsFromTheEndOfTheLast();
    void ownerTakesTheTreeWithIt();
    void childDiesWithAProgramThatIsKilled();
    void startsInTheBackground_data();
    void startsInTheBackground();
};

void JobProcessTest::runs_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    // Every row's expected output follows from these commands: "out" on stdout, "err" on stderr,
    // exit code 7.
    const QString bothChannels = QStringLiteral("echo out; echo err >&2; exit 7");
    QTest::newRow("exit code, separate channels")
        << int(QProcess::SeparateChannels) << bothChannels << 7 << false << QByteArray("out\n")
        << QByteArray("err\n");
    QTest::newRow("merged channels keep their order")
        << int(QProcess::MergedChannels) << bothChannels << 7 << false << QByteArray("out\nerr\n")
        << QByteArray();
    QTest::newRow("errors forwarded, not read")
        << int(QProcess::ForwardedErrorChannel) << QStringLiteral("echo out; echo err >&2") << 0
        << false << QByteArray("out\n") << QByteArray();
    // A program that reads its input must not wait for us forever.
    QTest::newRow("standard input is empty")
        << int(QProcess::MergedChannels) << QStringLiteral("cat; echo done") << 0 << false
        << QByteArray("done\n") << QByteArray();
    // kill -SEGV $$ kills the shell itself, so the exit code is the signal number and the status
    // is CrashExit.
    QTest::newRow("killed by a signal")
        << int(QProcess::MergedChannels) << QStringLiteral("echo before; kill -SEGV $$")
        << int(SIGSEGV) << true << QByteArray("before\n") << QByteArray();
}

void JobProcessTest::runs()
{
    QFETCH(int, mode);
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(bool, crashed);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    JobProcess process;
    // Modes are stored as ints in the data table and cast back here.
    process.setProcessChannelMode(static_cast<QProcess::ProcessChannelMode>(mode));
    QSignalSpy failures(&process, &JobProcess::errorOccurred);
    const Ended ended = runInEventLoop(process, command);
    QCOMPARE(ended.exitCode, exitCode);
    QCOMPARE(ended.status, crashed ? QProcess::CrashExit : QProcess::NormalExit);
    QCOMPARE(ended.output, output);
    QCOMPARE(ended.errors, errors);
    QCOMPARE(process.state(), QProcess::NotRunning);
    // Its id is no longer ours to signal.
    QCOMPARE(process.processId(), qint64(0));
    // A crash also raises errorOccurred, once, with QProcess::Crashed.
    QCOMPARE(failures.count(), crashed ? 1 : 0);
    if (crashed)
        QCOMPARE(process.error(), QProcess::Crashed);
}

void JobProcessTest::outputLargerThanAPipeArrivesWhole()
{
    // Far more than a pipe holds, written right before the end.
    JobProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Three million bytes, made from /dev/zero with each NUL turned into 'x', so the count checks
    // content as well as size.
    const Ended ended =
        runInEventLoop(process, QStringLiteral("head -c 3000000 /dev/zero | tr '\\0' x"));
    QCOMPARE(ended.exitCode, 0);
    QCOMPARE(ended.output.size(), 3000000);
    QCOMPARE(ended.output.count('x'), 3000000);
}

void JobProcessTest::waitingBlocksUntilTheEnd()
{
    JobProcess process;
    QSignalSpy finished(&process, &JobProcess::finished);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("echo started; exec sleep 30")});
    QVERIFY(process.waitForStarted());
    // Returns false after 200 ms because the sleep is still running, and finished has not fired.
    QVERIFY(!process.waitForFinished(200));
    QCOMPARE(process.state(), QProcess::Running);
    QCOMPARE(finished.count(), 0);

    process.kill();
    QVERIFY(process.waitForFinished(TestSupport::kHangLimitMs));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // Killed processes report CrashExit with the signal number, here SIGKILL, as exit code; a
    // second wait returns false since nothing runs.
    QCOMPARE(process.exitCode(), int(SIGKILL));
    QCOMPARE(process.readAll(), QByteArray("started\n"));
    QVERIFY(!process.waitForFinished(100));
}

void JobProcessTest::failureToStartIsReportedAtOnce_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("folder");
    // Empty program, absolute path that is missing, name not on PATH, non-executable file, and
    // missing working folder: each must fail inside start itself.
    QTest::newRow("no program") << QString() << QString();
    QTest::newRow("missing program") << QStringLiteral("/nonexistent/halcrest-tool") << QString();
    QTest::newRow("not on the path") << QStringLiteral("halcrest-no-such-tool") << QString();
    QTest::newRow("not executable") << QStringLiteral("/etc/hostname") << QString();
    QTest::newRow("missing working folder")
        << QStringLiteral("/bin/true") << QStringLiteral("/nonexistent/folder");
}

void JobProcessTest::failureToStartIsReportedAtOnce()
{
    QFETCH(QString, program);
    QFETCH(QString, folder);
    JobProcess process;
    process.setWorkingDirectory(folder);
    QSignalSpy failures(&process, &JobProcess::errorOccurred);
    QSignalSpy finished(&process, &JobProcess::finished);
    process.start(program, {});
    // Counted right after start with no event loop in between, so the failure is reported at once;
    // processEvents below shows that no finished follows later.
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).value<QProcess::ProcessError>(), QProcess::FailedToStart);
    QCOMPARE(process.error(), QProcess::FailedToStart);
    QCOMPARE(process.state(), QProcess::NotRunning);
    QVERIFY(!process.isOpen());
    QVERIFY(!process.waitForFinished(100));
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
}

void JobProcessTest::childGetsFolderEnvironmentGroupAndOurPriority()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Niceness is read for the calling thread's id, because on Linux getpriority with PRIO_PROCESS
    // takes a thread id.
    const int ownNiceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    JobProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder.path());
    // A fresh environment holds only these two variables, so HOME is absent and the shell prints
    // "unset".
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HALCREST_JOB"), QStringLiteral("value 1"));
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    process.setProcessEnvironment(environment);
    // The shell's id, then a grandchild's (cut's) process group and niceness:
    // the whole tree is one group led by the child, and runs at the window's
    // priority (the user waits for what a job makes).
    const Ended ended = runInEventLoop(
        process, QStringLiteral("pwd; echo \"$HALCREST_JOB\"; echo \"${HOME:-unset}\"; echo $$; "
                                "cut -d' ' -f5,19 /proc/self/stat"));
    QCOMPARE(ended.exitCode, 0);
    // Five lines: pwd, the variable, HOME, the shell's pid, then fields 5 (process group) and 19
    // (niceness) of cut's /proc/self/stat.
    const QList<QByteArray> lines = ended.output.trimmed().split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(QDir(QString::fromLocal8Bit(lines.at(0))).canonicalPath(),
             QDir(folder.path()).canonicalPath());
    QCOMPARE(lines.at(1), QByteArray("value 1"));
    QCOMPARE(lines.at(2), QByteArray("unset"));
    const QList<QByteArray> groupAndNice = lines.at(4).split(' ');
    QCOMPARE(groupAndNice.size(), 2);
    // The group id equals the shell's pid, so the child leads the group its grandchildren join.
    QCOMPARE(groupAndNice.at(0), lines.at(3));
    QCOMPARE(groupAndNice.at(1).toInt(), ownNiceness);
}

void JobProcessTest::nextRunStartsFromTheEndOfTheLast()
{
    // A batch item starts its next step from the end of the last one.
    JobProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QList<int> codes;
    QByteArray output;
    connect(&process, &JobProcess::readyReadStandardOutput, this,
            [&] { output += process.readAllStandardOutput(); });
    // Restarting from inside the finished handler: after run n ends, codes holds n values and run
    // n+1 exits with n+1, giving 1, 2, 3.
    connect(&process, &JobProcess::finished, this, [&](int exitCode) {
        codes << exitCode;
        if (codes.size() < 3)
            process.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"),
                           QStringLiteral("echo run %1; exit %1").arg(codes.size() + 1)});
    });
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("echo run 1; exit 1")});
    QTRY_COMPARE_WITH_TIMEOUT(codes.size(), 3, TestSupport::kHangLimitMs);
    QCOMPARE(codes, (QList<int>{1, 2, 3}));
    QCOMPARE(output, QByteArray("run 1\nrun 2\nrun 3\n"));
}

void JobProcessTest::ownerTakesTheTreeWithIt()
{
    // Created with new so the destructor runs at a chosen moment below.
    auto *process = new JobProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    connect(process, &JobProcess::readyReadStandardOutput, this,
            [&] { output += process->readAllStandardOutput(); });
    process->start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("sleep 30 & echo $!; sleep 30; wait")});
    // Waiting for the newline makes sure the whole pid has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(output.endsWith('\n'), TestSupport::kHangLimitMs);
    const qint64 child = process->processId();
    const qint64 grandchild = output.trimmed().toLongLong();
    QVERIFY(processExists(child));
    QVERIFY(processAlive(grandchild));

    // Checked at once, without waiting: the destructor has already killed and reaped the child.
    delete process;
    // The child is reaped by its owner (no zombie); the orphaned grandchild
    // was killed and is reaped by whoever adopted it.
    QVERIFY(!processExists(child));
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(grandchild), TestSupport::kHangLimitMs);
}

void JobProcessTest::childDiesWithAProgramThatIsKilled()
{
    // This test program again, as a program that starts a job and is then
    // killed outright: it can clean nothing up, yet its child must not live on.
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same binary; main sends --start-a-job to startAJobAndWait.
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-a-job")});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), TestSupport::kHangLimitMs);
    // Its first output line is the pid of the job it started.
    const qint64 child = program.readLine().trimmed().toLongLong();
    QVERIFY(processAlive(child));

    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(TestSupport::kHangLimitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), TestSupport::kHangLimitMs);
}

void JobProcessTest::startsInTheBackground_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("whileStarting"); // asked before the child is taken in
    // -1 marks rows expected to end in FailedToStart rather than finished.
    QTest::addColumn<int>("exitCode");          // -1: it never starts
    QTest::addColumn<bool>("crashed");
    // A sleep no other process runs, to be found in /proc.
    const QString sleeper =
        QStringLiteral("echo started; exec sleep 30.%1").arg(QCoreApplication::applicationPid());
    QTest::newRow("runs") << "/bin/sh"
                          << "echo started; exit 5"
                          << "" << 5 << false;
    QTest::newRow("cannot start") << "/nonexistent/halcrest-tool"
                                  << ""
                                  << "" << -1 << false;
    QTest::newRow("stopped while it starts")
        << "/bin/sh" << sleeper << "stopTree" << int(SIGKILL) << true;
    QTest::newRow("killed while it starts")
        << "/bin/sh" << sleeper << "kill" << int(SIGKILL) << true;
    // Exit code and status are unused for this row; the test returns right after the delete.
    QTest::newRow("its owner goes while it starts")
        << "/bin/sh" << sleeper << "delete" << 0 << false;
}

void JobProcessTest::startsInTheBackground()
{
    QFETCH(QString, program);
    QFETCH(QString, command);
    QFETCH(QString, whileStarting);
    QFETCH(int, exitCode);
    QFETCH(bool, crashed);
    const auto sleeperAlive = [] {
        // A live process whose command line is the sleeper of this test run.
        const QByteArray marker = "sleep\0" + QByteArray::number(30) + '.' +
                                  QByteArray::number(QCoreApplication::applicationPid()) + '\0';
        for (const JobProcess::ProcessEntry &entry : JobProcess::readProcessTable()) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry.pid));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == marker &&
                processAlive(entry.pid))
                return true;
        }
        return false;
    };

    auto process = std::make_unique<JobProcess>();
    // In the background start returns before the child exists, so state is Starting and the pid is
    // 0 until another thread reports back.
    process->setStartInBackground(true);
    process->setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy started(process.get(), &JobProcess::started);
    QSignalSpy failures(process.get(), &JobProcess::errorOccurred);
    QSignalSpy finished(process.get(), &JobProcess::finished);
    process->start(program, {QStringLiteral("-c"), command});
    // Nothing is known yet: the child is made on another thread.
    QCOMPARE(process->state(), QProcess::Starting);
    QCOMPARE(process->processId(), qint64(0));
    QCOMPARE(started.count() + failures.count(), 0);
    if (whileStarting == "delete") {
        // Deleting the owner while the child is being made must leave no sleeper behind, checked
        // at once.
        process.reset();
        QVERIFY(!sleeperAlive());
        return;
    }
    if (whileStarting == "stopTree")
        process->stopTree();
    else if (whileStarting == "kill")
        process->kill();

    // Failure arrives later through errorOccurred; afterwards neither started nor finished may be
    // emitted.
    if (exitCode < 0) {
        QVERIFY(failures.wait(TestSupport::kHangLimitMs));
        QCOMPARE(failures.at(0).at(0).value<QProcess::ProcessError>(), QProcess::FailedToStart);
        QCOMPARE(process->state(), QProcess::NotRunning);
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 0);
        QCOMPARE(finished.count(), 0);
        return;
    }
    // Even a run stopped during start reports started exactly once before finished.
    QVERIFY(finished.wait(TestSupport::kHangLimitMs));
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), exitCode);
    QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(),
             crashed ? QProcess::CrashExit : QProcess::NormalExit);
    // Output is only compared for runs that were not killed, since a kill may land before the echo
    // runs.
    if (!crashed)
        QCOMPARE(process->readAll(), QByteArray("started\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!sleeperAlive(), TestSupport::kHangLimitMs);
}

// The program that childDiesWithAProgramThatIsKilled kills: it starts a job,
// says its id and waits to be killed.
int startAJobAndWait(int argc, char **argv)
{
    // Starts sleep 300 and expects Running as soon as start returns, as the default start is not
    // in the background; otherwise it exits with 1.
    QCoreApplication application(argc, argv);
    JobProcess process;
    process.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    if (process.state() != QProcess::Running)
        return 1;
    // Flushed at once so the parent's canReadLine sees the pid through the pipe.
    std::printf("%lld\n", process.processId());
    std::fflush(stdout);
    // The event loop never ends on its own; the parent SIGKILLs this program.
    return application.exec();
}

int main(int argc, char **argv)
{
    // --start-a-job turns this binary into the program that childDiesWithAProgramThatIsKilled
    // kills.
    if (argc > 1 && qstrcmp(argv[1], "--start-a-job") == 0)
        return startAJobAndWait(argc, argv);
    QCoreApplication application(argc, argv);
    JobProcessTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_jobprocess.moc"
