/*
 * Drives the helper writer process through its standard streams: the constructor starts it with a
 * task and a path, waitFor gathers its output until a word appears on a line, and goOn sends a
 * newline to release it, then checks that it said "done" and exited normally with code 0.
 */
#include "OtherWriter.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

OtherWriter::OtherWriter(const QString &task, const QString &path, bool unnamed)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable reaches the child only when unnamed is false.
    if (!unnamed)
        environment.insert("WHOLEFILE_NO_UNNAMED", "1");
    m_process.setProcessEnvironment(environment);
    m_process.start(program(), {task, path});
}

OtherWriter::~OtherWriter()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(TestSupport::kHangLimitMs);
    }
}

QString OtherWriter::program()
{
    return QCoreApplication::applicationDirPath() + "/wholefilewriter";
}

bool OtherWriter::waitFor(const QByteArray &word)
{
    // Output gathers in m_said across calls, so a word said earlier still matches; each wait is
    // bounded by kHangLimitMs, and a timeout or end of output gives false.
    while (!m_said.contains(word + "\n")) {
        if (!m_process.waitForReadyRead(TestSupport::kHangLimitMs))
            return false;
        m_said += m_process.readAllStandardOutput();
    }
    return true;
}

bool OtherWriter::goOn()
{
    m_process.write("\n");
    return waitFor("done") && m_process.waitForFinished(TestSupport::kHangLimitMs) &&
           m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}
