#pragma once

#include <QString>

// A job's work file with what the helper program leaves beside it when it is
// killed outright (it removes them itself when it is asked to stop): its
// engine's temporary folder and its result's temporary file, each named after
// the file followed by a dot and more.
class HelperLeftovers
{
public:
    // Removes `path` (a file, or a folder with what it holds), every entry
    // beside it named "<its name>.<anything>", and the temporary files of
    // killed whole-file writes there.
    static void remove(const QString &path);
    // Removes `path` alone: a folder with what it holds, else the file or
    // link; nothing when it is empty.
    static void removeEntry(const QString &path);
};
