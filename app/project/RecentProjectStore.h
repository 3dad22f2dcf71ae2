#pragma once

#include "app/project/RecentProjectItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The list of saved projects, "recent.db": one row per description file with
// the time of its last save. Every save records its project; the start page
// reads the newest 30. The database is opened afresh for each operation.
class RecentProjectStore
{
public:
    // At most this many projects are listed.
    static constexpr int kListedProjects = 30;

    // The folder of the "databasefolder" setting (else the documents folder)
    // + "/recent.db".
    static QString databasePath();

    // Records a save of the project whose description file is `path`, at
    // `when`: the project's row gets the new time, or a row is added. False
    // when the database could not be opened or written.
    static bool record(const QString &path, const QDateTime &when = QDateTime::currentDateTime());

    // The newest projects first. Rows whose description file is gone are
    // left out and deleted from the database.
    static QList<RecentProjectItem> load();

    // Forgets a project (its row goes).
    static bool remove(const QString &path);

    // The stored time form: seconds since 2018-09-30 04:45:16 UTC, and back
    // to the local "yyyy-MM-dd HH:mm:ss" the library shows.
    static qint64 stampFor(const QDateTime &when);
    static QString dateText(qint64 stamp);
};
