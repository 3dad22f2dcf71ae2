// Copying, checking and removing the external programs and run-time files,
// and putting update files that wait beside the program into force.
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace MyQtCustom {

namespace {

// The library and tool files that CopyFFmpeg copies and the only files DeleteFFmpeg removes, so
// the run-time files below stay in place after a delete.
const char *const kMediaToolFiles[] = {"avcodec-58.dll",   "avdevice-58.dll", "avfilter-7.dll",
                                       "avformat-58.dll",  "avutil-56.dll",   "postproc-55.dll",
                                       "swresample-3.dll", "swscale-5.dll",   "ffmpeg.exe",
                                       "ffplay.exe",       "ffprobe.exe"};
const char *const kRunTimeFiles[] = {"msvcp100.dll", "msvcr100.dll", "msvcr120.dll"};
// These are stored without an extension at the source; CopyFFmpeg gives each copy the same name
// plus ".exe", so "src/ffmpeg" becomes "dst/ffmpeg.exe".
const char *const kBareToolNames[] = {"ffmpeg", "ffplay", "ffprobe"};

// A helper program shipped in stored form starts with these two bytes; every
// byte after them is the program's byte XOR kStoredFormKey.
const char kStoredFormMarker[2] = {char(0xA5), char(0x5A)};
const char kStoredFormKey = char(0xA5);

// An existing destination is never overwritten, so repeated deployments keep whatever is already
// in place; a missing source is skipped and a failed copy is not reported to the caller.
void copyWhenMissing(const QString &source, const QString &destination)
{
    if (QFile::exists(source) && !QFile::exists(destination))
        QFile::copy(source, destination);
}

// One folder's list of names, resolved against both the source root and the destination root by
// copyGroups.
struct FileGroup
{
    const char *folder; // nullptr: the top level
    QStringList names;
};

// Each subfolder is made with mkdir, one level only, before anything is copied into it. A name
// listed in two groups, such as 7z.dll at the top level and under "data", is copied to both
// places.
void copyGroups(const QString &sourceFolder, const QString &destinationFolder,
                const QList<FileGroup> &groups)
{
    for (const FileGroup &group : groups) {
        QString source = sourceFolder;
        QString destination = destinationFolder;
        if (group.folder) {
            const QString folder = QString::fromLatin1(group.folder);
            if (!QFileInfo::exists(destinationFolder + "/" + folder))
                QDir(destinationFolder).mkdir(folder);
            source += "/" + folder;
            destination += "/" + folder;
        }
        for (const QString &name : group.names)
            copyWhenMissing(source + "/" + name, destination + "/" + name);
    }
}

} // namespace

// Three independent passes. Each file is copied only when it is missing at the destination, so a
// partly deployed folder is completed without touching the files already there.
void QCommonUtils::CopyFFmpeg(const QString &sourceFolder, const QString &destinationFolder)
{
    for (const char *name : kMediaToolFiles)
        copyWhenMissing(sourceFolder + "/" + name, destinationFolder + "/" + name);
    for (const char *name : kRunTimeFiles)
        copyWhenMissing(sourceFolder + "/" + name, destinationFolder + "/" + name);
    for (const char *name : kBareToolNames)
        copyWhenMissing(sourceFolder + "/" + name, destinationFolder + "/" + name + ".exe");
}

// Only names in kMediaToolFiles are removed; absent files are skipped, and the result of each
// remove is ignored.
void QCommonUtils::DeleteFFmpeg(const QString &folder)
{
    for (const char *name : kMediaToolFiles) {
        const QString path = folder + "/" + name;
        if (QFile::exists(path))
            QFile::remove(path);
    }
}

// The first two bytes choose the case. A file shorter than two bytes fails. A file without the
// marker is handed to QFile::copy unchanged. A marked file is decoded through WholeFile and made
// owner read, write and execute. For example, a 10-byte marked file yields an 8-byte destination.
bool QCommonUtils::SafeCopySingleEntryptionFile(const QString &source, const QString &destination)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = input.read(2);
    if (head.size() < 2)
        return false;
    if (head != QByteArray(kStoredFormMarker, 2)) {
        input.close();
        return QFile::copy(source, destination);
    }
    // The source is closed here and reopened after the destination opens, so it must be
    // repositioned past the marker below.
    input.close();

    // Written through a temporary file, so a failed write leaves whatever
    // was at the destination and is reported.
    WholeFile output(destination);
    if (!output.open()) {
        qDebug("safe copy : open des file failed (%s)", destination.toUtf8().constData());
        return false;
    }
    if (!input.open(QIODevice::ReadOnly)) {
        qDebug("safe copy: open src file failed (%s)", source.toUtf8().constData());
        return false;
    }
    // Skips the two marker bytes, so they never reach the destination.
    input.seek(2);
    while (!input.atEnd()) {
        // Decoding works byte by byte, so it gives the same result whatever the block boundaries
        // are.
        QByteArray block = input.read(64 * 1024);
        if (block.isEmpty())
            break;
        for (char &byte : block)
            byte ^= kStoredFormKey;
        // Returns before commit, so nothing written so far is put in place.
        if (!output.write(block))
            return false;
    }
    if (!output.commit())
        return false;
    // The caller gets the permission call's result, so a decoded file whose permissions cannot be
    // set is still reported as false.
    return QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
}

bool QCommonUtils::CheckFileisExecutable(const QString &path)
{
    if (!QFile::exists(path))
        return false;
    return QFileInfo(path).isExecutable();
}

void QCommonUtils::CopyQt4Env(const QString &sourceFolder, const QString &destinationFolder)
{
    // Built once on the first call. Groups whose folder is nullptr copy into the destination root
    // itself.
    static const QList<FileGroup> groups{
        {nullptr,
         {"QtCore4.dll", "QtGui4.dll", "QtNetwork4.dll", "QtXml4.dll", "QtSql4.dll", "libeay32.dll",
          "ssleay32.dll", "msvcp100.dll", "msvcr100.dll", "msvcr120.dll", "libz-1.dll",
          "libstdc++-6.dll", "libiconv-2.dll", "libgcc_s_dw2-1.dll", "7z.dll", "7z.exe"}},
        {"codecs", {"qcncodecs4.dll", "qjpcodecs4.dll", "qkrcodecs4.dll", "qtwcodecs4.dll"}},
        {"imageformats",
         {"qgif4.dll", "qico4.dll", "qjpeg4.dll", "qmng4.dll", "qsvg4.dll", "qtiff4.dll"}},
        {"sqldrivers", {"qsqlite4.dll", "qsqlodbc4.dll", "qsqlpsql4.dll"}},
        {"data", {"7z.dll", "7z.exe", "upgrade"}},
    };
    copyGroups(sourceFolder, destinationFolder, groups);
}

void QCommonUtils::CopyQt5Env(const QString &sourceFolder, const QString &destinationFolder)
{
    static const QList<FileGroup> groups{
        {nullptr,
         {"Qt5Core.dll", "Qt5Gui.dll", "Qt5Network.dll", "Qt5Sql.dll", "Qt5Widgets.dll",
          "Qt5Svg.dll", "Qt5Xml.dll", "libeay32.dll", "ssleay32.dll", "msvcp100.dll",
          "msvcr100.dll", "msvcr120.dll", "msvcp140.dll", "vcruntime140.dll", "vcruntime140_1.dll",
          "7z.dll", "7z.exe"}},
        {"data", {"7z.dll", "7z.exe"}},
        {"bearer", {"qgenericbearer.dll"}},
        {"platforms", {"qwindows.dll"}},
        {"iconengines", {"qsvgicon.dll"}},
        {"sqldrivers", {"qsqlite.dll", "qsqlmysql.dll", "qsqlodbc.dll", "qsqlpsql.dll"}},
        {"imageformats",
         {"qgif.dll", "qicns.dll", "qico.dll", "qjpeg.dll", "qsvg.dll", "qtga.dll", "qtiff.dll",
          "qwbmp.dll", "qwebp.dll"}},
    };
    copyGroups(sourceFolder, destinationFolder, groups);
}

bool QCommonUtils::ExecuteAsAdmin(const QString &program, const QStringList &arguments)
{
    Q_UNUSED(program);
    Q_UNUSED(arguments);
    return false;
}

// ---- Update file hand-over ---------------------------------------------------------

void QCommonUtils::ChangeRenameUpdateNewNameFile()
{
    // Hands over the update files that sit beside the running program.
    ChangeRenameUpdateNewNameFile(QCoreApplication::applicationDirPath());
}

// Each regular file whose name contains "-new" after its first character replaces the file named
// without it. remove strips every occurrence: "app-new.exe" becomes "app.exe" and "a-new-new.dll"
// becomes "a.dll". A name starting with "-new" gives indexOf 0 and is skipped.
void QCommonUtils::ChangeRenameUpdateNewNameFile(const QString &folder)
{
    const QDir directory(folder);
    const QFileInfoList entries = directory.entryInfoList();
    const QString marker = QStringLiteral("-new");
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name == "." || name == ".." || entry.isDir())
            continue;
        if (name.indexOf(marker) < 1)
            continue;
        QString targetName = name;
        targetName.remove(marker);
        const QString target = directory.absolutePath() + "/" + targetName;
        // rename(2) replaces the target in one step: a failure leaves the old
        // file in place instead of a deleted one.
        if (std::rename(QFile::encodeName(entry.absoluteFilePath()).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            // A failed rename is only logged, and the loop goes on with the remaining entries.
            qWarning("update file %s not put in place as %s", qPrintable(name),
                     qPrintable(targetName));
        }
    }
}

} // namespace MyQtCustom
