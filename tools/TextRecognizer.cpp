#include "tools/TextRecognizer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QtDebug>

const char *const TextRecognizer::kModuleName = "libhalcrest_textrecognition.so";

namespace {

TextRecognizerFactory loadFactory()
{
    QStringList folders{QCoreApplication::applicationDirPath()};
    const QString appDir = qEnvironmentVariable("HALCREST_APP_DIR");
    if (appDir.startsWith('/'))
        folders << appDir;
    for (const QString &folder : qAsConst(folders)) {
        const QString path = folder + '/' + TextRecognizer::kModuleName;
        if (!QFileInfo(path).isFile())
            continue;
        // Stays loaded for the rest of the run: engines may live on threads.
        auto *module = new QLibrary(path);
        auto factory = reinterpret_cast<TextRecognizerFactory>(
            module->resolve("halcrestCreateTextRecognizer"));
        if (factory)
            return factory;
        qWarning("The text recognition module %s cannot be loaded: %s", qUtf8Printable(path),
                 qUtf8Printable(module->errorString()));
        delete module;
        return nullptr;
    }
    qWarning("The text recognition module %s is not beside the program",
             TextRecognizer::kModuleName);
    return nullptr;
}

} // namespace

std::unique_ptr<TextRecognizer> TextRecognizer::create(const QString &languages)
{
    static QMutex mutex;
    static bool tried = false;
    static TextRecognizerFactory factory = nullptr;
    {
        QMutexLocker locker(&mutex);
        if (!tried) {
            tried = true;
            factory = loadFactory();
        }
    }
    if (!factory)
        return nullptr;
    return std::unique_ptr<TextRecognizer>(factory(languages.toUtf8().constData()));
}
