#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small helpers shared by the test programs.
namespace TestSupport {

// The build's application folder (executable, codec library, "data" ...).
QString appDir();

// The source tree's root, for fixtures kept under tests/.
QString sourceDir();

// The tests' fake helper program (see tests/support/fakehelper/fakehelper.cpp
// for the behaviours it can be told to show).
QString fakeHelperPath();

// Runs a program to the end and returns its exit code (-1 when it could not
// start or timed out). Standard output and error land in `output`.
int runProgram(const QString &program, const QStringList &arguments,
               QString *output = nullptr, int timeoutMs = 120000);

// Writes `bytes` to `path`, making the missing folders; false when it failed.
bool writeFile(const QString &path, const QByteArray &bytes);

// Writes a media file with `ffmpeg -y -hide_banner -loglevel error <args> path`,
// e.g. args = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2"}.
bool makeMedia(const QString &path, const QStringList &ffmpegArguments);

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

} // namespace TestSupport
