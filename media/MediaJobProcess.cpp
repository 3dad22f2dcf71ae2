#include "media/MediaJobProcess.h"

#include "common/JobProcess.h"
#include "widgets/LoadingWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QMovie>
#include <QPointer>

MediaJobProcess::Outcome MediaJobProcess::run(const QString &program, const QStringList &arguments,
                                              QWidget *overlayParent, const QString &overlayText)
{
    Outcome outcome;
    JobProcess process;
    QEventLoop loop;
    // A program that cannot start never finishes: its error ends the wait too.
    QObject::connect(&process, &JobProcess::finished, &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &JobProcess::errorOccurred, &loop, [&loop, &process] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    process.setProcessChannelMode(QProcess::MergedChannels);
    qDebug("%s", qUtf8Printable(arguments.join(QLatin1Char(' '))));
    process.start(program, arguments, QIODevice::ReadWrite);

    QPointer<MyQtCustom::LoadingWidget> overlay;
    if (overlayParent) {
        overlay = new MyQtCustom::LoadingWidget(overlayParent,
                                                QStringLiteral(":/images/login/loading.gif"));
        QObject::connect(overlayParent, &QObject::destroyed, &loop, &QEventLoop::quit);
        overlay->setbgWidgetShow(false);
        if (overlay->movie())
            overlay->movie()->start();
        overlay->updateText(overlayText);
        overlay->show();
        overlay->raise();
    }

    if (process.state() != QProcess::NotRunning)
        loop.exec();
    outcome.started = process.error() != QProcess::FailedToStart && !program.isEmpty();

    QByteArray output = process.isOpen() ? process.readAll() : QByteArray();
    const int nul = output.indexOf('\0');
    if (nul >= 0)
        output.truncate(nul);
    qDebug("%s\n", output.constData());
    outcome.output = output;

    if (overlay) {
        if (overlay->movie())
            overlay->movie()->stop();
        overlay->hide();
        overlay->deleteLater();
    }
    // Still running here only when the wait was cut short: take it all down.
    if (process.state() != QProcess::NotRunning) {
        process.killTree();
        process.waitForFinished(2000);
    }
    return outcome;
}
