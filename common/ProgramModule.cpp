/*
 * Looks for a module file beside the executable, then in a folder named by an absolute environment
 * path, and resolves one symbol from the first file that exists. A file that is found but lacks
 * the symbol ends the search with null rather than trying the next folder.
 */
#include "common/ProgramModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QStringList>
#include <QtDebug>

QFunctionPointer ProgramModule::resolve(const char *fileName, const char *symbol)
{
    // One lock serialises every lookup.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    QStringList folders{QCoreApplication::applicationDirPath()};
    const QString appDir = qEnvironmentVariable("HALCREST_APP_DIR");
    if (appDir.startsWith('/'))
        folders << appDir;
    for (const QString &folder : qAsConst(folders)) {
        const QString path = folder + '/' + QString::fromLatin1(fileName);
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: what it made may live on other threads.
        QLibrary module(path);
        if (QFunctionPointer function = module.resolve(symbol))
            return function;
        qWarning("The module %s cannot be used: %s", qUtf8Printable(path),
                 qUtf8Printable(module.errorString()));
        return nullptr;
    }
    qWarning("The module %s is not beside the program", fileName);
    return nullptr;
}
