#pragma once

#include <QString>

// A file whose reads fail part way, as a disk with a bad sector answers: for
// the process of the test that links this file, whose read() takes the place
// of the C library's (for the program's own code and for Qt alike) and hands
// every other call on unchanged.
class FailingReads
{
public:
    // While alive, the bytes of the file at `path` past the first `good`
    // read as usual up to there, and then each read answers `error`.
    FailingReads(const QString &path, qint64 good, int error);
    ~FailingReads();
    FailingReads(const FailingReads &) = delete;
    FailingReads &operator=(const FailingReads &) = delete;

    // False when the file could not be looked at.
    bool isActive() const { return m_active; }
    // How many reads failed so far.
    int failures() const;

private:
    bool m_active = false;
};
