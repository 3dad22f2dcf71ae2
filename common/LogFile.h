#pragma once

#include <QString>

namespace MyQtCustom {

// The application's log file: appends whole lines under one process-wide
// lock, starting afresh once the file has reached its size limit.
class LogFile
{
public:
    static constexpr qint64 kSizeLimit = 10485760; // 10 MiB

    // Appends `message` and "\r\n" to the file at `path` (created 0600).
    // Returns false when the file could not be written.
    static bool append(const QString &path, const QString &message);

    // Deletes the file while no other thread writes to it.
    static void remove(const QString &path);
};

} // namespace MyQtCustom
