// Not a test: times the merge tool's SRT reader on 10,000 cues against the
// line-by-line reader it replaced (kept below) and against ffmpeg reading the
// same file (its demuxer parses every cue: `-map 0 -c copy -f null -`), less
// ffmpeg's own start, measured on a file of one cue. Wall and processor time,
// the order flipped every round.
#include "BenchmarkSupport.h"

#include "common/SrtFormat.h"
#include "tools/MergeVideoSubtitleData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Cue i runs from i*3000 ms to i*3000+2500 ms. The last cue, 9999, starts at 29,997,000 ms (about
// 8 h 20 min), which stays under QTime's 24-hour limit. main exits with 1 unless the new reader
// counts exactly this many.
constexpr int kCues = 10000;
// Even rounds (0, 2, 4, 6, 8) run the readers forward and odd rounds run them backward, so with 9
// rounds the forward order gets one more turn.
constexpr int kRounds = 9;

// The old reader allocates each entry with new, and the caller frees them (qDeleteAll in main).
struct ReferenceEntry
{
    QString text;
    QTime start;
    QTime end;
};

// Reads the times by fixed columns, so it expects "hh:mm:ss,zzz --> hh:mm:ss,zzz": start at 0 to
// 11, five characters of arrow, end at 17 to 28. For example, "00:00:03,000 --> 00:00:05,500"
// gives 3 s and 5.5 s. The comma format is tried first, then the dot, and both times must parse in
// the same format.
bool referenceParseTime(QString &line, QTime &start, QTime &end)
{
    line = line.trimmed();
    const QString startText = line.mid(0, 12);
    const QString endText = line.mid(17, 12);
    for (const QString &format : {QStringLiteral("hh:mm:ss,zzz"), QStringLiteral("hh:mm:ss.zzz")}) {
        const QTime first = QTime::fromString(startText, format);
        const QTime second = QTime::fromString(endText, format);
        if (first.isValid() && second.isValid()) {
            start = first;
            end = second;
            return true;
        }
    }
    return false;
}

// The reader as it was: every line through QTime::fromString.
void referenceReadSrtFile(QList<ReferenceEntry *> &entries, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    ReferenceEntry *current = nullptr;
    QString previous;
    bool firstLine = true;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        // Everything from the first NUL byte on is dropped before decoding.
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        QString line = QString::fromUtf8(bytes);
        // A byte order mark is stripped only from the very first line.
        if (firstLine && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        firstLine = false;
        line = line.trimmed();
        QTime start;
        QTime end;
        // A timing line always opens a new entry, even while an earlier one is still taking text.
        if (referenceParseTime(line, start, end)) {
            current = new ReferenceEntry{QString(), start, end};
            entries.append(current);
        } else if (current && !line.isEmpty()) {
            bool isNumber = false;
            line.toInt(&isNumber, 10);
            // A number of at most six digits right after a blank line is taken as the next cue's
            // index. It closes the current entry, so any text before the next timing line is
            // dropped. A number inside a cue's text (previous line not blank) is kept as text.
            if (isNumber && line.length() <= 6 && previous.isEmpty())
                current = nullptr;
            else if (current->text.isEmpty())
                current->text = line;
            else
                current->text += QLatin1Char('\n') + line;
        }
        // Stored after trimming, even for skipped lines, so the blank-line test above sees each
        // line as read.
        previous = line;
    }
}

struct Timing
{
    double ms = 0;          // wall
    double processorMs = 0; // user and system
};

// ffmpeg reading `path` to its end; a negative time when it failed.
Timing ffmpegRead(const QString &path)
{
    Timing timing;
    const double before = BenchmarkSupport::childProcessorSeconds();
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), {"-v", "error", "-nostdin", "-i", path, "-map", "0",
                                             "-c", "copy", "-f", "null", "-"});
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    timing.ms = ok ? timer.nsecsElapsed() / 1e6 : -1;
    timing.processorMs = (BenchmarkSupport::childProcessorSeconds() - before) * 1000;
    return timing;
}

// Each cue has two lines of text; for i = 2 the cue spans 6000 to 8500 ms.
bool writeSrt(const QString &path, int count)
{
    QVector<SrtCue> cues;
    for (int i = 0; i < count; ++i) {
        cues.append(
            SrtCue{i * 3000LL, i * 3000LL + 2500,
                   QStringLiteral("Line %1 of the subtitle text\nand its second line").arg(i), 0});
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(SrtFormat::toSrt(cues)) >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath("bench.srt");
    const QString onePath = folder.filePath("one.srt");
    if (!writeSrt(path, kCues) || !writeSrt(onePath, 1)) {
        std::fprintf(stderr, "cannot write the SRT files in %s\n", qPrintable(folder.path()));
        return 1;
    }

    // [old reader, new reader, ffmpeg, ffmpeg on one cue]
    std::vector<double> wall[4];
    std::vector<double> processor[4];
    int referenceCount = 0;
    int currentCount = 0;
    // Wall time comes from QElapsedTimer and processor time from the change in
    // BenchmarkSupport::processorSeconds, both around `read` alone.
    const auto inProcess = [](const std::function<void()> &read) {
        Timing timing;
        const double before = BenchmarkSupport::processorSeconds();
        QElapsedTimer timer;
        timer.start();
        read();
        timing.ms = timer.nsecsElapsed() / 1e6;
        timing.processorMs = (BenchmarkSupport::processorSeconds() - before) * 1000;
        return timing;
    };
    // The two in-process readers free their entries inside the timed call, so deletion is counted
    // too. Each turn overwrites its count, so the printed counts are from the last round.
    const std::function<Timing()> readers[4] = {
        [&] {
            return inProcess([&] {
                QList<ReferenceEntry *> old;
                referenceReadSrtFile(old, path);
                referenceCount = old.size();
                qDeleteAll(old);
            });
        },
        [&] {
            return inProcess([&] {
                QList<SrtEntry *> entries;
                MergeVideoSubtitleData::readSrtFile(entries, path);
                currentCount = entries.size();
                qDeleteAll(entries);
            });
        },
        [&] { return ffmpegRead(path); }, [&] { return ffmpegRead(onePath); }};
    const QString loadBefore = BenchmarkSupport::machineLoad();
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 4; ++turn) {
            // Round 0 runs readers 0, 1, 2, 3; round 1 runs 3, 2, 1, 0.
            const int which = round % 2 == 0 ? turn : 3 - turn;
            const Timing timing = readers[which]();
            // Only the ffmpeg readers can give a negative time.
            if (timing.ms < 0) {
                std::fprintf(stderr, "ffmpeg could not read the file\n");
                return 1;
            }
            wall[which].push_back(timing.ms);
            processor[which].push_back(timing.processorMs);
        }
    }
    using BenchmarkSupport::median;
    // ffmpeg's reading time is the median of the whole run less the median of the one-cue run, for
    // example 120 ms - 80 ms = 40 ms. This is a difference of medians, not a median of per-round
    // differences.
    const double ffmpegWall = median(wall[2]) - median(wall[3]);
    const double ffmpegProcessor = median(processor[2]) - median(processor[3]);
    std::printf("SRT reader, %d cues, median of %d rounds, order flipped each round\n", kCues,
                kRounds);
    std::printf("  machine load: %s before, %s after\n", qPrintable(loadBefore),
                qPrintable(BenchmarkSupport::machineLoad()));
    std::printf("                         wall ms   processor ms\n");
    std::printf("  old reader:           %8.1f   %8.1f  (%d cues)\n", median(wall[0]),
                median(processor[0]), referenceCount);
    std::printf("  new reader:           %8.1f   %8.1f  (%d cues; goal: under 50 ms)\n",
                median(wall[1]), median(processor[1]), currentCount);
    std::printf("  ffmpeg, whole run:    %8.1f   %8.1f\n", median(wall[2]), median(processor[2]));
    std::printf("  ffmpeg, one cue:      %8.1f   %8.1f  (its start)\n", median(wall[3]),
                median(processor[3]));
    std::printf("  ffmpeg, reading:      %8.1f   %8.1f  (whole run less its start)\n", ffmpegWall,
                ffmpegProcessor);
    std::printf("  new / old:            %8.3f   %8.3f\n", median(wall[1]) / median(wall[0]),
                median(processor[1]) / median(processor[0]));
    std::printf("  new / ffmpeg reading: %8.3f   %8.3f\n", median(wall[1]) / ffmpegWall,
                median(processor[1]) / ffmpegProcessor);
    // The exit code checks only the new reader's cue count; the 50 ms goal is printed but not
    // enforced.
    return currentCount == kCues ? 0 : 1;
}
