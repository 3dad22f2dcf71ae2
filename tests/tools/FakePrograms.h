#pragma once

#include "TestSupport.h"
#include "tools/VoiceData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

// Small stand-ins for the media tool and the helper program, written into a
// test's own application folder.
namespace FakePrograms {

inline bool writeScript(const QString &path, const QString &body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n" + body.toUtf8());
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A media tool that logs its arguments to $FAKE_LOG, writes $FAKE_SIZE bytes
// to its last argument, then ends as $FAKE_END says: "crash" (SIGSEGV) or an
// exit code (default 0). Asked to read a file through (its output "-"), it
// finds every track it is asked for and writes nothing.
inline QString mediaToolScript()
{
    return QStringLiteral(
        "printf '%s\\n' \"$*\" >> \"$FAKE_LOG\"\n"
        "for last in \"$@\"; do :; done\n"
        "if [ \"$last\" = - ]; then exit 0; fi\n"
        "if [ -n \"$FAKE_SIZE\" ]; then head -c \"$FAKE_SIZE\" /dev/zero > \"$last\"; fi\n"
        "if [ \"$FAKE_END\" = crash ]; then kill -SEGV $$; fi\n"
        "exit ${FAKE_END:-0}\n");
}

// The real media tool (`realTool`) as it behaves on a disk that runs full
// while it writes: its output (the last argument) keeps only its first
// $FAKE_CUT bytes, it says so as the real one does unless $FAKE_QUIET is set,
// and it still ends with exit code 0. Runs that write no file of their own
// (a probe, a read-through to "-") are the real tool's. Without $FAKE_CUT it
// is the real tool, and a limit on the size of files (a FileSizeLimit) fails
// its writes as a full disk does: the signal such a write raises is ignored
// (a job's program starts with every signal at its default).
inline QString fullDiskMediaToolScript(const QString &realTool)
{
    return QStringLiteral("trap '' XFSZ\n"
                          "for last in \"$@\"; do :; done\n"
                          "\"%1\" \"$@\" || exit $?\n"
                          "if [ \"$last\" = - ] || [ -z \"$FAKE_CUT\" ]; then exit 0; fi\n"
                          "truncate -s \"$FAKE_CUT\" \"$last\"\n"
                          "if [ -z \"$FAKE_QUIET\" ]; then\n"
                          "  echo \"Error writing trailer of $last: No space left on device\" >&2\n"
                          "  echo \"Error closing file $last: No space left on device\" >&2\n"
                          "fi\n"
                          "exit 0\n")
        .arg(realTool);
}

// A disk that runs full while a file is written, in rows of a test's table:
// the room left for the file is a share of its size ("share", -1 for all of
// it but the last byte).
inline void addFullDiskRows()
{
    QTest::addColumn<double>("share");
    QTest::newRow("full halfway") << 0.5;
    QTest::newRow("full before the last byte") << -1.0;
    QTest::newRow("room for all") << 1.0;
}

// The room in bytes that `share` leaves for a file of `size`.
inline qint64 roomFor(double share, qint64 size)
{
    return share < 0 ? size - 1 : qint64(size * share);
}

// How long a test waits for anything before it calls it a hang. It bounds a
// hang only, never measures speed: a machine busy with other work can take
// many times the quiet time for a step.
constexpr int kHangLimitMs = 3 * 60 * 1000;

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Processes events until `done` holds or `timeoutMs` has passed.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = kHangLimitMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// Waits until nothing of `item`'s job is left (no program, thread, file work
// or end report to come), then until what was posted before that moment has
// been delivered: from then on the item reports nothing more by itself, so a
// test can check that something did not happen.
inline bool waitUntilSettled(VoiceData *item, int timeoutMs = kHangLimitMs)
{
    if (!waitUntil([item] { return !item->isBusy(); }, timeoutMs))
        return false;
    bool delivered = false;
    QObject marker;
    QMetaObject::invokeMethod(
        &marker, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return waitUntil([&delivered] { return delivered; }, timeoutMs) && !item->isBusy();
}

// Lets one helper call that waits for `token` (FAKEHELPER_GO_TOKEN) go on,
// once the token before has been taken.
inline bool letOneCallGoOn(const QString &token)
{
    if (!waitUntil([&token] { return !QFileInfo::exists(token); }))
        return false;
    QFile file(token);
    return file.open(QIODevice::WriteOnly);
}

// Running items whose helper calls wait for `token`: lets the calls go on one
// at a time, each once the item of the one before has ended. True when every
// item was running and has ended.
inline bool endOneAtATime(const std::vector<VoiceData *> &items, const QString &token)
{
    std::vector<std::unique_ptr<QSignalSpy>> ends;
    for (VoiceData *item : items) {
        if (item->state != VoiceData::StateRunning)
            return false;
        ends.push_back(std::make_unique<QSignalSpy>(item, &VoiceData::convertfinished));
    }
    const auto ended = [&ends] {
        size_t count = 0;
        for (const auto &spy : ends)
            count += spy->isEmpty() ? 0 : 1;
        return count;
    };
    for (size_t i = 1; i <= items.size(); ++i) {
        if (!letOneCallGoOn(token) || !waitUntil([&] { return ended() >= i; }))
            return false;
    }
    return ended() == items.size();
}

// The fields of /proc/<pid>/stat after the command name (the state first);
// empty when there is no such process.
inline QList<QByteArray> processStatus(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The name may hold blanks and parentheses.
    const int nameEnd = line.lastIndexOf(')');
    return nameEnd < 0 ? QList<QByteArray>() : line.mid(nameEnd + 2).trimmed().split(' ');
}

// True while a process with this id exists and is not a zombie.
inline bool processAlive(qint64 pid)
{
    const QList<QByteArray> status = processStatus(pid);
    return !status.isEmpty() && status.first() != "Z";
}

// The niceness of a running process; -100 when there is no such process.
inline int niceness(qint64 pid)
{
    const QList<QByteArray> status = processStatus(pid);
    bool ok = false;
    const int value = status.value(16).toInt(&ok);
    return ok ? value : -100;
}

} // namespace FakePrograms
