#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtTest/qtestcase.h>

#include <condition_variable>
#include <mutex>

// Small helpers shared by the test programs.
namespace TestSupport {

// How long a test waits for what should happen before it calls it a hang. A
// busy machine takes many times as long as a quiet one, so this only bounds a
// hang. A failing QTRY wait goes on for twice as long again, and still ends
// within QtTest's five minutes for one test function, naming its line.
constexpr int kHangLimitMs = 60 * 1000;

// The build's application folder (executable, codec library, "data" ...).
QString appDir();

// The source tree's root, for fixtures kept under tests/.
QString sourceDir();

// The tests' fake helper program (see tests/support/fakehelper/fakehelper.cpp
// for the behaviours it can be told to show).
QString fakeHelperPath();

// Runs a program to the end and returns its exit code: -1 when it crashed,
// or when it could not start or did not finish within `timeoutMs` (-1: no
// limit), which a warning then names. Standard output and error land in
// `output`.
int runProgram(const QString &program, const QStringList &arguments, QString *output = nullptr,
               int timeoutMs = 120000);

// Writes `bytes` to `path`, making the missing folders; false when it failed.
bool writeFile(const QString &path, const QByteArray &bytes);
// What `path` holds; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Writes a media file with `ffmpeg -y -hide_banner -loglevel error <args> path`,
// e.g. args = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2"}.
bool makeMedia(const QString &path, const QStringList &ffmpegArguments);

// Whether a library whose file name contains `name` is loaded in this process.
bool isLibraryLoaded(const QString &name);

// Whether the process runs (or is stopped): not gone, nor a zombie waiting
// for whoever adopted it to reap it.
bool processAlive(qint64 pid);

// True when one of the messages holds every part.
bool anyHoldsAll(const QStringList &messages, const QStringList &parts);

// Collects Qt warnings while alive; `unexpected()` lists the ones that match
// none of the allowed patterns, so a test can fail on stray warnings.
class WarningCollector
{
public:
    explicit WarningCollector(const QStringList &allowedPatterns = {});
    ~WarningCollector();
    QStringList warnings() const;
    QStringList unexpected() const;

private:
    QStringList m_allowed;
};

// While alive, file permissions bind the calling thread even when the tests
// run as root: the thread sets aside its capabilities to override them (and
// takes them back at the end). Lets a test see a read-only folder refuse a
// write.
class PermissionsEnforced
{
public:
    PermissionsEnforced();
    ~PermissionsEnforced();
    PermissionsEnforced(const PermissionsEnforced &) = delete;
    PermissionsEnforced &operator=(const PermissionsEnforced &) = delete;

    // False when the capabilities could not be set aside.
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    bool m_changed = false;
    unsigned int m_savedEffective[2] = {0, 0};
};

// While alive, no file of the process grows beyond `bytes`: a write past it
// fails with EFBIG (the signal it would raise is ignored meanwhile). Lets a
// test see a disk run full in the middle of a write.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    unsigned long long m_savedSoft = 0;
    void (*m_savedHandler)(int) = nullptr;
};

// While alive, a regular file stands where the folder `path` goes (whatever
// was there is removed first), so that the folder cannot be made. A path
// that is "" (a folder answer of no folder) or relative blocks nothing and
// touches nothing: it would take the working folder, or a place in it.
class FolderBlocked
{
public:
    explicit FolderBlocked(const QString &path);
    ~FolderBlocked();
    FolderBlocked(const FolderBlocked &) = delete;
    FolderBlocked &operator=(const FolderBlocked &) = delete;

    bool isActive() const { return m_active; }
    // What the program says when it tries to make the folder.
    QString reason() const;

private:
    QString m_path;
    bool m_active = false;
};

// A gate threads wait at until it is opened, once, from any thread: holds a
// worker where a test wants it.
class Gate
{
public:
    void wait();
    void open();

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};

} // namespace TestSupport

// The QTRY macros without a limit wait for a hang as well, not Qt's five
// seconds.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestSupport::kHangLimitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestSupport::kHangLimitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected)                                                               \
    QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestSupport::kHangLimitMs)
