#pragma once

#include <QString>
#include <QStringList>

// Checks on a toolkit package before and after the archiver unpacks it.
class ToolKitArchive
{
public:
    // Reads the technical listing of `7z l -slt <archive>` and accepts it only
    // when every entry stays inside the unpack folder: no absolute path, no
    // ".." part, no drive letter or backslash, no control character, and no
    // symbolic or hard link in any of the forms 7z prints (a link could point
    // a later entry outside), no pipe or device.
    // `entries` receives the entry paths; `error` says why a listing is refused.
    static bool checkListing(const QString &listing, QStringList *entries, QString *error);

    // Entries under `folder`, relative to it, that are neither plain files nor
    // folders: links (not followed), pipes, sockets and devices.
    static QStringList findSpecialEntries(const QString &folder);

    // Moves everything in `from` into `to`, replacing entries of the same name
    // (a link in the way is replaced, never followed); folders present on
    // both sides are merged.
    static bool moveContents(const QString &from, const QString &to, QString *error);

    // Whether `path`, with links resolved, lies inside `folder`.
    static bool isInsideFolder(const QString &path, const QString &folder);

    // The arguments that list an archive and that unpack it into a folder.
    static QStringList listArguments(const QString &archive);
    static QStringList extractArguments(const QString &archive, const QString &folder);
};
