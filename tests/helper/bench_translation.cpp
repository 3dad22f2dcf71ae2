// Times the helper's translation of 500 cues against the translation engine
// alone on the same text, run after run in turn, and prints the medians and
// their ratio. Usage: bench_translation [helper program] [runs]
#include "HelperTestSupport.h"

#include "helper/ApertiumTranslator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int Cues = 500;

const char *const Sentences[] = {
    "The birch canoe slid on the smooth planks.",  "Glue the sheet to the dark blue background.",
    "It's easy to tell the depth of a well.",      "These days a chicken leg is a rare dish.",
    "Rice is often served in round bowls.",        "The juice of lemons makes fine punch.",
    "The box was thrown beside the parked truck.", "Four hours of steady work faced us.",
    "A large size in stockings is hard to sell.",  "The boy was there when the sun rose."};
const int SentenceCount = sizeof Sentences / sizeof Sentences[0];

// Seconds from start to end of a program, or -1 when it failed.
double timeRun(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted())
        return -1;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return seconds;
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
    if (engine.isEmpty() || !work.isValid()) {
        std::fprintf(stderr, "needs the apertium program and a temporary folder\n");
        return 1;
    }

    QByteArray srt;
    QStringList texts;
    for (int i = 0; i < Cues; ++i) {
        const QString text =
            QStringLiteral("%1\n%2").arg(QLatin1String(Sentences[i % SentenceCount]),
                                         QLatin1String(Sentences[(i * 7 + 3) % SentenceCount]));
        texts << text;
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
    if (!file.open(QIODevice::WriteOnly) || file.write(srt) != srt.size())
        return 1;
    file.close();
    // The engine alone gets exactly what the helper hands it.
    const QByteArray html = ApertiumTranslator::toHtml(texts);

    QVector<double> helperTimes;
    QVector<double> engineTimes;
    for (int run = 0; run < runs; ++run) {
        const double helperSeconds =
            timeRun(helper,
                    HelperTestSupport::translation(QStringLiteral("es"), file.fileName(),
                                                   work.filePath(QStringLiteral("cues.json"))),
                    QByteArray());
        const double engineSeconds = timeRun(engine,
                                             {QStringLiteral("-u"), QStringLiteral("-f"),
                                              QStringLiteral("html"), QStringLiteral("eng-spa")},
                                             html);
        if (helperSeconds < 0 || engineSeconds < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        helperTimes << helperSeconds;
        engineTimes << engineSeconds;
    }
    const double helperMedian = HelperTestSupport::median(helperTimes);
    const double engineMedian = HelperTestSupport::median(engineTimes);
    std::printf("translation of %d cues into Spanish, median of %d runs each\n", Cues, runs);
    std::printf("  helper:        %.3f s\n", helperMedian);
    std::printf("  engine alone:  %.3f s\n", engineMedian);
    std::printf("  ratio:         %.2f (goal: at most 1.10)\n", helperMedian / engineMedian);
    return 0;
}
