/*
 * Runs the built helper program and makes recordings for it to hear. helperPath finds the program
 * under the application folder, or under the build's own folder when none is given, and run starts
 * it (or any other program) and waits for it to end. recognition and translation only build the
 * helper's argument lists. speak makes a 16 kHz mono WAV with flite and ffmpeg and works out its
 * length from the file size. cores and benchmarkOptions turn the allowed cores and a benchmark's
 * arguments into its setup.
 */
#include "HelperTestSupport.h"

#include "BenchmarkSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace HelperTestSupport {

// The path is the folder plus "/data/" plus the name; for an application folder "/x/app" and the
// default name it is "/x/app/data/edgetts".
QString helperPath(const QString &name)
{
    // CTest names the application folder; a benchmark run by hand takes the
    // one of the build it belongs to.
    QString appDir = TestSupport::appDir();
    if (appDir.isEmpty())
        appDir = QStringLiteral(HALCREST_BUILT_APP_DIR);
    return appDir + QStringLiteral("/data/") + name;
}

Run run(const QStringList &arguments, const QString &program,
        const QProcessEnvironment &environment)
{
    Run result;
    QProcess process;
    // With an empty environment the process keeps the one QProcess gives it by default, the
    // caller's own.
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program.isEmpty() ? helperPath() : program, arguments);
    // The wait is 180000 ms, three minutes. On a timeout the process is killed and waited for, so
    // it does not outlive the call, and the result keeps its empty texts and exit code -1.
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    // After a crash the exit status is not NormalExit, so -1 is reported instead of whatever
    // exitCode holds.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QStringList recognition(const QString &action, const QString &input, const QString &output)
{
    return {"--action", action, "--input", input, "--output", output};
}

QStringList translation(const QString &language, const QString &input, const QString &output,
                        const QString &translator)
{
    return {"--action", "srttranlate", "--translator", translator, "--language",
            language,   "--input",     input,          "--output", output};
}

QStringList sentences()
{
    return {"The birch canoe slid on the smooth planks.",
            "Glue the sheet to the dark blue background.",
            "It's easy to tell the depth of a well.",
            "These days a chicken leg is a rare dish.",
            "Rice is often served in round bowls.",
            "The juice of lemons makes fine punch.",
            "The box was thrown beside the parked truck.",
            "Four hours of steady work faced us.",
            "A large size in stockings is hard to sell.",
            "The boy was there when the sun rose.",
            "A rod is used to catch pink salmon.",
            "The source of the huge river is the clear spring.",
            "Kick the ball straight and follow through.",
            "Help the woman get back to her feet.",
            "A pot of tea helps to pass the evening.",
            "Smoky fires lack flame and heat.",
            "The soft cushion broke the man's fall.",
            "The salt breeze came across from the sea.",
            "The girl at the booth sold fifty bonds.",
            "The small pup gnawed a hole in the sock."};
}

QString cores(int count)
{
    const QStringList allowed =
        BenchmarkSupport::allowedCores().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // For allowed cores "0,3,5", a count of 2 gives "0,3" and a count of 4 gives an empty text.
    return allowed.size() >= count ? allowed.mid(0, count).join(QLatin1Char(',')) : QString();
}

qint64 speak(const QString &text, const QString &voice, const QString &wavPath)
{
    // The voice writes to a side file next to wavPath, which ffmpeg then rewrites as 16-bit PCM,
    // one channel, 16000 Hz. The -y flag overwrites an older wavPath. When either step fails, -1
    // is returned and the side file is left in place.
    const QString raw = wavPath + ".raw.wav";
    if (TestSupport::runProgram("flite", {"-voice", voice, "-t", text, "-o", raw}) != 0)
        return -1;
    if (TestSupport::runProgram("ffmpeg", {"-y", "-loglevel", "error", "-i", raw, "-ac", "1", "-ar",
                                           "16000", "-c:a", "pcm_s16le", wavPath}) != 0)
        return -1;
    // The length comes from the size: 16000 two-byte samples are 32 bytes a millisecond, so a file
    // of 32044 bytes is 1000 ms long.
    QFile::remove(raw);
    // 16-bit mono at 16 kHz after a 44-byte header.
    return (QFileInfo(wavPath).size() - 44) / 32;
}

BenchmarkOptions benchmarkOptions(const QStringList &arguments, int runs)
{
    BenchmarkOptions options;
    // Argument 0 is the benchmark itself, so the helper comes from argument 1.
    options.helper = arguments.value(1).isEmpty() ? helperPath() : arguments.value(1);
    // A missing second argument gives `runs`; a text that is not a number reads as 0 and is raised
    // to one run.
    options.runs = qMax(1, arguments.value(2, QString::number(runs)).toInt());
    return options;
}

} // namespace HelperTestSupport
