// Times the helper's translation of 500 cues against the translation engine
// alone on the same text, in turns whose order flips every round, both bound
// to the machine's two quietest cores, and prints the medians of wall and
// processor time (the program's and its children's) and their ratios.
// Usage: bench_translation [helper program] [runs]
#include "BenchmarkSupport.h"
#include "HelperTestSupport.h"

#include "helper/ApertiumTranslator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The number of cues written to the SRT file the helper translates.
const int Cues = 500;

// Each cue is two of these lines, chosen by the cue's index.
const char *const Sentences[] = {
    "The birch canoe slid on the smooth planks.",  "Glue the sheet to the dark blue background.",
    "It's easy to tell the depth of a well.",      "These days a chicken leg is a rare dish.",
    "Rice is often served in round bowls.",        "The juice of lemons makes fine punch.",
    "The box was thrown beside the parked truck.", "Four hours of steady work faced us.",
    "A large size in stockings is hard to sell.",  "The boy was there when the sun rose."};
// Counts the sentences from the array's size, so adding a sentence needs no other change.
const int SentenceCount = sizeof Sentences / sizeof Sentences[0];

struct Timing
{
    double seconds = -1; // from start to end, -1 when the program failed
    // Processor seconds that child processes used during the run, the difference of
    // childProcessorSeconds before and after.
    double processor = 0;
};

// Starts the program, writes `input` to its standard input and closes that input, then waits with
// no time limit. `seconds` stays -1 unless the program exits normally with code 0. `processor` is
// measured even for a failed run.
Timing timeRun(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    Timing timing;
    const double processorBefore = BenchmarkSupport::childProcessorSeconds();
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // A program that never starts returns -1 seconds and no processor time.
    if (!process.waitForStarted())
        return timing;
    process.write(input);
    // Closing the input ends it for the program; one that reads to the end would otherwise never
    // finish, and the unlimited wait would hang.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    timing.processor = BenchmarkSupport::childProcessorSeconds() - processorBefore;
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        timing.seconds = seconds;
    return timing;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const HelperTestSupport::BenchmarkOptions options =
        HelperTestSupport::benchmarkOptions(application.arguments(), 7);
    const QString &helper = options.helper;
    const int runs = options.runs;
    const QString engine = QStandardPaths::findExecutable(QStringLiteral("apertium"));
    QTemporaryDir work;
    const QString cores = BenchmarkSupport::quietCores(2);
    // The benchmark stops before writing anything when apertium is missing, the folder cannot be
    // made or this process cannot be bound to the two quietest cores.
    if (engine.isEmpty() || !work.isValid() || !BenchmarkSupport::bindToCores(cores)) {
        std::fprintf(stderr, "needs the apertium program, a temporary folder and two cores\n");
        return 1;
    }

    QByteArray srt;
    QStringList texts;
    // Cue i holds sentences i % 10 and (i * 7 + 3) % 10; cue 1, for example, holds sentences 1 and
    // 0.
    for (int i = 0; i < Cues; ++i) {
        const QString text =
            QStringLiteral("%1\n%2").arg(QLatin1String(Sentences[i % SentenceCount]),
                                         QLatin1String(Sentences[(i * 7 + 3) % SentenceCount]));
        texts << text;
        // Cue i starts at second 3i and ends 2.5 s later. Cue 25 starts at second 75, written
        // 00:01:15,000 --> 00:01:17,500. Seconds that are multiples of 3 stay at 57 or below, so
        // the end stays under 60; the last cue starts at 00:24:57.
        const int second = i * 3;
        srt += QStringLiteral("%1\n00:%2:%3,000 --> 00:%2:%4,500\n%5\n\n")
                   .arg(i + 1)
                   .arg(second / 60, 2, 10, QLatin1Char('0'))
                   .arg(second % 60, 2, 10, QLatin1Char('0'))
                   .arg(second % 60 + 2, 2, 10, QLatin1Char('0'))
                   .arg(text)
                   .toUtf8();
    }
    QFile file(work.filePath(QStringLiteral("cues.srt")));
    // A file that cannot be opened, or a short write, ends the benchmark with 1 before any timing.
    if (!file.open(QIODevice::WriteOnly) || file.write(srt) != srt.size())
        return 1;
    file.close();
    // The engine alone gets exactly what the helper hands it.
    const QByteArray html = ApertiumTranslator::toHtml(texts);

    const QString loadBefore = BenchmarkSupport::machineLoad();
    // The helper reads the SRT file and writes JSON, so it is given no standard input.
    const auto helperRun = [&] {
        return timeRun(helper,
                       HelperTestSupport::translation(QStringLiteral("es"), file.fileName(),
                                                      work.filePath(QStringLiteral("cues.json"))),
                       QByteArray());
    };
    // The engine gets the HTML on its standard input, with the eng-spa pair.
    const auto engineRun = [&] {
        return timeRun(engine,
                       {QStringLiteral("-u"), QStringLiteral("-f"), QStringLiteral("html"),
                        QStringLiteral("eng-spa")},
                       html);
    };
    std::vector<double> helperTimes, engineTimes, helperWork, engineWork;
    for (int run = 0; run < runs; ++run) {
        Timing helperTiming;
        Timing engineTiming;
        // Even rounds run the helper first and odd rounds the engine, so each goes first in about
        // half the rounds.
        if (run % 2 == 0) {
            helperTiming = helperRun();
            engineTiming = engineRun();
        } else {
            engineTiming = engineRun();
            helperTiming = helperRun();
        }
        // A single failed run ends the benchmark with 1, and no medians are printed.
        if (helperTiming.seconds < 0 || engineTiming.seconds < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        helperTimes.push_back(helperTiming.seconds);
        engineTimes.push_back(engineTiming.seconds);
        helperWork.push_back(helperTiming.processor);
        engineWork.push_back(engineTiming.processor);
    }
    const double helperMedian = BenchmarkSupport::median(helperTimes);
    const double engineMedian = BenchmarkSupport::median(engineTimes);
    const double helperProcessor = BenchmarkSupport::median(helperWork);
    const double engineProcessor = BenchmarkSupport::median(engineWork);
    std::printf("translation of %d cues into Spanish, median of %d rounds, order flipped each "
                "round, on cores %s\n",
                Cues, runs, qPrintable(cores));
    std::printf("  machine load: %s before, %s after, on %d cores\n", qPrintable(loadBefore),
                qPrintable(BenchmarkSupport::machineLoad()), QThread::idealThreadCount());
    std::printf("                 wall      processor\n");
    std::printf("  helper:        %.3f s   %.3f s\n", helperMedian, helperProcessor);
    std::printf("  engine alone:  %.3f s   %.3f s\n", engineMedian, engineProcessor);
    // A ratio above 1 means the helper took longer than the engine alone; 1.10 allows it 10 %
    // more.
    std::printf("  ratio:         %.2f      %.2f   (goal: at most 1.10)\n",
                helperMedian / engineMedian, helperProcessor / engineProcessor);
    // On a busy machine the fastest run of each is the one least held up by
    // the others.
    const double helperFastest = *std::min_element(helperTimes.begin(), helperTimes.end());
    // Both lists have at least one entry, because runs is at least 1, so min_element never returns
    // an end iterator here.
    const double engineFastest = *std::min_element(engineTimes.begin(), engineTimes.end());
    std::printf("  fastest runs:  helper %.3f s, engine alone %.3f s, ratio %.2f\n", helperFastest,
                engineFastest, helperFastest / engineFastest);
    return 0;
}
