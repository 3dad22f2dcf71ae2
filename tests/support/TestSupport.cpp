#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QtGlobal>

namespace TestSupport {

QString appDir()
{
    return qEnvironmentVariable("HALCREST_APP_DIR");
}

QString sourceDir()
{
    return qEnvironmentVariable("HALCREST_SOURCE_DIR");
}

QString fakeHelperPath()
{
    return qEnvironmentVariable("HALCREST_FAKEHELPER");
}

int runProgram(const QString &program, const QStringList &arguments, QString *output,
               int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool makeMedia(const QString &path, const QStringList &ffmpegArguments)
{
    QStringList arguments{"-y", "-hide_banner", "-loglevel", "error"};
    arguments << ffmpegArguments << path;
    QString output;
    const int code = runProgram("ffmpeg", arguments, &output);
    if (code != 0)
        qWarning("ffmpeg failed for %s: %s", qPrintable(path), qPrintable(output));
    return code == 0;
}

namespace {
QMutex collectedMutex;
QStringList collected;
QtMessageHandler previousHandler = nullptr;

void collectingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        QMutexLocker locker(&collectedMutex);
        collected << text;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}
} // namespace

WarningCollector::WarningCollector(const QStringList &allowedPatterns)
    : m_allowed(allowedPatterns)
{
    QMutexLocker locker(&collectedMutex);
    collected.clear();
    previousHandler = qInstallMessageHandler(collectingHandler);
}

WarningCollector::~WarningCollector()
{
    qInstallMessageHandler(previousHandler);
}

QStringList WarningCollector::warnings() const
{
    QMutexLocker locker(&collectedMutex);
    return collected;
}

QStringList WarningCollector::unexpected() const
{
    QStringList result;
    for (const QString &text : warnings()) {
        bool allowed = false;
        for (const QString &pattern : m_allowed)
            allowed = allowed || text.contains(QRegularExpression(pattern));
        if (!allowed)
            result << text;
    }
    return result;
}

} // namespace TestSupport
