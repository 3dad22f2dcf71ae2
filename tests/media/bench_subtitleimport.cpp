// The first import of an SRT file of 100,000 cues in a fresh program, as the
// import menu does it, until the row holds every item (a widget for those in
// view) and the loading cover is gone; against the shared reader core
// (SrtFormat) reading the same file, its best of three reads. Every round
// starts this program twice more, once per side, in flipped order; a side
// sets up the same window first, so only the import or the reads are
// measured. Prints the medians of the processor time (all threads) and of
// the wall time, their ratios to the reader's (at most 20 wanted) and the
// longest stall of the interface thread during the import (how late a 10 ms
// timer fires; at most 100 ms wanted). Not a test: run by hand, headless in
// a scratch home:
//
//   tests/isolate.sh build/tests/bin/bench_subtitleimport [cues] [rounds]
#include "BenchmarkSupport.h"
#include "MediaTestSupport.h"
#include "StallTicker.h"

#include "common/SrtFormat.h"
#include "engine/CItemlistInterface.h"
#include "engine/CRenderInterface.h"
#include "timeline/TrackLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const char *const kChildFlag = "--side";

QString srtTime(qint64 ms)
{
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                             ms / 1000 % 60, ms % 1000);
}

// Cues as a film's file has them: two lines, some markup, non-ASCII words.
QByteArray makeSrt(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        const qint64 start = qint64(i) * 800;
        const QString first = i % 3 == 0 ? QString("<i>Subtitle line number %1</i>").arg(i + 1)
                                         : QString("Subtitle line number %1").arg(i + 1);
        text += QString("%1\n%2 --> %3\n%4\nsecond line, déjà vu 字幕\n\n")
                    .arg(i + 1)
                    .arg(srtTime(start), srtTime(start + 700), first);
    }
    return text.toUtf8();
}

double processorMs()
{
    return BenchmarkSupport::processorSeconds() * 1000.0;
}

struct Side
{
    double cpuMs = 0;
    double wallMs = 0;
    double longestStallMs = 0;
    long pageFaults = 0;
    // The reader's first read in its fresh program, which pays for fresh
    // memory as the first import does.
    double firstCpuMs = 0;
};

// The import, from the call until the row holds every cue and its cover is
// gone, with a 10 ms timer that notes how late it fires.
Side importOnce(MediaTest::MediaFixture &fixture, const QString &path, int count)
{
    TrackLine *line = fixture.subtitleLine();
    Side result;
    StallTicker stalls;
    stalls.restart();

    QElapsedTimer clock;
    clock.start();
    const double cpu = processorMs();
    const long faults = BenchmarkSupport::pageFaults();
    fixture.media.importSubtitle(path);
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!line->isLoading() && line->itemCount() >= count)
            wait.quit();
    });
    poll.start(1);
    wait.exec();
    result.cpuMs = processorMs() - cpu;
    result.wallMs = clock.nsecsElapsed() / 1e6;
    result.longestStallMs = stalls.longestMs();
    result.pageFaults = BenchmarkSupport::pageFaults() - faults;
    if (int(line->SDKTracklist->getItemList()->size()) != count)
        std::fprintf(stderr, "the row holds %zu items, not %d\n",
                     line->SDKTracklist->getItemList()->size(), count);
    return result;
}

Side readOnce(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    const double cpu = processorMs();
    const long faults = BenchmarkSupport::pageFaults();
    SrtDocument document;
    QString error;
    if (!SrtFormat::readFile(path, &document, &error))
        std::fprintf(stderr, "the reader failed: %s\n", qPrintable(error));
    return {processorMs() - cpu, clock.nsecsElapsed() / 1e6, 0,
            BenchmarkSupport::pageFaults() - faults};
}

// The reader's best of three: the first read in a fresh program pays for
// what it sets up once, and the lower figure is the stricter reference. The
// page faults are those of the first read.
Side readBest(const QString &path)
{
    Side best = readOnce(path);
    best.firstCpuMs = best.cpuMs;
    for (int run = 1; run < 3; ++run) {
        const Side again = readOnce(path);
        best.cpuMs = std::min(best.cpuMs, again.cpuMs);
        best.wallMs = std::min(best.wallMs, again.wallMs);
    }
    return best;
}

// One side in this fresh program: the window as the program shows it, given
// time to settle, then the one import or the reads. Prints "side cpu wall
// stall faults first-cpu".
int runSide(const QString &side, const QString &path, int count)
{
    TimelineTest::initResources();
    // The renderer exists in the program: its length follows the row.
    VESDKManager::CRenderInterface::getInstance();
    QTemporaryDir scratch;
    MediaTest::MediaFixture fixture(scratch.filePath("project"));
    fixture.panel.services.window.resize(1106, 676);
    fixture.panel.services.window.show();
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    const Side result = side == "import" ? importOnce(fixture, path, count) : readBest(path);
    std::printf("%s %.3f %.3f %.3f %ld %.3f\n", qPrintable(side), result.cpuMs, result.wallMs,
                result.longestStallMs, result.pageFaults, result.firstCpuMs);
    std::fflush(stdout);
    return 0;
}

bool runChild(const QString &side, const QString &path, int count, Side *result)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {kChildFlag, side, path, QString::number(count)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QStringList fields =
        QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(' ');
    if (fields.size() != 6 || fields.at(0) != side)
        return false;
    *result = {fields.at(1).toDouble(), fields.at(2).toDouble(), fields.at(3).toDouble(),
               fields.at(4).toLong(), fields.at(5).toDouble()};
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 5 && arguments.at(1) == kChildFlag)
        return runSide(arguments.at(2), arguments.at(3), arguments.at(4).toInt());

    const int count = argc > 1 ? std::max(11, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString path =
        BenchmarkSupport::generatedMediaFolder() + QString("/cues-%1.srt").arg(count);
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeSrt(count)) < 0)
            return 1;
    }
    std::printf("machine load %s\n", qPrintable(BenchmarkSupport::machineLoad()));

    std::vector<double> readerCpu, readerWall, importCpu, importWall, stalls, readerFaults,
        importFaults, readerFirstCpu;
    for (int round = 0; round < rounds; ++round) {
        Side reader;
        Side import;
        for (int turn = 0; turn < 2; ++turn) {
            const bool readerTurn = (round + turn) % 2 == 0;
            if (!runChild(readerTurn ? "reader" : "import", path, count,
                          readerTurn ? &reader : &import)) {
                std::fprintf(stderr, "a side failed\n");
                return 1;
            }
        }
        readerCpu.push_back(reader.cpuMs);
        readerWall.push_back(reader.wallMs);
        importCpu.push_back(import.cpuMs);
        importWall.push_back(import.wallMs);
        stalls.push_back(import.longestStallMs);
        readerFaults.push_back(reader.pageFaults);
        readerFirstCpu.push_back(reader.firstCpuMs);
        importFaults.push_back(import.pageFaults);
        std::printf("round %d: reader %.1f ms cpu, %.1f ms wall (first read: %.1f ms cpu, %ld "
                    "page faults) | first import %.1f ms cpu, %.1f ms wall, %ld page faults, "
                    "longest stall %.1f ms\n",
                    round + 1, reader.cpuMs, reader.wallMs, reader.firstCpuMs, reader.pageFaults,
                    import.cpuMs, import.wallMs, import.pageFaults, import.longestStallMs);
        std::fflush(stdout);
    }
    using BenchmarkSupport::median;
    std::printf("\n%d cues, first in a fresh program (medians of %d rounds, machine load %s):\n",
                count, rounds, qPrintable(BenchmarkSupport::machineLoad()));
    std::printf("reader %.1f ms cpu, %.1f ms wall | import %.1f ms cpu, %.1f ms wall\n",
                median(readerCpu), median(readerWall), median(importCpu), median(importWall));
    std::printf("page faults (pages touched first): the reader's first read %.0f, the import "
                "%.0f\n",
                median(readerFaults), median(importFaults));
    std::printf("import / reader = %.2f on the processor, %.2f on the wall clock (at most 20 "
                "wanted)\n",
                median(importCpu) / median(readerCpu), median(importWall) / median(readerWall));
    std::printf("import / the reader's first read in its fresh program = %.2f on the processor "
                "(%.1f ms)\n",
                median(importCpu) / median(readerFirstCpu), median(readerFirstCpu));
    std::printf("longest stall %.1f ms median, %.1f ms worst (at most 100 ms wanted)\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    return 0;
}
