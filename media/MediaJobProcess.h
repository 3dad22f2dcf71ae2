#pragma once

#include "common/StepFailure.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class QWidget;

// Runs one external program of an editor job (the media tool, the helper
// program) and waits for it in a local event loop while a busy overlay covers
// the window. The program leads its own process group; whatever of it still
// runs when the wait ends (the window closed, the application quit) is killed
// with its children. The files it leaves decide the job; how it ended says why
// a job failed.
class MediaJobProcess
{
public:
    struct Outcome
    {
        bool started = false;
        // The wait was cut short while the program still ran (the window
        // went, the application is ending): the program was killed, and the
        // job is to end without a word.
        bool cancelled = false;
        int exitCode = 0;
        QProcess::ExitStatus exitStatus = QProcess::NormalExit;
        QByteArray output; // standard output and error, merged
        // Why it failed, in the user's words (the program is missing, cannot
        // start, or what it said about its failure); "" after a clean end.
        QString failure;
        // The helper said that another attempt cannot change its failure.
        bool permanent = false;
        // The media tool said that a write of its output failed (a full
        // disk); `failure` is the system's reason.
        bool writeFailed = false;
    };

    // `overlayParent` may be null (no overlay). `kind` says which program it
    // is, for the words of a failure.
    static Outcome run(const QString &program, const QStringList &arguments, QWidget *overlayParent,
                       const QString &overlayText, StepFailure::Program kind);
    // Extracts the sound of `media` into `wavPath` as the recognizer takes it
    // (SoundExtraction) with the media tool. The tool ends with exit code 0
    // when its output could not be written whole (a full disk), so the file
    // is looked at too: a write it reports as failed (named with the file),
    // or a file shorter than its log promised, is a failure. After any
    // failure the file is removed.
    static Outcome extractAudio(const QString &media, const QString &wavPath,
                                QWidget *overlayParent, const QString &overlayText);
};
