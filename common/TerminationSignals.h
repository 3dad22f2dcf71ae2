#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGTERM at logout or
// shutdown, SIGHUP when its terminal goes, SIGINT from Ctrl+C) into a Qt
// signal on the interface thread, so that the program can close the way it
// does when the user closes it. Nothing is done inside the signal handler but
// writing one byte to a pipe. A second such signal, while the program closes
// after the first, ends it at once, as if none had been caught.
//
// A signal the program was started to ignore (as by nohup) stays ignored.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers once, on the thread that runs the event loop (the
    // application object must exist); later calls return the same object.
    // Null when the pipe cannot be made: the signals then keep their default.
    static TerminationSignals *install();

signals:
    void received(int signalNumber);

private:
    TerminationSignals(int readFd, QObject *parent);
    void readPipe();

    int m_readFd;
    QSocketNotifier *m_notifier;
};
