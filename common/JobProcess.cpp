#include "common/JobProcess.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtConcurrent>

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Reads the parent id from /proc/<pid>/stat; the command name may hold
// blanks and parentheses, so the fields are counted after its last ')'.
bool readParentId(const QString &pidText, qint64 *parentPid)
{
    QFile stat(QStringLiteral("/proc/") + pidText + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).trimmed().split(' ');
    if (fields.size() < 2)
        return false;
    bool ok = false;
    *parentPid = fields.at(1).toLongLong(&ok);
    return ok;
}

void signalProcess(qint64 pid, int signalNumber)
{
    if (pid > 1 && pid != ::getpid())
        ::kill(static_cast<pid_t>(pid), signalNumber);
}

} // namespace

JobProcess::JobProcess(QObject *parent) : QProcess(parent) {}

JobProcess::~JobProcess()
{
    // A stop still searching the tree must end before the child is reaped, or
    // it could signal a process id that has been given to someone else.
    m_stopping.waitForFinished();
    if (state() != QProcess::NotRunning) {
        killTree();
        waitForFinished(1000);
    }
}

QVector<JobProcess::ProcessEntry> JobProcess::readProcessTable()
{
    QVector<ProcessEntry> table;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        qint64 parentPid = 0;
        if (ok && readParentId(name, &parentPid))
            table.append({pid, parentPid});
    }
    return table;
}

QList<qint64> JobProcess::descendantsOf(qint64 pid, const QVector<ProcessEntry> &table)
{
    QList<qint64> found;
    QList<qint64> parents{pid};
    QSet<qint64> seen{pid};
    while (!parents.isEmpty()) {
        const qint64 parent = parents.takeFirst();
        for (const ProcessEntry &entry : table) {
            if (entry.parentPid == parent && !seen.contains(entry.pid)) {
                seen.insert(entry.pid);
                found.append(entry.pid);
                parents.append(entry.pid);
            }
        }
    }
    return found;
}

void JobProcess::killTree()
{
    const qint64 root = processId();
    if (root <= 1)
        return;
    m_stopping.waitForFinished();
    const bool ownGroup = ::getpgid(static_cast<pid_t>(root)) == static_cast<pid_t>(root);
    if (ownGroup)
        ::kill(-static_cast<pid_t>(root), SIGSTOP);
    signalProcess(root, SIGSTOP);
    killFrozenTree(root, ownGroup);
}

void JobProcess::stopTree()
{
    const qint64 root = processId();
    if (root <= 1 || m_stopping.isRunning())
        return;
    // A frozen child cannot end by itself, so its id stays ours (unreaped)
    // until the worker has killed it.
    const bool ownGroup = ::getpgid(static_cast<pid_t>(root)) == static_cast<pid_t>(root);
    if (ownGroup)
        ::kill(-static_cast<pid_t>(root), SIGSTOP);
    signalProcess(root, SIGSTOP);
    m_stopping = QtConcurrent::run([root, ownGroup] { killFrozenTree(root, ownGroup); });
}

void JobProcess::killFrozenTree(qint64 root, bool ownGroup)
{
    // Freeze the tree until no new member turns up, then kill it all at once:
    // a process killed first would hand its children to init, out of reach.
    QList<qint64> tree;
    for (int round = 0; round < 10; ++round) {
        const QList<qint64> now = descendantsOf(root, readProcessTable());
        if (round == 0) {
            qDebug("childlist(0): %lld", root);
            for (int i = 0; i < now.size(); ++i)
                qDebug("childlist(%d): %lld", i + 1, now.at(i));
        }
        bool grew = false;
        for (qint64 pid : now) {
            if (!tree.contains(pid)) {
                tree.append(pid);
                signalProcess(pid, SIGSTOP);
                grew = true;
            }
        }
        if (!grew)
            break;
    }

    if (ownGroup)
        ::kill(-static_cast<pid_t>(root), SIGKILL);
    signalProcess(root, SIGKILL);
    for (qint64 pid : qAsConst(tree))
        signalProcess(pid, SIGKILL);
}

void JobProcess::setupChildProcess()
{
    // Runs in the child between fork and exec.
    ::setpgid(0, 0);
    if (m_niceness != 0)
        ::setpriority(PRIO_PROCESS, 0, m_niceness);
}
