#include "toolkit/ToolKitArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool isSafeEntryPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\'))
        return false;
    if (path.size() >= 2 && path.at(1) == ':')
        return false; // "C:..."
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    return !parts.isEmpty() && !parts.contains("..");
}

// "-rwxr-xr-x", "lrwxrwxrwx" or Windows letters such as "A" or "D".
bool attributesNameLink(const QString &attributes)
{
    static const QRegularExpression unixMode("^l[-rwxsStT]{9}$");
    const QStringList words = attributes.split(' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (unixMode.match(word).hasMatch())
            return true;
    }
    return false;
}

} // namespace

bool ToolKitArchive::checkListing(const QString &listing, QStringList *entries, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QStringList paths;
    bool inEntries = false;
    const QStringList lines = listing.split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!inEntries) {
            // The archive's own properties come before the first separator.
            inEntries = line == "----------";
            continue;
        }
        if (line.isEmpty())
            continue;
        const int equals = line.indexOf(" = ");
        // Every property is one "Key = value" line; anything else would be the
        // tail of a name with a line break in it.
        if (equals < 0 && !line.endsWith(" ="))
            return refuse("unreadable listing line: " + line);
        const QString key = equals < 0 ? line.trimmed() : line.left(equals);
        const QString value = equals < 0 ? QString() : line.mid(equals + 3);
        if (key == "Path") {
            if (!isSafeEntryPath(value))
                return refuse("entry outside the folder: " + value);
            paths << value;
        } else if ((key == "Symbolic Link" || key == "Hard Link") && !value.isEmpty()) {
            return refuse("entry is a link: " + paths.value(paths.size() - 1));
        } else if ((key == "Attributes" || key == "Mode") && attributesNameLink(value)) {
            return refuse("entry is a link: " + paths.value(paths.size() - 1));
        }
    }
    if (paths.isEmpty())
        return refuse("the archive lists no entry");
    if (entries)
        *entries = paths;
    return true;
}

bool ToolKitArchive::isInsideFolder(const QString &path, const QString &folder)
{
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(path).canonicalFilePath();
    if (base.isEmpty() || target.isEmpty())
        return false;
    return target.startsWith(base + "/");
}

QStringList ToolKitArchive::listArguments(const QString &archive)
{
    return {"l", "-slt", "--", archive};
}

QStringList ToolKitArchive::extractArguments(const QString &archive, const QString &folder)
{
    return {"x", "-o" + folder, archive, "-aoa", "-y"};
}
