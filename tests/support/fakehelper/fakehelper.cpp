// A deterministic stand-in for the "edgetts" helper program, for the tests of
// the code that starts it. It accepts the helper's command lines:
//   --action bcutasr|jianyingasr --input <WAV> --output <SRT>
//   --action srttranlate --translator bing|goole --language <code>
//            --input <SRT> --output <JSON>
// and by default behaves like a working helper, instantly:
//   - recognition writes this SRT, whatever the input (the input must exist):
//       1 / 00:00:00,000 --> 00:00:01,500 / Hello from the fake helper.
//       2 / 00:00:01,500 --> 00:00:03,000 / This is the second block.
//   - translation reads the input SRT and writes the JSON result with each
//     block's times, its text as "original_subtitle" and "[<code>] <text>" as
//     "translated_subtitle". Every non-empty code is accepted.
// Results are written atomically. Exit codes as the real helper's: 0 success,
// 1 failure another attempt might mend, 2 usage, 3 permanent failure (a
// missing input, an empty language code).
//
// Behaviour is chosen by environment variables; when FAKEHELPER_CONTROL names
// a file, its "NAME=value" lines (same names) override the environment, so a
// test can change the behaviour between runs of a long-lived caller.
//   FAKEHELPER_LOG=<file>            append one line per call: the arguments
//                                    joined by single blanks
//   FAKEHELPER_PIDFILE=<file>        write this process's id
//   FAKEHELPER_COUNTER=<file>        call counter (a number, created at 0)
//   FAKEHELPER_FAIL_FIRST=<n>        calls 1..n (by the counter) fail: exit 1,
//                                    no output, a message on standard error
//   FAKEHELPER_STARTUP_ERROR=<text>  print <text> on standard error and fail
//                                    as above; with FAKEHELPER_FAIL_FIRST only
//                                    on the failing calls, else on every call
//   FAKEHELPER_FAIL_STATUS=<n>       exit status of those injected failures
//                                    (1 when not set; 3 for a permanent one)
//   FAKEHELPER_NO_OUTPUT=1           exit 0 but write nothing
//   FAKEHELPER_OUTPUT_FROM=<file>    write that file's bytes as the result
//   FAKEHELPER_SPAWN_CHILD=1         fork a child that sleeps until killed
//   FAKEHELPER_CHILD_PIDFILE=<file>  write the child's id
//   FAKEHELPER_CHILD_NEW_GROUP=1     the child leaves the helper's process
//                                    group (only a walk of descendants finds it)
//   FAKEHELPER_SLEEP_MS=<ms>         sleep this long before doing the work
//   FAKEHELPER_GO_TOKEN=<file>       then print "fakehelper: waiting", wait until
//                                    <file> appears and take it away: each token
//                                    lets one call go on (at most two minutes,
//                                    then fail)
// Progress lines go to standard output: "fakehelper: start <action>" and
// "fakehelper: done".

#include "helper/HelperCommandLine.h"
#include "helper/ResultFile.h"
#include "helper/SrtReader.h"
#include "helper/SrtWriter.h"
#include "helper/TranslationResult.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

QMap<QString, QString> g_control;

QString setting(const char *name)
{
    const QString key = QString::fromLatin1(name);
    if (g_control.contains(key))
        return g_control.value(key);
    return qEnvironmentVariable(name);
}

void loadControlFile()
{
    const QString path = qEnvironmentVariable("FAKEHELPER_CONTROL");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            g_control.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
}

void writeText(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

void appendLine(const QString &path, const QString &line)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

// Raises the counter under a lock, since parallel callers share it.
int nextCallNumber(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return 1;
    flock(file.handle(), LOCK_EX);
    const int number = file.readAll().trimmed().toInt() + 1;
    file.resize(0);
    file.seek(0);
    file.write(QByteArray::number(number) + '\n');
    file.flush();
    flock(file.handle(), LOCK_UN);
    return number;
}

void spawnChild()
{
    const pid_t child = fork();
    if (child == 0) {
        if (setting("FAKEHELPER_CHILD_NEW_GROUP") == QLatin1String("1"))
            setpgid(0, 0);
        for (;;)
            pause();
    }
    // Both sides set the group, so the child is in it before its id is
    // published, whichever of the two runs first.
    if (child > 0 && setting("FAKEHELPER_CHILD_NEW_GROUP") == QLatin1String("1"))
        setpgid(child, child);
    if (child > 0 && !setting("FAKEHELPER_CHILD_PIDFILE").isEmpty())
        writeText(setting("FAKEHELPER_CHILD_PIDFILE"), QByteArray::number(child) + '\n');
}

const int PermanentFailure = 3;

int fail(const QString &message, int status = 1)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return status;
}

int injectedFailure(const QString &message)
{
    bool ok = false;
    const int status = setting("FAKEHELPER_FAIL_STATUS").toInt(&ok);
    return fail(message, ok ? status : 1);
}

// Takes the token by renaming it to `taken`; a rename succeeds for one
// waiting call only. Until then it waits for a change in the token's folder
// (a file made or moved there), at most `limitMs`.
bool takeToken(const QString &token, const QString &taken, qint64 limitMs)
{
    const QByteArray from = QFile::encodeName(token);
    const QByteArray to = QFile::encodeName(taken);
    const QByteArray folder = QFile::encodeName(QFileInfo(token).absolutePath());
    // Watched before the first try, so a token that comes in between wakes it.
    const int changes = ::inotify_init1(IN_CLOEXEC);
    if (changes >= 0)
        ::inotify_add_watch(changes, folder.constData(), IN_CREATE | IN_MOVED_TO);
    QElapsedTimer clock;
    clock.start();
    bool took = ::rename(from.constData(), to.constData()) == 0;
    while (!took && changes >= 0 && clock.elapsed() < limitMs) {
        pollfd ready{changes, POLLIN, 0};
        if (::poll(&ready, 1, int(limitMs - clock.elapsed())) > 0) {
            char events[4096];
            [[maybe_unused]] const ssize_t read = ::read(changes, events, sizeof events);
        }
        took = ::rename(from.constData(), to.constData()) == 0;
    }
    if (changes >= 0)
        ::close(changes);
    return took;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    loadControlFile();

    if (!setting("FAKEHELPER_LOG").isEmpty())
        appendLine(setting("FAKEHELPER_LOG"), arguments.join(QLatin1Char(' ')));
    if (!setting("FAKEHELPER_PIDFILE").isEmpty())
        writeText(setting("FAKEHELPER_PIDFILE"), QByteArray::number(getpid()) + '\n');

    HelperCommandLine commandLine;
    QString error;
    if (!commandLine.parse(arguments, &error)) {
        std::fprintf(stderr, "fakehelper: %s\n%s", error.toUtf8().constData(),
                     HelperCommandLine::usage().toUtf8().constData());
        return 2;
    }
    std::printf("fakehelper: start %s\n", commandLine.action.toUtf8().constData());
    std::fflush(stdout);

    const QString startupError = setting("FAKEHELPER_STARTUP_ERROR");
    const int failFirst = setting("FAKEHELPER_FAIL_FIRST").toInt();
    if (failFirst > 0) {
        const int call = nextCallNumber(setting("FAKEHELPER_COUNTER"));
        if (call <= failFirst)
            return injectedFailure(
                startupError.isEmpty()
                    ? QStringLiteral("fakehelper: injected failure of call %1").arg(call)
                    : startupError);
    } else if (!startupError.isEmpty()) {
        return injectedFailure(startupError);
    }

    if (setting("FAKEHELPER_SPAWN_CHILD") == QLatin1String("1"))
        spawnChild();
    const int sleepMs = setting("FAKEHELPER_SLEEP_MS").toInt();
    if (sleepMs > 0)
        QThread::msleep(static_cast<unsigned long>(sleepMs));
    const QString token = setting("FAKEHELPER_GO_TOKEN");
    if (!token.isEmpty()) {
        std::printf("fakehelper: waiting\n");
        std::fflush(stdout);
        const QString taken = token + QStringLiteral(".%1").arg(getpid());
        if (!takeToken(token, taken, 120000))
            return fail(QStringLiteral("fakehelper: \"%1\" never came").arg(token));
        QFile::remove(taken);
    }

    if (!QFileInfo(commandLine.input).isFile())
        return fail(QStringLiteral("fakehelper: the input file \"%1\" does not exist")
                        .arg(commandLine.input),
                    PermanentFailure);
    if (commandLine.task == HelperCommandLine::Task::Translation && commandLine.language.isEmpty())
        return fail(QStringLiteral("fakehelper: unsupported language \"\""), PermanentFailure);
    if (setting("FAKEHELPER_NO_OUTPUT") == QLatin1String("1")) {
        std::printf("fakehelper: done\n");
        return 0;
    }

    QByteArray result;
    const QString outputFrom = setting("FAKEHELPER_OUTPUT_FROM");
    if (!outputFrom.isEmpty()) {
        QFile file(outputFrom);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("fakehelper: cannot read \"%1\"").arg(outputFrom));
        result = file.readAll();
    } else if (commandLine.task == HelperCommandLine::Task::Recognition) {
        SubtitleBlockList blocks(2);
        blocks[0] = {1, 0, 1500, QStringLiteral("Hello from the fake helper.")};
        blocks[1] = {2, 1500, 3000, QStringLiteral("This is the second block.")};
        result = SrtWriter::toSrt(blocks);
    } else {
        SubtitleBlockList blocks;
        if (!SrtReader::readFile(commandLine.input, &blocks, nullptr, &error))
            return fail(QStringLiteral("fakehelper: ") + error);
        QStringList translations;
        for (const SubtitleBlock &block : qAsConst(blocks))
            translations << QStringLiteral("[%1] %2").arg(commandLine.language, block.text);
        result = TranslationResult::toJson(blocks, translations);
    }
    if (!ResultFile::write(commandLine.output, result, &error))
        return fail(QStringLiteral("fakehelper: ") + error);
    std::printf("fakehelper: done\n");
    return 0;
}
