#pragma once

#include <QString>

// Undoes the helper's work in progress when it is asked to stop (SIGTERM,
// SIGINT, SIGHUP): kills the engine's process group and removes the
// temporary folder, then ends the helper with the same signal. The work runs
// on a thread of its own, woken through a pipe, never inside a signal handler.
// The helper also stops this way when the program that started it ends.
class StopCleanup
{
public:
    // Call once, before any other thread starts.
    static void install();

    // The process group of the engine running now, or 0 when none runs.
    static void setEngineGroup(qint64 group);
    // The temporary folder to remove, or an empty path when there is none.
    static void setTemporaryFolder(const QString &path);

    // Waits for the end while a stop is under way, so that an engine killed
    // by the stop is not reported as a failure of its own.
    static void holdIfStopping();
};
