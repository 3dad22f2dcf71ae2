/*
 * Runs an external program and waits for it in a local event loop. The loop ends when the program
 * finishes, fails to start, the application quits or the overlay's parent is destroyed. A busy
 * overlay may cover a window meanwhile. Whatever still runs after the wait is killed with its
 * process tree, and the merged output and exit state are turned into a failure text. extractAudio
 * runs the media tool through run, then checks the written sound file against the length promised
 * in the tool's log and removes the file after any failure.
 */
#include "media/MediaJobProcess.h"

#include "common/JobProcess.h"
#include "common/ProgramPaths.h"
#include "common/SoundExtraction.h"
#include "common/WholeFile.h"
#include "widgets/LoadingWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMovie>
#include <QPointer>

MediaJobProcess::Outcome MediaJobProcess::run(const QString &program, const QStringList &arguments,
                                              QWidget *overlayParent, const QString &overlayText,
                                              StepFailure::Program kind)
{
    Outcome outcome;
    qDebug("%s", qUtf8Printable(arguments.join(QLatin1Char(' '))));
    const QFileInfo programFile(program);
    // Checked before starting so that a missing program gets the wording for its kind.
    if (program.isEmpty() || !programFile.isFile() || !programFile.isExecutable()) {
        qWarning("Cannot start the program \"%s\": it is missing or not executable",
                 qUtf8Printable(program));
        outcome.failure = StepFailure::missingText(kind);
        return outcome;
    }

    JobProcess process;
    QEventLoop loop;
    // A program that cannot start never finishes: its error ends the wait too.
    QObject::connect(&process, &JobProcess::finished, &loop,
                     &QEventLoop::quit);
    // Errors can also come while the program runs; only one that leaves it not running ends the
    // wait.
    QObject::connect(&process, &JobProcess::errorOccurred, &loop, [&loop, &process] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments, QIODevice::ReadWrite);
    // The start error is read right after start(); only FailedToStart counts as not started.
    outcome.started = process.error() != QProcess::FailedToStart;
    if (!outcome.started) {
        qWarning("Cannot start the program \"%s\": %s", qUtf8Printable(program),
                 qUtf8Printable(process.errorString()));
        outcome.failure = StepFailure::cannotStartText(program);
        return outcome;
    }

    // Tracked because destroying the parent also destroys the overlay, which leaves the pointer
    // null.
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

    // A program that already ended before the loop started would emit no further signal, so the
    // loop would never quit.
    if (process.state() != QProcess::NotRunning)
        loop.exec();

    if (overlay) {
        if (overlay->movie())
            overlay->movie()->stop();
        overlay->hide();
        overlay->deleteLater();
    }
    // Still running here only when the wait was cut short: take it all down.
    if (process.state() != QProcess::NotRunning) {
        outcome.cancelled = true;
        qDebug("The wait for %s was cut short: it is stopped", qUtf8Printable(program));
        process.killTree();
        // Waits at most two seconds for the killed tree.
        process.waitForFinished(2000);
    }

    QByteArray output = process.isOpen() ? process.readAll() : QByteArray();
    // Keeps only the bytes before the first NUL: "abc\0def" becomes "abc".
    const int nul = output.indexOf('\0');
    if (nul >= 0)
        output.truncate(nul);
    qDebug("%s\n", output.constData());
    outcome.output = output;
    // A killed program's exit code and status say nothing about the job, so they are left at their
    // defaults.
    if (!outcome.cancelled) {
        outcome.exitCode = process.exitCode();
        outcome.exitStatus = process.exitStatus();
        outcome.failure = StepFailure::describe(QString::fromUtf8(output), program, arguments,
                                                outcome.exitCode, outcome.exitStatus);
        // Only the helper's exit can mark a failure permanent.
        outcome.permanent = kind == StepFailure::Program::Helper &&
                            StepFailure::isPermanent(outcome.exitCode, outcome.exitStatus);
        const QString writeError = kind == StepFailure::Program::MediaTool
                                       ? StepFailure::mediaToolWriteError(QString::fromUtf8(output))
                                       : QString();
        // The media tool's write error replaces the general failure text.
        if (!writeError.isEmpty()) {
            qWarning("The media tool could not write its output: %s", qUtf8Printable(writeError));
            outcome.failure = writeError;
            outcome.writeFailed = true;
        }
    }
    return outcome;
}

MediaJobProcess::Outcome MediaJobProcess::extractAudio(const QString &media, const QString &wavPath,
                                                       QWidget *overlayParent,
                                                       const QString &overlayText)
{
    Outcome outcome = run(GetFFmpegExePath(), SoundExtraction::arguments(media, wavPath),
                          overlayParent, overlayText, StepFailure::Program::MediaTool);
    // Returns before the removal below, so a cancelled or unstarted run leaves the file alone.
    if (outcome.cancelled || !outcome.started)
        return outcome;
    if (outcome.writeFailed)
        outcome.failure = WholeFile::failureText(wavPath, outcome.failure);
    // A run that failed says why itself (whatever it left is no result); only
    // what a clean run wrote is measured against its log.
    if (outcome.failure.isEmpty() && QFileInfo::exists(wavPath)) {
        const QString log = QString::fromUtf8(outcome.output);
        outcome.failure = StepFailure::extractedAudioProblem(
            wavPath, StepFailure::mediaToolExpectedLength(log), StepFailure::lengthTolerance(0));
        if (!outcome.failure.isEmpty())
            qWarning("The extracted sound %s is no whole result: %s", qUtf8Printable(wavPath),
                     qUtf8Printable(outcome.failure));
    }
    // Whatever failed, from the run or the length check, leaves no sound file behind.
    if (!outcome.failure.isEmpty())
        QFile::remove(wavPath);
    return outcome;
}
