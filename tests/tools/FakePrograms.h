#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTest>

#include <functional>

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
// exit code (default 0).
inline QString mediaToolScript()
{
    return QStringLiteral(
        "printf '%s\\n' \"$*\" >> \"$FAKE_LOG\"\n"
        "for last in \"$@\"; do :; done\n"
        "if [ -n \"$FAKE_SIZE\" ]; then head -c \"$FAKE_SIZE\" /dev/zero > \"$last\"; fi\n"
        "if [ \"$FAKE_END\" = crash ]; then kill -SEGV $$; fi\n"
        "exit ${FAKE_END:-0}\n");
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Processes events until `done` holds or `timeoutMs` has passed.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

// True while a process with this id exists and is not a zombie.
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && line.mid(nameEnd + 2, 1) != "Z";
}

} // namespace FakePrograms
