// Start-up until the first paint: the program (which shows its start page)
// against a minimal Qt widgets program (startup_reference) until its first
// paint, started alternately, each in a fresh scratch home. The first paint
// is Qt's own "Painting and flushing dirty" message (logging category
// qt.widgets.painting), read from the program's output. Prints each round and
// the ratio of the medians. Not a test: run by hand, headless or under a
// display (DISPLAY set: the X11 platform, else offscreen):
//
//   bench_startup [rounds]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

// Milliseconds from the start of `program` until it reports its first paint;
// negative when it ended or never painted within a minute.
double untilFirstPaint(const QString &program)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        environment.insert(QString::fromLatin1(name), folder);
    }
    environment.insert("TMPDIR", home.path());
    environment.insert("QT_LOGGING_RULES", "qt.widgets.painting=true");
    if (!environment.contains("DISPLAY") && !environment.contains("QT_QPA_PLATFORM"))
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, QStringList());
    QByteArray output;
    double painted = -1;
    while (clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        output += process.readAll();
        if (output.contains("Painting and flushing dirty")) {
            painted = clock.nsecsElapsed() / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished();
    return painted;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = QDir(folder + "/../../bin").absoluteFilePath("Halcrest");
    const QString reference = folder + "/startup_reference";
    QVector<double> programTimes;
    QVector<double> referenceTimes;
    for (int round = 0; round < rounds; ++round) {
        // The order flips each round, so neither always finds the caches warm.
        for (int turn = 0; turn < 2; ++turn) {
            const bool programTurn = (round + turn) % 2 == 0;
            const double ms = untilFirstPaint(programTurn ? program : reference);
            if (ms < 0) {
                std::fprintf(stderr, "%s did not paint\n",
                             qPrintable(programTurn ? program : reference));
                return 1;
            }
            (programTurn ? programTimes : referenceTimes) << ms;
        }
        std::printf("round %d: program %.1f ms, reference %.1f ms\n", round + 1,
                    programTimes.last(), referenceTimes.last());
        std::fflush(stdout);
    }
    const double programMs = median(programTimes);
    const double referenceMs = median(referenceTimes);
    std::printf("\nmedians: program %.1f ms, minimal Qt widgets program %.1f ms\n", programMs,
                referenceMs);
    std::printf("start-up until the first paint / reference = %.2f (at most 1.20 wanted)\n",
                programMs / referenceMs);
    return 0;
}
