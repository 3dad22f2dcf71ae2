#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

// Runs one external program of an editor job (the media tool, the helper
// program) and waits for it in a local event loop while a busy overlay covers
// the window. The program leads its own process group; whatever of it still
// runs when the wait ends (the window closed, the application quit) is killed
// with its children. Only the files it leaves count: the caller judges them.
class MediaJobProcess
{
public:
    struct Outcome
    {
        bool started = false;
        QByteArray output; // standard output and error, merged
    };

    // `overlayParent` may be null (no overlay).
    static Outcome run(const QString &program, const QStringList &arguments, QWidget *overlayParent,
                       const QString &overlayText);
};
