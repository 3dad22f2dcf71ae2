#pragma once

#include <QString>

namespace MyQtCustom {

// The application's log file: appends whole lines under one process-wide
// lock. Once the file has reached its size limit it is rotated: it becomes
// the previous file ("<path>.1", replacing an older one) and a new file starts.
class LogFile
{
public:
    static constexpr qint64 kSizeLimit = 10485760; // 10 MiB

    // Appends `message` and "\r\n" to the file at `path` (created 0600), on
    // a line of its own when a full disk cut the last one short. Returns
    // false when the file could not be written.
    static bool append(const QString &path, const QString &message);

    // Makes the file the previous one while no other thread writes to it.
    static void rotate(const QString &path);
    static QString previousPath(const QString &path) { return path + ".1"; }
};

} // namespace MyQtCustom
