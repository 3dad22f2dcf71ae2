// Not a test: how soon a Burn-In of a large broadcast recording gets going,
// and how much memory the media tool takes to get there. The recording is an
// MPEG-TS of 1280x720 H.264 and AAC with a second language track that is
// listed but carries nothing (size in MB as the first argument, 350 by
// default, made once and kept in build/bench-media; the number of rounds as
// the second, 9 by default). The merge's own command,
// built from the real probe, is set against the same command with the media
// tool's default look at the file's start (the reference) and against the
// command with the look the merge used before (as far as the file's size,
// at most 256 MiB, and its length; the streams mapped as ours). Each is timed from its start to the
// media tool's first progress line, then stopped; its peak memory is the child's own (wait4's
// ru_maxrss). Turns in an order that flips every round.
//
// Two small recordings are then merged through with each command: one with
// the empty track alone, one whose sound also starts 10 s after its picture.
#include "BenchmarkSupport.h"
#include "MediaShapes.h"
#include "TestSupport.h"

#include "common/ProgramPaths.h"
#include "tools/GetMediaInfoThread.h"
#include "tools/MergeVideoSubtitleData.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kDefaultMegabytes = 350;
constexpr int kDefaultRounds = 9;

enum Command { Ours, Reference, Previous, CommandCount };
const char *const kCommandNames[CommandCount] = {"ours", "default look", "previous look"};

// A run of the media tool: how long until its first progress line (-1 when
// none came), its peak memory, and whether it ended well (a run to its end).
struct Run
{
    double startMs = -1;
    double peakMiB = 0;
    bool succeeded = false;
    QString lastLines;
};

double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Runs the media tool with `arguments` in `folder`; stops it at its first
// progress line unless `toTheEnd`.
Run runMediaTool(const QStringList &arguments, const QString &folder, bool toTheEnd)
{
    Run run;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    const QByteArray where = QFile::encodeName(folder);
    posix_spawn_file_actions_addchdir_np(&actions, where.constData());
    const QByteArray program = QFile::encodeName(GetFFmpegExePath());
    std::vector<QByteArray> texts{program};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const double started = nowMs();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return run;
    }
    QByteArray said;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        said.append(buffer, int(got));
        const int frame = said.indexOf("frame=");
        if (run.startMs < 0 && frame >= 0 && said.indexOf("time=", frame) >= 0) {
            run.startMs = nowMs() - started;
            if (!toTheEnd) {
                kill(pid, SIGKILL);
                break;
            }
        }
    }
    close(output[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.lastLines = QString::fromLocal8Bit(said.right(600)).trimmed();
    return run;
}

// The merge item of `path` as the merge page makes it: from the real probe.
std::unique_ptr<MergeVideoSubtitleData> probedItem(const QString &path)
{
    GetMediaInfoThread probe;
    probe.filePath = path;
    probe.start();
    probe.wait();
    std::unique_ptr<VoiceData> record(probe.mediaInfo);
    if (!record)
        return nullptr;
    auto item = std::make_unique<MergeVideoSubtitleData>();
    item->copyFrom(*record);
    return item;
}

// The three commands for `item`, writing `output` with the script "captions.ass".
std::vector<QStringList> commandsFor(MergeVideoSubtitleData *item, const QString &output)
{
    const QStringList ours = item->mergeArguments(false, QString(), "captions.ass", output);
    QStringList reference = ours;
    for (const QString &option :
         {QStringLiteral("-probesize"), QStringLiteral("-analyzeduration")}) {
        const int at = reference.indexOf(option);
        if (at >= 0)
            reference.erase(reference.begin() + at, reference.begin() + at + 2);
    }
    // The look before: as far as the file's size (at most 256 MiB) and its
    // length, with the same streams mapped, so that it starts too.
    const qint64 bytes = std::min<qint64>(std::max<qint64>(item->fileSize, 5000000), 268435456);
    const QStringList previous =
        QStringList{"-probesize", QString::number(bytes), "-analyzeduration",
                    QString::number(item->duration + 5000000)} +
        reference;
    return {ours, reference, previous};
}

bool writeCaptions(const QString &path, int width, int height)
{
    SrtEntry entry{QStringLiteral("Captions drawn into the picture"), 0, 3600000};
    return TestSupport::writeFile(
        path, MergeVideoSubtitleData::captionScript({&entry}, width, height, 0, "DejaVu Sans"));
}

// A long recording of about `megabytes` MB, made from one minute looped.
bool makeRecording(const QString &path, int megabytes)
{
    if (QFileInfo(path).size() > megabytes * 900000LL)
        return true;
    const QString minute = path + ".minute.mp4";
    std::printf("making %s ...\n", qPrintable(path));
    std::fflush(stdout);
    if (!TestSupport::makeMedia(
            minute,
            {"-f",       "lavfi",   "-i",       "testsrc2=size=1280x720:rate=25:duration=60",
             "-f",       "lavfi",   "-i",       "sine=frequency=440:duration=60",
             "-c:v",     "libx264", "-preset",  "ultrafast",
             "-b:v",     "1400k",   "-maxrate", "1400k",
             "-bufsize", "2800k",   "-g",       "50",
             "-pix_fmt", "yuv420p", "-c:a",     "aac",
             "-b:a",     "96k"}))
        return false;
    const qint64 minuteBytes = QFileInfo(minute).size();
    // As many minutes as reach the size.
    const qint64 minutes = (megabytes * 1000000LL + minuteBytes - 1) / minuteBytes;
    const qint64 loops = std::max<qint64>(0, minutes - 1);
    const bool made = TestSupport::makeMedia(
        path, {"-stream_loop", QString::number(loops),
               "-i",           minute,
               "-f",           "lavfi",
               "-i",           "anullsrc=r=48000:cl=stereo,atrim=end_sample=0",
               "-map",         "0:v",
               "-map",         "0:a",
               "-map",         "1:a",
               "-c:v",         "copy",
               "-c:a:0",       "copy",
               "-c:a:1",       "ac3",
               "-f",           "mpegts"});
    QFile::remove(minute);
    return made;
}

QString describe(const Run &run, const QString &output)
{
    if (!run.succeeded)
        return QStringLiteral("failed: ") + run.lastLines.section('\n', -1);
    return QStringLiteral("done, ") + MediaShapes::streams(output);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int megabytes = argc > 1 ? std::max(10, atoi(argv[1])) : kDefaultMegabytes;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : kDefaultRounds;
    QTemporaryDir work;
    const QString media = BenchmarkSupport::generatedMediaFolder();
    const QString recording = media + QStringLiteral("/burnstart-%1MB.ts").arg(megabytes);
    if (!work.isValid() || !makeRecording(recording, megabytes)) {
        std::fprintf(stderr, "cannot make the recording %s\n", qPrintable(recording));
        return 1;
    }
    const std::unique_ptr<MergeVideoSubtitleData> item = probedItem(recording);
    if (!item || !writeCaptions(work.filePath("captions.ass"), item->width, item->height)) {
        std::fprintf(stderr, "cannot probe %s\n", qPrintable(recording));
        return 1;
    }
    const QString output = work.filePath("merged.part.ts");
    const std::vector<QStringList> commands = commandsFor(item.get(), output);

    std::vector<double> startMs[CommandCount];
    std::vector<double> peakMiB[CommandCount];
    // One untimed turn each: the program and the file in memory for all.
    for (const QStringList &command : commands) {
        runMediaTool(command, work.path(), false);
        QFile::remove(output);
    }
    const QString loadBefore = BenchmarkSupport::machineLoad();
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < CommandCount; ++turn) {
            const int which = round % 2 == 0 ? turn : CommandCount - 1 - turn;
            const Run run = runMediaTool(commands[which], work.path(), false);
            QFile::remove(output);
            if (run.startMs < 0) {
                std::fprintf(stderr, "%s did not start:\n%s\n", kCommandNames[which],
                             qPrintable(run.lastLines));
                return 1;
            }
            startMs[which].push_back(run.startMs);
            peakMiB[which].push_back(run.peakMiB);
        }
    }

    using BenchmarkSupport::median;
    std::printf("Burn-In start of %s (%.0f MB, %.0f min), median of %d rounds, order flipped\n",
                qPrintable(QFileInfo(recording).fileName()), item->fileSize / 1e6,
                item->duration / 6e7, rounds);
    std::printf("  machine load: %s before, %s after\n", qPrintable(loadBefore),
                qPrintable(BenchmarkSupport::machineLoad()));
    for (int which = 0; which < CommandCount; ++which) {
        const QStringList &command = commands[which];
        const int probe = command.indexOf("-probesize");
        std::printf("  %-14s start %8.0f ms   peak memory %7.1f MiB   (%s)\n", kCommandNames[which],
                    median(startMs[which]), median(peakMiB[which]),
                    probe < 0 ? "no look options" : qPrintable(command.mid(probe, 4).join(' ')));
    }
    const double startRatio = median(startMs[Ours]) / median(startMs[Reference]);
    const double memoryRatio = median(peakMiB[Ours]) / median(peakMiB[Reference]);
    std::printf("  ours / default look:     start %.2f   memory %.2f   (goal: at most 1.5)\n",
                startRatio, memoryRatio);
    std::printf("  previous / default look: start %.2f   memory %.2f\n",
                median(startMs[Previous]) / median(startMs[Reference]),
                median(peakMiB[Previous]) / median(peakMiB[Reference]));

    // The small recordings, merged through with each command.
    std::printf("Small recordings merged through:\n");
    const QString tone = work.filePath("tone.wav");
    bool soundKept = MediaShapes::tone(tone, 1);
    for (const double delay : {0.0, 10.0}) {
        const QString clip = work.filePath(QStringLiteral("late%1.ts").arg(delay));
        const std::unique_ptr<MergeVideoSubtitleData> small =
            MediaShapes::emptySoundTrack(clip, tone, delay) ? probedItem(clip) : nullptr;
        if (!small) {
            std::fprintf(stderr, "cannot make or probe %s\n", qPrintable(clip));
            return 1;
        }
        const QString merged = work.filePath("small.part.ts");
        const std::vector<QStringList> smallCommands = commandsFor(small.get(), merged);
        std::printf("  an empty track, sound %.0f s after the picture:\n", delay);
        for (int which = 0; which < CommandCount; ++which) {
            const Run run = runMediaTool(smallCommands[which], work.path(), true);
            const QString result = describe(run, merged);
            if (which == Ours)
                soundKept = soundKept && result.contains("audio:aac");
            std::printf("    %-14s %s\n", kCommandNames[which], qPrintable(result));
            QFile::remove(merged);
        }
    }
    return soundKept && startRatio <= 1.5 && memoryRatio <= 1.5 ? 0 : 2;
}
