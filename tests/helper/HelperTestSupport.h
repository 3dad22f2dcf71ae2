#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVector>

// What the tests and benchmarks of the helper program share: running the
// built program and making speech for it to hear.
namespace HelperTestSupport {

struct Run
{
    int exitCode = -1; // -1 when it crashed, was killed or did not end in time
    QString output;
    QString errors;
};

// The built helper program under `name` ("edgetts" or "edgetts_x86").
QString helperPath(const QString &name = QStringLiteral("edgetts"));

// Runs the helper to its end, with the given environment when not empty.
Run run(const QStringList &arguments, const QString &program = QString(),
        const QProcessEnvironment &environment = QProcessEnvironment());

QStringList recognition(const QString &action, const QString &input, const QString &output);
QStringList translation(const QString &language, const QString &input, const QString &output,
                        const QString &translator = QStringLiteral("bing"));

// Some sentences to speak, about two and a half seconds each.
QStringList sentences();

// The first `count` cores this process may run on, as a list for taskset
// ("0,3"), or an empty text when it may not run on that many.
QString cores(int count);

// Speaks `text` with a synthetic voice into a 16 kHz mono WAV file; returns
// its length in milliseconds, or -1 when the speech could not be made.
qint64 speak(const QString &text, const QString &voice, const QString &wavPath);

// For the benchmarks: the helper to time (the first argument, else the
// built one) and the number of runs (the second argument, else `runs`).
struct BenchmarkOptions
{
    QString helper;
    int runs = 0;
};
BenchmarkOptions benchmarkOptions(const QStringList &arguments, int runs);

} // namespace HelperTestSupport
