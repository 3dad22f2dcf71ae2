// Times the helper's speech recognition of a long synthetic recording on one
// core and on two (taskset), run after run in turn, and prints seconds of
// sound per second for each, their ratio, where the time went (loading the
// decoders, waiting for the last stretch), the decoders' memory and whether
// the words are the same. Usage: bench_recognition [helper program] [runs]
#include "HelperTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>

namespace {

double childCpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timed
{
    double seconds = -1;
    double cpuSeconds = 0;
    QString summary; // the helper's last line
    QByteArray srt;
};

Timed recognise(const QString &helper, const QString &cores, const QString &wav, const QString &srt)
{
    Timed timed;
    QFile::remove(srt);
    const double cpuBefore = childCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const HelperTestSupport::Run run = HelperTestSupport::run(
        QStringList{QStringLiteral("-c"), cores, helper} +
            HelperTestSupport::recognition(QStringLiteral("bcutasr"), wav, srt),
        QStringLiteral("taskset"));
    timed.seconds = timer.nsecsElapsed() / 1e9;
    timed.cpuSeconds = childCpuSeconds() - cpuBefore;
    if (run.exitCode != 0) {
        std::fprintf(stderr, "the helper failed: %s\n", qPrintable(run.errors));
        timed.seconds = -1;
        return timed;
    }
    timed.summary = run.output.trimmed().split(QLatin1Char('\n')).last();
    QFile file(srt);
    if (file.open(QIODevice::ReadOnly))
        timed.srt = file.readAll();
    return timed;
}

QString field(const QString &summary, const QString &pattern)
{
    return QRegularExpression(pattern).match(summary).captured(1);
}

// A time in the helper's summary, "<label>0.52 s", or -1 when missing.
double seconds(const QString &summary, const QString &label)
{
    const QString found =
        field(summary, QRegularExpression::escape(label) + QStringLiteral("([0-9.]+) s"));
    return found.isEmpty() ? -1 : found.toDouble();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const HelperTestSupport::BenchmarkOptions options =
        HelperTestSupport::benchmarkOptions(application.arguments(), 3);
    const QString &helper = options.helper;
    const int runs = options.runs;
    const QString one = HelperTestSupport::cores(1);
    const QString two = HelperTestSupport::cores(2);
    QTemporaryDir work;
    if (two.isEmpty() || !work.isValid()) {
        std::fprintf(stderr, "needs two cores and a temporary folder\n");
        return 1;
    }
    // Continuous speech, as a narrator reads: the sentences twice over.
    const QStringList sentences = HelperTestSupport::sentences();
    const QString wav = work.filePath(QStringLiteral("speech.wav"));
    const qint64 lengthMs = HelperTestSupport::speak((sentences + sentences).join(QLatin1Char(' ')),
                                                     QStringLiteral("slt"), wav);
    if (lengthMs <= 0) {
        std::fprintf(stderr, "could not make the speech (flite and ffmpeg)\n");
        return 1;
    }
    const double audioSeconds = lengthMs / 1000.0;

    const QString loadBefore = HelperTestSupport::machineLoad();
    QVector<double> oneCore;
    QVector<double> twoCores;
    QVector<double> oneCoreCpu;
    QVector<double> twoCoresCpu;
    // Where the time went, as the helper tells it: [1 core, 2 cores] each.
    QVector<double> loading[2];
    QVector<double> decodingFrom[2];
    QVector<double> idleAtEnd[2];
    Timed lastOne;
    Timed lastTwo;
    bool sameWords = true;
    for (int run = 0; run < runs; ++run) {
        lastOne = recognise(helper, one, wav, work.filePath(QStringLiteral("one.srt")));
        lastTwo = recognise(helper, two, wav, work.filePath(QStringLiteral("two.srt")));
        if (lastOne.seconds < 0 || lastTwo.seconds < 0)
            return 1;
        oneCore << lastOne.seconds;
        twoCores << lastTwo.seconds;
        oneCoreCpu << lastOne.cpuSeconds;
        twoCoresCpu << lastTwo.cpuSeconds;
        sameWords = sameWords && lastOne.srt == lastTwo.srt;
        const Timed *both[2] = {&lastOne, &lastTwo};
        for (int i = 0; i < 2; ++i) {
            loading[i] << seconds(both[i]->summary, QStringLiteral("loading a decoder: "));
            decodingFrom[i] << seconds(both[i]->summary, QStringLiteral("decoding from "));
            idleAtEnd[i] << seconds(both[i]->summary, QStringLiteral("idle at the end: "));
        }
    }
    const double oneRate = audioSeconds / HelperTestSupport::median(oneCore);
    const double twoRate = audioSeconds / HelperTestSupport::median(twoCores);
    std::printf("recognition of %.1f s of speech, median of %d runs each\n", audioSeconds, runs);
    std::printf("  machine load: %s before, %s after, on %d cores\n", qPrintable(loadBefore),
                qPrintable(HelperTestSupport::machineLoad()), QThread::idealThreadCount());
    std::printf("  1 core  (%s): %5.2f s, %5.1f s of sound per second\n", qPrintable(one),
                HelperTestSupport::median(oneCore), oneRate);
    std::printf("  2 cores (%s): %5.2f s, %5.1f s of sound per second (goal: at least 12)\n",
                qPrintable(two), HelperTestSupport::median(twoCores), twoRate);
    std::printf("  ratio 2 cores / 1 core: %.2f\n", twoRate / oneRate);
    // Processor time does not depend on what else the machine runs: the
    // second decoder's load shows as the difference.
    std::printf("  processor time: %.2f s on 1 core, %.2f s on 2 cores\n",
                HelperTestSupport::median(oneCoreCpu), HelperTestSupport::median(twoCoresCpu));
    for (int i = 0; i < 2; ++i) {
        std::printf("  %s: loading a decoder %.2f s, decoding from %.2f s, idle at the end %.2f s "
                    "(first thread out of work)\n",
                    i == 0 ? "1 core " : "2 cores", HelperTestSupport::median(loading[i]),
                    HelperTestSupport::median(decodingFrom[i]),
                    HelperTestSupport::median(idleAtEnd[i]));
    }
    std::printf("  decoding threads on 2 cores: %s; memory: %s MB for each decoder, "
                "peak %s MB (1 core: peak %s MB)\n",
                qPrintable(field(lastTwo.summary, QStringLiteral("threads: (\\d+)"))),
                qPrintable(field(lastTwo.summary, QStringLiteral("(\\d+) MB for each"))),
                qPrintable(field(lastTwo.summary, QStringLiteral("(\\d+) MB at the most"))),
                qPrintable(field(lastOne.summary, QStringLiteral("(\\d+) MB at the most"))));
    std::printf("  words on 1 and 2 cores: %s\n", sameWords ? "identical" : "DIFFERENT");
    return sameWords ? 0 : 1;
}
