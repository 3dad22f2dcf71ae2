/*
 * Keeps the recent-projects list in an SQLite table. Each of record, load and remove opens a
 * fresh, separately named connection through RecentDatabase and closes it when that object goes
 * out of scope. Save times are stored as 32-bit offsets from kStampEpoch by stampFor and turned
 * back into local text by dateText. Load also reads each listed file's icon and deletes rows whose
 * file no longer exists.
 */
#include "app/project/RecentProjectStore.h"

#include "common/QCommonUtils.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>
#include <QVariant>

using MyQtCustom::QCommonUtils;

namespace {

// Stored times count from this Unix time; existing databases rely on it.
const qint64 kStampEpoch = 1538282716;

const char *const kConnectionName = "halcrest-recent-projects";

// One open of the database for the length of one operation. A connection of
// its own name keeps it apart from any other database the process opens.
class RecentDatabase
{
public:
    // Opens the database and creates the recent table when sqlite_master lists none. m_open turns
    // true as soon as the file opens, even if the table check or creation then fails; later
    // queries fail and log instead.
    RecentDatabase()
    {
        {
            // The handle lives only in this block so that no copy of it outlives the constructor,
            // because the destructor's removeDatabase needs every copy gone.
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", kConnectionName);
            database.setDatabaseName(RecentProjectStore::databasePath());
            if (!database.open()) {
                qWarning() << "recent projects: cannot open" << database.databaseName()
                           << database.lastError().text();
                return;
            }
        }
        m_open = true;
        QSqlQuery count(connection());
        if (!count.exec("select count(*) from sqlite_master where type='table' and "
                        "name='recent'")) {
            logFailure(count);
            return;
        }
        if (count.next() && count.value(0).toInt() == 0) {
            QSqlQuery create(connection());
            if (!create.exec("CREATE TABLE recent(autoid int auto_increment primary key, "
                             "path varchar(1024), lastmodify int)"))
                logFailure(create);
        }
    }

    // Runs whether or not the open succeeded, so the connection name is free again for the next
    // operation's RecentDatabase.
    ~RecentDatabase()
    {
        {
            QSqlDatabase database = QSqlDatabase::database(kConnectionName, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(kConnectionName);
    }

    RecentDatabase(const RecentDatabase &) = delete;
    RecentDatabase &operator=(const RecentDatabase &) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase connection() const { return QSqlDatabase::database(kConnectionName, false); }

    static void logFailure(const QSqlQuery &query)
    {
        qWarning() << "recent projects:" << query.lastQuery() << query.lastError().text();
    }

private:
    bool m_open = false;
};

// Reads the description file as an INI file in UTF-8; a file without an IconData key gives an
// empty string.
QString iconDataOf(const QString &descriptionFile)
{
    QSettings description(descriptionFile, QSettings::IniFormat);
    description.setIniCodec(QTextCodec::codecForName("UTF-8"));
    return description.value("IconData").toString();
}

} // namespace

QString RecentProjectStore::databasePath()
{
    return QCommonUtils::GetDefaultPath("databasefolder") + "/recent.db";
}

qint64 RecentProjectStore::stampFor(const QDateTime &when)
{
    // Unsigned 32-bit arithmetic, as the stored column has always held it.
    const quint32 seconds = static_cast<quint32>(when.toSecsSinceEpoch());
    // The difference wraps modulo 2^32, so the result is always between 0 and 4294967295. A time
    // 100 seconds after kStampEpoch gives 100, and one second before it gives 4294967295.
    return static_cast<quint32>(seconds - static_cast<quint32>(kStampEpoch));
}

QString RecentProjectStore::dateText(qint64 stamp)
{
    // Only the low 32 bits count: a stamp of 100 becomes Unix time kStampEpoch + 100, formatted in
    // local time.
    const qint64 seconds = (stamp & 0xffffffff) + kStampEpoch;
    return QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm:ss");
}

bool RecentProjectStore::record(const QString &path, const QDateTime &when)
{
    RecentDatabase database;
    if (!database.isOpen())
        return false;
    const qint64 stamp = stampFor(when);
    QSqlQuery count(database.connection());
    count.prepare("select count(*) from recent where path=?");
    count.addBindValue(path);
    if (!count.exec() || !count.next()) {
        RecentDatabase::logFailure(count);
        return false;
    }
    QSqlQuery write(database.connection());
    // When the path already has a row, every row with that path gets the new time; otherwise one
    // row is inserted.
    if (count.value(0).toLongLong() != 0) {
        write.prepare("UPDATE recent set lastmodify=? WHERE path=?");
        write.addBindValue(stamp);
        write.addBindValue(path);
    } else {
        write.prepare("INSERT INTO recent (path,lastmodify) values(?,?)");
        write.addBindValue(path);
        write.addBindValue(stamp);
    }
    if (!write.exec()) {
        RecentDatabase::logFailure(write);
        return false;
    }
    return true;
}

QList<RecentProjectItem> RecentProjectStore::load()
{
    QList<RecentProjectItem> items;
    RecentDatabase database;
    if (!database.isOpen())
        return items;
    QStringList gone;
    QSqlQuery rows(database.connection());
    // Only the newest rows up to the limit are read. A row whose file is gone still takes one of
    // those places, so this call may list fewer than the limit even when older rows exist.
    if (!rows.exec(QString("select path, lastmodify from recent order by lastmodify desc "
                           "limit %1")
                       .arg(kListedProjects))) {
        RecentDatabase::logFailure(rows);
        return items;
    }
    while (rows.next()) {
        const QString path = rows.value("path").toString();
        if (!QFileInfo::exists(path)) {
            gone << path;
            continue;
        }
        RecentProjectItem item;
        item.path = path;
        item.name = QFileInfo(path).completeBaseName();
        item.date = dateText(rows.value("lastmodify").toLongLong());
        item.iconData = iconDataOf(path);
        items << item;
    }
    // Deletions run only after the select has been read through, not while its rows are being
    // stepped.
    for (const QString &path : gone) {
        QSqlQuery forget(database.connection());
        forget.prepare("DELETE FROM recent WHERE path=?");
        forget.addBindValue(path);
        if (!forget.exec())
            RecentDatabase::logFailure(forget);
    }
    return items;
}

bool RecentProjectStore::remove(const QString &path)
{
    RecentDatabase database;
    if (!database.isOpen())
        return false;
    QSqlQuery forget(database.connection());
    forget.prepare("DELETE FROM recent WHERE path=?");
    forget.addBindValue(path);
    // A path with no row is not an error: the delete succeeds with nothing removed and true is
    // returned.
    if (!forget.exec()) {
        RecentDatabase::logFailure(forget);
        return false;
    }
    return true;
}
