// The real program asked to end (SIGTERM, SIGHUP, SIGINT) or killed outright
// while a job's helper program runs, for a batch job of the tools mode and
// for a job of the editor: asked, it closes as a user's close does (the
// helper and what it started are gone, no work file is left); killed, it
// leaves no helper running, and the real helper takes its translation engine
// and its temporary files with it. The helper gets the user's environment,
// not the settings the program makes for itself at start-up.

#include "TestSupport.h"
#include "common/JobProcess.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

bool processGone(qint64 pid)
{
    return !TestSupport::processAlive(pid);
}

// The processes below `pid`, with the first one named `name` (0 when none is).
QList<qint64> processTree(qint64 pid, const QByteArray &name, qint64 *named)
{
    const QList<qint64> tree = JobProcess::descendantsOf(pid, JobProcess::readProcessTable());
    *named = 0;
    for (const qint64 member : tree) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(member));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) {
            *named = member;
            break;
        }
    }
    return tree;
}

qint64 readPid(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// The environment the process was started with.
QMap<QByteArray, QByteArray> environmentOf(qint64 pid)
{
    QMap<QByteArray, QByteArray> variables;
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return variables;
    const QList<QByteArray> entries = file.readAll().split('\0');
    for (const QByteArray &entry : entries) {
        const int equals = entry.indexOf('=');
        if (equals > 0)
            variables.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return variables;
}

// The real program's environment: its own home and cache in `scratch`, the
// offscreen platform, no update check, and a helper that takes its time and
// writes its process id to "helper.pid". Empty when a folder was not made.
QProcessEnvironment programEnvironment(const QTemporaryDir &scratch)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
        const QString folder = scratch.filePath(QString::fromLatin1(name));
        if (!QDir().mkpath(folder))
            return {};
        environment.insert(QString::fromLatin1(name), folder);
    }
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // No update check reaches for the network meanwhile.
    QSettings(scratch.filePath("XDG_CONFIG_HOME") + "/Velmorin/Halcrest.conf", QSettings::IniFormat)
        .setValue("AutoCheckUpdate", "FALSE");
    environment.insert("FAKEHELPER_SLEEP_MS", "120000");
    environment.insert("FAKEHELPER_PIDFILE", scratch.filePath("helper.pid"));
    return environment;
}

} // namespace

class TestProgramEnd : public QObject
{
    Q_OBJECT

private slots:
    void endsWhileAHelperRuns_data();
    void endsWhileAHelperRuns();
    void helperGetsTheUserGlSetting_data();
    void helperGetsTheUserGlSetting();
};

void TestProgramEnd::endsWhileAHelperRuns_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("realHelper");
    QTest::newRow("speech-to-text page, SIGTERM") << "speech" << int(SIGTERM) << false;
    QTest::newRow("editor translation, SIGHUP") << "translate" << int(SIGHUP) << false;
    QTest::newRow("speech-to-text page, SIGINT") << "speech" << int(SIGINT) << false;
    QTest::newRow("speech-to-text page, killed") << "speech" << int(SIGKILL) << false;
    QTest::newRow("editor translation, killed") << "translate" << int(SIGKILL) << false;
    QTest::newRow("editor translation, real helper, killed") << "translate" << int(SIGKILL) << true;
    QTest::newRow("editor translation, real helper, SIGTERM")
        << "translate" << int(SIGTERM) << true;
    QTest::newRow("editor translation, real helper, SIGHUP") << "translate" << int(SIGHUP) << true;
    QTest::newRow("editor translation, real helper, SIGINT") << "translate" << int(SIGINT) << true;
}

void TestProgramEnd::endsWhileAHelperRuns()
{
    QFETCH(QString, job);
    QFETCH(int, signalNumber);
    QFETCH(bool, realHelper);
    const bool killed = signalNumber == SIGKILL;

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // The application folder: the fake helper, told to take its time; the
    // media tool is Debian's.
    const QString app = scratch.filePath("app");
    QVERIFY(QDir().mkpath(app + "/data"));
    QVERIFY(QFile::link(realHelper ? TestSupport::appDir() + "/data/edgetts"
                                   : TestSupport::fakeHelperPath(),
                        app + "/data/edgetts"));
    QString input;
    if (job == "speech") {
        input = scratch.filePath("talk.mp4");
        QVERIFY(TestSupport::makeMedia(
            input, {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac"}));
    } else if (realHelper) {
        // Enough to keep the translation engine busy for a while.
        QByteArray srt;
        for (int i = 0; i < 40000; ++i)
            srt += QByteArray::number(i + 1) + "\n00:00:01,000 --> 00:00:02,000\n"
                                               "The quick brown fox jumps over the lazy dog.\n\n";
        input = scratch.filePath("long.srt");
        QVERIFY(TestSupport::writeFile(input, srt));
    } else {
        input = scratch.filePath("talk.srt");
        QVERIFY(TestSupport::writeFile(input, "1\n00:00:01,000 --> 00:00:02,000\nGood morning\n\n"
                                              "2\n00:00:03,000 --> 00:00:04,000\nThe house\n"));
    }

    QProcessEnvironment environment = programEnvironment(scratch);
    QVERIFY(!environment.isEmpty());
    if (!killed && !realHelper) {
        // A child that leaves the helper's process group: only a walk of the
        // process tree finds it.
        environment.insert("FAKEHELPER_SPAWN_CHILD", "1");
        environment.insert("FAKEHELPER_CHILD_NEW_GROUP", "1");
        environment.insert("FAKEHELPER_CHILD_PIDFILE", scratch.filePath("child.pid"));
    }

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationDirPath() + "/halcrest_withjob", {job, app, input});
    QVERIFY(program.waitForStarted());
    const QDir work(scratch.filePath("XDG_CACHE_HOME") + "/Velmorin/Halcrest/temp");
    qint64 helper = 0;
    qint64 child = 0;
    QList<qint64> tree;
    if (realHelper) {
        // The helper runs its translation engine: the program has more
        // than the one child, and the engine's folder is in the work folder.
        QTRY_VERIFY_WITH_TIMEOUT(
            (tree = processTree(program.processId(), "edgetts", &helper),
             tree.size() > 1 && !work.entryList({"*.apertium-*"}, QDir::Dirs).isEmpty()) ||
                program.state() == QProcess::NotRunning,
            60000);
    } else {
        const QString readyFile = scratch.filePath(killed ? "helper.pid" : "child.pid");
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(readyFile) || program.state() == QProcess::NotRunning, 60000);
        helper = readPid(scratch.filePath("helper.pid"));
        child = readPid(scratch.filePath("child.pid"));
    }
    QVERIFY2(program.state() == QProcess::Running, "the program ended before its helper ran");
    QVERIFY(helper > 0);
    QVERIFY2(!work.entryList(QDir::Files).isEmpty(), "the job has no work file to remove");

    ::kill(static_cast<pid_t>(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(60000));
    if (killed) {
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QTRY_VERIFY_WITH_TIMEOUT(processGone(helper), TestSupport::kHangLimitMs);
        // The real helper, told by the end of its starter, stopped as if
        // asked: its engine is gone and its temporary folder removed.
        for (const qint64 pid : qAsConst(tree))
            QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), TestSupport::kHangLimitMs);
        QCOMPARE(work.entryList({"*.apertium-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        return;
    }
    // Closed, not killed: the way a user's close ends it.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    if (realHelper)
        tree << helper;
    else
        tree << helper << child;
    QVERIFY(!tree.contains(0));
    for (const qint64 pid : qAsConst(tree))
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), TestSupport::kHangLimitMs);
    QCOMPARE(work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // What start-up stores (written once the window showed) is in the file.
    const QSettings stored(scratch.filePath("XDG_CONFIG_HOME") + "/Velmorin/Halcrest.conf",
                           QSettings::IniFormat);
    QCOMPARE(stored.value("AutoCheckUpdate").toString(), QString("FALSE"));
    QCOMPARE(stored.value("CurrentVersion").toString(), QString("1.0.41"));
    QCOMPARE(stored.value("Language").toString(), QString("EN"));
    QCOMPARE(stored.value("Lang").toString(), QString("EN"));
    QCOMPARE(stored.value("Reset_DebugLogs").toString(),
             QDate::currentDate().toString("MM-dd-yyyy"));
}

void TestProgramEnd::helperGetsTheUserGlSetting_data()
{
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QByteArray>("userValue");
    QTest::newRow("not set") << false << QByteArray();
    QTest::newRow("set empty") << true << QByteArray("");
    QTest::newRow("set") << true << QByteArray("xcb_egl");
}

// The program keeps OpenGL from its own windows through the environment; the
// programs it starts see the user's setting as it was, or none.
void TestProgramEnd::helperGetsTheUserGlSetting()
{
    QFETCH(bool, userSet);
    QFETCH(QByteArray, userValue);
    const QByteArray variable = "QT_XCB_GL_INTEGRATION";

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString app = scratch.filePath("app");
    QVERIFY(QDir().mkpath(app + "/data"));
    QVERIFY(QFile::link(TestSupport::fakeHelperPath(), app + "/data/edgetts"));
    const QString input = scratch.filePath("talk.srt");
    QVERIFY(TestSupport::writeFile(input, "1\n00:00:01,000 --> 00:00:02,000\nGood morning\n"));
    QProcessEnvironment environment = programEnvironment(scratch);
    QVERIFY(!environment.isEmpty());
    environment.remove(QString::fromLatin1(variable));
    if (userSet)
        environment.insert(QString::fromLatin1(variable), QString::fromLatin1(userValue));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationDirPath() + "/halcrest_withjob",
                  {"translate", app, input});
    QVERIFY(program.waitForStarted());
    const QString pidFile = scratch.filePath("helper.pid");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile) || program.state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(program.state() == QProcess::Running, "the program ended before its helper ran");
    const qint64 helper = readPid(pidFile);
    QVERIFY(helper > 0);
    const QMap<QByteArray, QByteArray> helperEnvironment = environmentOf(helper);
    QCOMPARE(helperEnvironment.value("HOME"), scratch.filePath("HOME").toLocal8Bit());
    QCOMPARE(helperEnvironment.contains(variable), userSet);
    QCOMPARE(helperEnvironment.value(variable), userValue);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(60000));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(helper), TestSupport::kHangLimitMs);
}

QTEST_GUILESS_MAIN(TestProgramEnd)
#include "tst_programend.moc"
