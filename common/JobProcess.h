#pragma once

#include <QFuture>
#include <QList>
#include <QProcess>
#include <QVector>

// A child process run for a job (a batch item's step, an editor job). The
// child leads a process group of its own, so that a stop can take down
// everything it started, and the tree below it is found through /proc.
class JobProcess : public QProcess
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

    // The niceness the child (and everything it starts) runs with; 0 keeps
    // this process's. Background work that should never take the processor
    // from the window runs nicer.
    void setNiceness(int niceness) { m_niceness = niceness; }
    int niceness() const { return m_niceness; }

protected:
    void setupChildProcess() override;

private:
    // Freezes and kills the tree under `root`, which the caller has frozen.
    static void killFrozenTree(qint64 root, bool ownGroup);

    QFuture<void> m_stopping;
    int m_niceness = 0;
};
