#pragma once

#include <QByteArray>
#include <QFuture>
#include <QIODevice>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVector>

#include <memory>

class QSocketNotifier;
class QTimer;
struct JobSpawnRequest;

// A child process run for a job (a batch item's step, an editor job). The
// child leads a process group of its own, so that a stop can take down
// everything it started, and the tree below it is found through /proc.
//
// It speaks QProcess's language (its states, channel modes, errors and
// signals) but starts the child without copying this process: a fork of the
// window's process write-protects all of its memory, and the window then pays
// a page fault for every page it touches until the child has started its
// program, which stalls the interface for tens of milliseconds per job. Here
// the child shares our memory until it runs its program (as posix_spawn does),
// and its end is heard through a process file descriptor. Its standard input
// is empty.
//
// The child is killed (SIGKILL) when the thread that made it ends, and so
// when this process ends, however it ends: a crash or a kill leaves no job
// program running. Start it from a thread that outlives it (the interface
// thread, or a worker that waits for it); a start in the background makes it
// on a thread that lives as long as the program.
class JobProcess : public QIODevice
{
    Q_OBJECT

public:
    struct ProcessEntry
    {
        qint64 pid;
        qint64 parentPid;
    };

    explicit JobProcess(QObject *parent = nullptr);
    // A job process never outlives its owner, nor do the processes it started.
    ~JobProcess() override;

    void setProcessChannelMode(QProcess::ProcessChannelMode mode) { m_channelMode = mode; }
    QProcess::ProcessChannelMode processChannelMode() const { return m_channelMode; }
    void setWorkingDirectory(const QString &folder) { m_workingDirectory = folder; }
    QString workingDirectory() const { return m_workingDirectory; }
    // An empty environment means this process's own.
    void setProcessEnvironment(const QProcessEnvironment &environment)
    {
        m_environment = environment;
    }
    QProcessEnvironment processEnvironment() const { return m_environment; }

    // Starts `program` (a path, or a name looked up in PATH). A program that
    // cannot be started reports FailedToStart through errorOccurred() before
    // this returns (in the background: from the event loop, or in
    // waitForStarted), and finished() never follows.
    void start(const QString &program, const QStringList &arguments,
               OpenMode mode = QIODevice::ReadOnly);
    // Makes the children on a thread of the program's own, so that start()
    // returns at once, in the Starting state, and started() (or the failure)
    // follows from the event loop. The caller never waits for a new child to
    // be given a processor, which on a busy machine takes tens of
    // milliseconds. Off by default.
    void setStartInBackground(bool background) { m_startInBackground = background; }
    QString program() const { return m_program; }
    QStringList arguments() const { return m_arguments; }

    QProcess::ProcessState state() const { return m_state; }
    QProcess::ProcessError error() const { return m_error; }
    qint64 processId() const { return m_pid; }
    // Of the last run: its exit code, or the number of the signal that ended it.
    int exitCode() const { return m_exitCode; }
    QProcess::ExitStatus exitStatus() const { return m_exitStatus; }

    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();

    // Waits until the child runs its program (or has failed to); true when
    // it runs. Only a start in the background may have to wait.
    bool waitForStarted(int msecs = 30000);
    // Blocks (reading the child's output as it comes) until it ends or
    // `msecs` pass (-1: no limit); true when it ended.
    bool waitForFinished(int msecs = 30000);
    void terminate();
    void kill();

    // Every process of the system with its parent, from /proc; empty when
    // /proc cannot be read.
    static QVector<ProcessEntry> readProcessTable();
    // All processes below `pid` in `table` (children, grandchildren, ...).
    static QList<qint64> descendantsOf(qint64 pid, const QVector<ProcessEntry> &table);

    // Kills the child, its process group and every descendant still found
    // under it with SIGKILL; the tree is frozen first so nothing forks away.
    void killTree();
    // The same without blocking the caller: the child and its group are frozen
    // at once, the tree is searched and killed on a worker thread, and
    // finished() follows when the child is gone.
    void stopTree();

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // Kills a running child and waits for it, like QProcess.
    void close() override;

signals:
    void started();
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void errorOccurred(QProcess::ProcessError error);
    // Starting right before the child is made, Running once its program
    // runs (NotRunning when it could not start), NotRunning at its end.
    void stateChanged(QProcess::ProcessState state);
    void readyReadStandardOutput();
    void readyReadStandardError();

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private slots:
    // Takes in the child that a start has made (or its failure).
    void childMade();
    qint64 writeData(const char *data, qint64 size) override;

private:
    struct Channel
    {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
        QByteArray buffer;
    };

    // Freezes and kills the tree under `root`, which the caller has frozen.
    static void killFrozenTree(qint64 root, bool ownGroup);

    void failToStart(int errorNumber);
    // Moves what the channel's pipe holds into its buffer; false at its end.
    bool readChannel(Channel &channel);
    void channelReadable(Channel &channel, bool standardError);
    // Reaps the child if it has ended; true when it has.
    bool tryReap();
    // Takes in the last of the output, forgets the child and says it ended.
    void endRun();
    void closeChannel(Channel &channel);
    void setState(QProcess::ProcessState state);

    QString m_program;
    QStringList m_arguments;
    QString m_workingDirectory;
    QProcessEnvironment m_environment;
    QProcess::ProcessChannelMode m_channelMode = QProcess::SeparateChannels;

    QProcess::ProcessState m_state = QProcess::NotRunning;
    QProcess::ProcessError m_error = QProcess::UnknownError;
    int m_exitCode = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
    qint64 m_pid = 0;
    int m_pidFd = -1;
    QSocketNotifier *m_endNotifier = nullptr;
    QTimer *m_endPoll = nullptr; // where process file descriptors are missing
    Channel m_output;
    Channel m_errors;

    QFuture<void> m_stopping;

    class Spawner;
    bool m_startInBackground = false;
    OpenMode m_openMode = QIODevice::ReadOnly;
    // The start under way, until its child is taken in.
    std::shared_ptr<JobSpawnRequest> m_spawning;
    // What was asked of the child while it was being made.
    bool m_stopWhenStarted = false;
    int m_signalWhenStarted = 0;
};
