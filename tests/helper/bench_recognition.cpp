// Times the helper's speech recognition of a long synthetic recording on one
// core and on two, against the speech engine's own command-line decoder
// (pocketsphinx_continuous, same model, one core) on the same recording. The
// three take turns, the order flipped every round, on the machine's quietest
// cores (taskset). Prints seconds of sound per second for each and their
// ratios, where the helper's time went (loading the decoders, waiting for the
// last stretch), the decoders' memory, the word error of each against the
// text spoken, and whether the helper's words are the same on 1 and 2 cores.
// Usage: bench_recognition [helper program] [runs]
#include "BenchmarkSupport.h"
#include "HelperTestSupport.h"

#include "helper/SpeechRecognizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Timed
{
    double seconds = -1;
    double cpuSeconds = 0;
    QString summary; // the helper's last line
    QByteArray srt;  // the helper's result, or the reference's words
};

// Runs `program` bound to `cores`, timing it; -1 seconds when it failed.
Timed timeOnCores(const QString &cores, const QString &program, const QStringList &arguments)
{
    Timed timed;
    const double cpuBefore = BenchmarkSupport::childProcessorSeconds();
    QElapsedTimer timer;
    timer.start();
    const HelperTestSupport::Run run = HelperTestSupport::run(
        QStringList{QStringLiteral("-c"), cores, program} + arguments, QStringLiteral("taskset"));
    timed.seconds = timer.nsecsElapsed() / 1e9;
    timed.cpuSeconds = BenchmarkSupport::childProcessorSeconds() - cpuBefore;
    if (run.exitCode != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), qPrintable(run.errors));
        timed.seconds = -1;
    }
    timed.summary = run.output.trimmed().split(QLatin1Char('\n')).last();
    timed.srt = run.output.toUtf8();
    return timed;
}

Timed recognise(const QString &helper, const QString &cores, const QString &wav, const QString &srt)
{
    QFile::remove(srt);
    Timed timed = timeOnCores(cores, helper,
                              HelperTestSupport::recognition(QStringLiteral("bcutasr"), wav, srt));
    QFile file(srt);
    timed.srt = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return timed;
}

// The engine's own decoder with its defaults, the same model as the helper.
Timed reference(const QString &program, const QString &cores, const QString &wav)
{
    const QStringList model = SpeechRecognizer::modelPaths();
    return timeOnCores(cores, program,
                       {QStringLiteral("-infile"), wav, QStringLiteral("-hmm"), model.value(0),
                        QStringLiteral("-lm"), model.value(1), QStringLiteral("-dict"),
                        model.value(2), QStringLiteral("-logfn"), QStringLiteral("/dev/null")});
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

// The words of a text, lower case, without punctuation; SRT numbers and time
// lines are left out.
QStringList words(const QString &text)
{
    static const QRegularExpression timeLine(QStringLiteral("^[0-9:,.]+ --> [0-9:,.]+$"));
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression punctuation(QStringLiteral("[^a-z' ]"));
    QStringList found;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (timeLine.match(trimmed).hasMatch() || number.match(trimmed).hasMatch())
            continue;
        found << trimmed.toLower()
                     .replace(punctuation, QStringLiteral(" "))
                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return found;
}

// Word error rate of `heard` against `spoken`, in percent: the fewest words
// put in, left out or changed, over the words spoken.
double wordError(const QStringList &spoken, const QStringList &heard)
{
    std::vector<int> row(heard.size() + 1);
    for (int j = 0; j <= heard.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= spoken.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= heard.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (spoken.at(i - 1) == heard.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return spoken.isEmpty() ? 0 : 100.0 * row[heard.size()] / spoken.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const HelperTestSupport::BenchmarkOptions options =
        HelperTestSupport::benchmarkOptions(application.arguments(), 3);
    const QString &helper = options.helper;
    const int runs = options.runs;
    const QString two = BenchmarkSupport::quietCores(2);
    const QString one = two.section(QLatin1Char(','), 0, 0);
    const QString engine =
        QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous"));
    QTemporaryDir work;
    if (two.isEmpty() || !work.isValid() || engine.isEmpty()) {
        std::fprintf(stderr, "needs two cores, a temporary folder and pocketsphinx_continuous "
                             "(scripts/install-deps.sh installs it)\n");
        return 1;
    }
    // Continuous speech, as a narrator reads: the sentences twice over.
    const QStringList sentences = HelperTestSupport::sentences();
    const QString spoken = (sentences + sentences).join(QLatin1Char(' '));
    const QString wav = work.filePath(QStringLiteral("speech.wav"));
    const qint64 lengthMs = HelperTestSupport::speak(spoken, QStringLiteral("slt"), wav);
    if (lengthMs <= 0) {
        std::fprintf(stderr, "could not make the speech (flite and ffmpeg)\n");
        return 1;
    }
    const double audioSeconds = lengthMs / 1000.0;

    const QString loadBefore = BenchmarkSupport::machineLoad();
    // [1 core, 2 cores, reference] each.
    std::vector<double> wall[3];
    std::vector<double> cpu[3];
    // Where the helper's time went, as it tells it: [1 core, 2 cores] each.
    std::vector<double> loading[2];
    std::vector<double> decodingFrom[2];
    std::vector<double> idleAtEnd[2];
    Timed last[3];
    bool sameWords = true;
    const std::function<Timed()> contenders[3] = {
        [&] { return recognise(helper, one, wav, work.filePath(QStringLiteral("one.srt"))); },
        [&] { return recognise(helper, two, wav, work.filePath(QStringLiteral("two.srt"))); },
        [&] { return reference(engine, one, wav); }};
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 3; ++turn) {
            const int which = run % 2 == 0 ? turn : 2 - turn;
            last[which] = contenders[which]();
            if (last[which].seconds < 0)
                return 1;
            wall[which].push_back(last[which].seconds);
            cpu[which].push_back(last[which].cpuSeconds);
        }
        sameWords = sameWords && last[0].srt == last[1].srt;
        for (int i = 0; i < 2; ++i) {
            loading[i].push_back(seconds(last[i].summary, QStringLiteral("loading a decoder: ")));
            decodingFrom[i].push_back(seconds(last[i].summary, QStringLiteral("decoding from ")));
            idleAtEnd[i].push_back(seconds(last[i].summary, QStringLiteral("idle at the end: ")));
        }
    }
    double rate[3];
    for (int i = 0; i < 3; ++i)
        rate[i] = audioSeconds / BenchmarkSupport::median(wall[i]);
    const QStringList said = words(spoken);
    std::printf("recognition of %.1f s of speech, median of %d rounds, order flipped each round\n",
                audioSeconds, runs);
    std::printf("  machine load: %s before, %s after, on %d cores\n", qPrintable(loadBefore),
                qPrintable(BenchmarkSupport::machineLoad()), QThread::idealThreadCount());
    const char *const names[3] = {"helper, 1 core ", "helper, 2 cores",
                                  "pocketsphinx_continuous, 1 core"};
    const QString cores[3] = {one, two, one};
    for (int i = 0; i < 3; ++i) {
        std::printf("  %s (%s): %5.2f s, %5.1f s of sound per second, %5.2f s of processor, "
                    "word error %.1f %%%s\n",
                    names[i], qPrintable(cores[i]), BenchmarkSupport::median(wall[i]), rate[i],
                    BenchmarkSupport::median(cpu[i]),
                    wordError(said, words(QString::fromUtf8(last[i].srt))),
                    i == 1 ? " (goal: at least 12 s/s)" : "");
    }
    std::printf("  ratios: helper 2 cores / 1 core %.2f; helper 1 core / reference %.2f; "
                "helper 2 cores / reference %.2f\n",
                rate[1] / rate[0], rate[0] / rate[2], rate[1] / rate[2]);
    for (int i = 0; i < 2; ++i) {
        std::printf("  %s: loading a decoder %.2f s, decoding from %.2f s, idle at the end %.2f s "
                    "(first thread out of work)\n",
                    i == 0 ? "1 core " : "2 cores", BenchmarkSupport::median(loading[i]),
                    BenchmarkSupport::median(decodingFrom[i]),
                    BenchmarkSupport::median(idleAtEnd[i]));
    }
    std::printf("  decoding threads on 2 cores: %s; memory: %s MB for each decoder, "
                "peak %s MB (1 core: peak %s MB)\n",
                qPrintable(field(last[1].summary, QStringLiteral("threads: (\\d+)"))),
                qPrintable(field(last[1].summary, QStringLiteral("(\\d+) MB for each"))),
                qPrintable(field(last[1].summary, QStringLiteral("(\\d+) MB at the most"))),
                qPrintable(field(last[0].summary, QStringLiteral("(\\d+) MB at the most"))));
    std::printf("  helper's words on 1 and 2 cores: %s\n", sameWords ? "identical" : "DIFFERENT");
    return sameWords ? 0 : 1;
}
