// Writes a settings file ten times in a row, as a save of a project writes
// its description, while the system's temporary folder (one of the places
// the settings' drafts may go, and whose leftovers each write clears) holds
// 100,000 entries, against the same writes with that folder empty, in turns
// that flip order each round; prints the medians of one write and their
// ratio.
//
// Built, not run by CTest. Run it in a scratch home, with the folder to
// work in (by default the build's bench-media folder):
//   tests/isolate.sh build/tests/bin/bench_settingswrite [rounds] [folder] [entries]
#include "common/WholeFile.h"

#include "BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? QString(argv[1]).toInt() : 7;
    const QString root = (argc > 2 ? QString(argv[2]) : BenchmarkSupport::generatedMediaFolder()) +
                         "/settingswrite-" + QString::number(::getpid());
    const int entries = argc > 3 ? QString(argv[3]).toInt() : 100000;
    const QString crowded = root + "/crowded";
    const QString empty = root + "/empty";
    const QString runtime = root + "/runtime";
    const QString project = root + "/project";
    for (const QString &folder : {crowded, empty, runtime, project})
        QDir().mkpath(folder);
    for (int i = 0; i < entries; ++i) {
        const QByteArray name = QFile::encodeName(crowded + QString("/work-%1.tmp").arg(i));
        const int handle = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (handle < 0) {
            std::printf("cannot fill %s\n", qPrintable(crowded));
            return 1;
        }
        ::close(handle);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    std::printf("machine load: %s\n", qPrintable(BenchmarkSupport::machineLoad()));

    constexpr int kWrites = 10;
    std::vector<double> inCrowded;
    std::vector<double> inEmpty;
    int written = 0;
    const auto writeAll = [&](bool crowdedTemporaryFolder) {
        qputenv("TMPDIR", QFile::encodeName(crowdedTemporaryFolder ? crowded : empty));
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kWrites; ++i) {
            if (!WholeFile::writeSettings(project + "/Demo.stproj", [&](QSettings &description) {
                    description.setValue("ModifyDate", ++written);
                }))
                std::printf("a write failed\n");
        }
        (crowdedTemporaryFolder ? inCrowded : inEmpty)
            .push_back(clock.nsecsElapsed() / 1e6 / kWrites);
    };
    for (int round = 0; round < rounds; ++round) {
        writeAll(round % 2 == 0);
        writeAll(round % 2 != 0);
    }
    QDir(root).removeRecursively();
    const double crowdedMs = BenchmarkSupport::median(inCrowded);
    const double emptyMs = BenchmarkSupport::median(inEmpty);
    std::printf("a settings write with %d entries in the temporary folder: %.2f ms, with none "
                "%.2f ms, ratio %.2f\n",
                entries, crowdedMs, emptyMs, crowdedMs / emptyMs);
    return 0;
}
