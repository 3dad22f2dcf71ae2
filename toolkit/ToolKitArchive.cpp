#include "toolkit/ToolKitArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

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

// The Windows attribute letters 7z prints, by bit (bits without a letter are
// printed as a hexadecimal word instead).
int attributeBit(QChar letter)
{
    static const QString lowBits = QStringLiteral("RHS8DAdNTsLCOIEV");
    const int index = lowBits.indexOf(letter);
    if (index >= 0)
        return index;
    switch (letter.unicode()) {
    case 'v':
        return 16;
    case 'X':
        return 17;
    case 'P':
        return 19;
    case 'U':
        return 20;
    case 'M':
        return 22;
    case 'B':
        return 29;
    default:
        return -1;
    }
}

const quint32 kReparsePoint = 0x400; // Windows symbolic links and junctions
const quint32 kUnixTypeMask = 0xF000;
const quint32 kUnixRegular = 0x8000;
const quint32 kUnixFolder = 0x4000;

// 7z prints an entry's attributes as Windows letters ("A"), then the Unix
// mode when the archive names one as such ("A -rwxr-xr-x"), and the bits it
// has no letter for as a hexadecimal word ("A 81A40000"). A zip made on a
// FAT host can still carry a Unix mode in the upper half, and 7z honours it
// when unpacking, so the value is put back together from letters and words.
// True when the entry is anything but a plain file or folder.
bool attributesNameLink(const QString &attributes, QString *why)
{
    static const QRegularExpression unixMode(QStringLiteral("^([-0dlpcbs])[-rwxsStT]{9}$"));
    static const QRegularExpression hexWord(QStringLiteral("^(0[xX])?[0-9A-Fa-f]{8}$"));
    quint32 value = 0;
    const QStringList words = attributes.split(' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const QRegularExpressionMatch mode = unixMode.match(word);
        if (mode.hasMatch()) {
            const QChar type = mode.captured(1).at(0);
            if (type != '-' && type != 'd' && type != '0') {
                *why = QStringLiteral("is a link or a special file");
                return true;
            }
            continue;
        }
        if (hexWord.match(word).hasMatch()) {
            value |= word.right(8).toUInt(nullptr, 16);
            continue;
        }
        for (const QChar letter : word) {
            const int bit = attributeBit(letter);
            if (bit < 0 && letter != '_') {
                *why = QStringLiteral("has attributes that cannot be read: ") + attributes;
                return true;
            }
            if (bit >= 0)
                value |= quint32(1) << bit;
        }
    }
    const quint32 unixType = (value >> 16) & kUnixTypeMask;
    if ((value & kReparsePoint) ||
        (unixType != 0 && unixType != kUnixRegular && unixType != kUnixFolder)) {
        *why = QStringLiteral("is a link or a special file");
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
        } else if (key == "Attributes" || key == "Mode") {
            QString why;
            if (attributesNameLink(value, &why))
                return refuse("entry " + why + ": " + paths.value(paths.size() - 1));
        }
    }
    if (paths.isEmpty())
        return refuse("the archive lists no entry");
    if (entries)
        *entries = paths;
    return true;
}

QStringList ToolKitArchive::findSpecialEntries(const QString &folder)
{
    QStringList found;
    const QDir base(folder);
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 ||
            !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
            found << base.relativeFilePath(path);
    }
    return found;
}

namespace {

// Removes a file, a link (not what it points to) or a whole folder.
bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool moveEntries(const QString &from, const QString &to, QString *error)
{
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = to + "/" + entry.fileName();
        const QFileInfo existing(target);
        const bool present = existing.exists() || existing.isSymLink();
        if (entry.isDir() && !entry.isSymLink() && existing.isDir() && !existing.isSymLink()) {
            if (!moveEntries(entry.filePath(), target, error))
                return false;
            continue;
        }
        if (present && !removeEntry(target)) {
            if (error)
                *error = "cannot replace " + target;
            return false;
        }
        if (std::rename(QFile::encodeName(entry.filePath()).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            if (error)
                *error = "cannot move " + entry.filePath() + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace

bool ToolKitArchive::moveContents(const QString &from, const QString &to, QString *error)
{
    return moveEntries(from, to, error);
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
