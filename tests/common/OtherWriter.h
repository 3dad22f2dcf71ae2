#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The tests' second writer (tests/common/wholefilewriter.cpp), started with
// a task and a path; killed, should it still run, when this goes.
class OtherWriter
{
public:
    // `unnamed` false: it makes no file without a name, as on a file system
    // that does not know them.
    OtherWriter(const QString &task, const QString &path, bool unnamed = true);
    ~OtherWriter();
    OtherWriter(const OtherWriter &) = delete;
    OtherWriter &operator=(const OtherWriter &) = delete;

    // The writer program, beside the test's own.
    static QString program();

    // Waits until the writer says `word` on a line of its own.
    bool waitFor(const QByteArray &word);
    // Lets a held writer go on, and waits for its end: true when its write
    // was done.
    bool goOn();

private:
    QProcess m_process;
    QByteArray m_said;
};
