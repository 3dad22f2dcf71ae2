/*
 * Locates external programs. findProgram tries each candidate path under g_AppDirPath in order,
 * then a system name on PATH, and logs one warning naming everything it tried when nothing fits.
 * GetEdgeTTSExePath chooses its candidates by g_UseX86EdgeTTS and never falls back to PATH.
 * GetCacheTempFolder reads the stored work folder and replaces it when it is unusable.
 */
#include "common/ProgramPaths.h"

#include "common/QCommonUtils.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString g_AppDirPath;
bool g_UseX86EdgeTTS = false;

namespace {

bool isRunnable(const QString &path)
{
    const QFileInfo info(path);
    // A folder, or a file without execute permission, does not count, so a non-executable copy
    // falls through to the next candidate.
    return info.isFile() && info.isExecutable();
}

// First runnable file among `candidates` (relative to the application folder),
// else `systemName` looked up on PATH when given.
QString findProgram(const QStringList &candidates, const QString &systemName)
{
    for (const QString &relative : candidates) {
        const QString path = g_AppDirPath + "/" + relative;
        if (isRunnable(path))
            return path;
    }
    if (!systemName.isEmpty()) {
        const QString path = QStandardPaths::findExecutable(systemName);
        if (!path.isEmpty())
            return path;
    }
    qWarning() << "program not found:" << candidates.join(", ")
               << (systemName.isEmpty() ? QString() : "or " + systemName + " on PATH");
    return QString();
}

} // namespace

QString GetFFmpegExePath()
{
    return findProgram({"ffmpeg"}, "ffmpeg");
}

QString GetEdgeTTSExePath()
{
    if (g_UseX86EdgeTTS)
        return findProgram({"data/edgetts_x86", "edgetts_x86"}, QString());
    return findProgram({"data/edgetts", "edgetts"}, QString());
}

QString GetAria2cExePath()
{
    return findProgram({"data/aria2c", "aria2c"}, "aria2c");
}

QString Get7zExePath()
{
    return findProgram({"data/7z", "7z"}, "7z");
}

QString GetCacheTempFolder()
{
    QSettings settings(MyQtCustom::QCommonUtils::OrganizationName(),
                       MyQtCustom::QCommonUtils::ApplicationName());
    const QString folder = settings.value("CacheTempFolder").toString();
    // A value shorter than three characters counts as no folder, as does a path that names no
    // existing folder; an empty value is one such case.
    if (folder.length() < 3 || !QFileInfo(folder).isDir()) {
        // No folder is no folder: nothing is stored, and a later call tries again.
        const QString temp = MyQtCustom::QCommonUtils::GetMainTempFolder("temp");
        if (!temp.isEmpty())
            settings.setValue("CacheTempFolder", temp);
        return temp;
    }
    return QDir(folder).absolutePath();
}
