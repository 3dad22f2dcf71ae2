/*
 * Clears a work file and its dotted siblings from its folder, then the folder's whole-file
 * leftovers; removeEntry removes each matching entry.
 */
#include "common/HelperLeftovers.h"

#include "common/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void HelperLeftovers::remove(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    const QString name = file.fileName();
    const QString besides = name + QLatin1Char('.');
    const QDir folder = file.absoluteDir();
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // For "job.mkv", both "job.mkv" and "job.mkv.tmp" go, but "job.mkvx" stays, since the dot
        // is required.
        if (entry == name || entry.startsWith(besides))
            removeEntry(folder.filePath(entry));
    }
    // A result killed as it took its name waits under a temporary one.
    WholeFile::clearLeftovers(folder.path());
}

void HelperLeftovers::removeEntry(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo entry(path);
    // A link to a folder is removed as a link and never followed into its target.
    if (entry.isDir() && !entry.isSymLink())
        QDir(path).removeRecursively();
    else if (entry.exists() || entry.isSymLink())
        QFile::remove(path);
}
