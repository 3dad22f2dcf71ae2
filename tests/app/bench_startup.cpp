// Start-up until the first paint: the program (which shows its start page)
// against a minimal Qt widgets program (startup_reference) until its first
// paint, each start in a fresh scratch home. The program asks Qt for no
// OpenGL integration, so the headline reference is the minimal program
// started the same way; the minimal program with Qt's defaults (which loads
// the OpenGL driver under X11) is shown beside it. The three take turns in an
// order that changes every round. The first paint is Qt's own "Painting and
// flushing dirty" message (logging category qt.widgets.painting), read from
// the output. Prints each round and the ratios of the medians. Not a test:
// run by hand, headless or under a display (DISPLAY set: the X11 platform,
// where the OpenGL driver matters; else offscreen):
//
//   bench_startup [rounds]      (15 rounds unless given: a start varies by a
//                               few milliseconds from one to the next)
#include "BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

struct Contender
{
    const char *name;
    QString program;
    bool withoutOpenGl;
    std::vector<double> times;
};

// Milliseconds from the start of `program` until it reports its first paint;
// negative when it ended or never painted within a minute.
double untilFirstPaint(const QString &program, bool withoutOpenGl)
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
    // What the program sets for itself; the program is always run without it,
    // so that a user's own setting can never decide its figure.
    environment.remove("QT_XCB_GL_INTEGRATION");
    if (withoutOpenGl)
        environment.insert("QT_XCB_GL_INTEGRATION", "none");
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = QDir(folder + "/../../bin").absoluteFilePath("Halcrest");
    const QString reference = folder + "/startup_reference";
    std::array<Contender, 3> contenders{{{"program", program, false, {}},
                                         {"reference without OpenGL", reference, true, {}},
                                         {"reference with Qt's defaults", reference, false, {}}}};
    const bool x11 =
        qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    // The starts run on the two least busy cores: on a busy machine the
    // others' work would otherwise decide the figures.
    const QString cores = BenchmarkSupport::quietCores(2);
    const bool bound = BenchmarkSupport::bindToCores(cores);
    std::printf("platform: %s; machine load %s, %d cores; starts on cores %s\n",
                x11 ? "X11" : "offscreen (the OpenGL driver plays no part)",
                qPrintable(BenchmarkSupport::machineLoad()), QThread::idealThreadCount(),
                bound ? qPrintable(cores) : "of any");

    for (int round = 0; round < rounds; ++round) {
        // Each takes each place in turn: rotated every round, reversed every other.
        std::array<int, 3> order{0, 1, 2};
        std::rotate(order.begin(), order.begin() + round % 3, order.end());
        if (round % 2 == 1)
            std::reverse(order.begin(), order.end());
        for (int index : order) {
            Contender &contender = contenders[size_t(index)];
            const double ms = untilFirstPaint(contender.program, contender.withoutOpenGl);
            if (ms < 0) {
                std::fprintf(stderr, "%s did not paint\n", qPrintable(contender.program));
                return 1;
            }
            contender.times.push_back(ms);
        }
        std::printf("round %d: program %.1f ms, reference without OpenGL %.1f ms, with Qt's "
                    "defaults %.1f ms\n",
                    round + 1, contenders[0].times.back(), contenders[1].times.back(),
                    contenders[2].times.back());
        std::fflush(stdout);
    }
    const double programMs = BenchmarkSupport::median(contenders[0].times);
    const double withoutOpenGlMs = BenchmarkSupport::median(contenders[1].times);
    const double defaultsMs = BenchmarkSupport::median(contenders[2].times);
    std::printf("\nmedians: program %.1f ms, minimal Qt widgets program without OpenGL %.1f ms, "
                "with Qt's defaults %.1f ms\n",
                programMs, withoutOpenGlMs, defaultsMs);
    std::printf("start-up until the first paint / reference without OpenGL = %.2f "
                "(at most 1.20 wanted)\n",
                programMs / withoutOpenGlMs);
    std::printf("  (against the reference with Qt's defaults: %.2f)\n", programMs / defaultsMs);
    std::printf("machine load after: %s\n", qPrintable(BenchmarkSupport::machineLoad()));
    return 0;
}
