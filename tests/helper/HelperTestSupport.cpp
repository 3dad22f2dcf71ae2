#include "HelperTestSupport.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace HelperTestSupport {

QString helperPath(const QString &name)
{
    return TestSupport::appDir() + QStringLiteral("/data/") + name;
}

Run run(const QStringList &arguments, const QString &program,
        const QProcessEnvironment &environment)
{
    Run result;
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program.isEmpty() ? helperPath() : program, arguments);
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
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

qint64 speak(const QString &text, const QString &voice, const QString &wavPath)
{
    const QString raw = wavPath + ".raw.wav";
    if (TestSupport::runProgram("flite", {"-voice", voice, "-t", text, "-o", raw}) != 0)
        return -1;
    if (TestSupport::runProgram("ffmpeg", {"-y", "-loglevel", "error", "-i", raw, "-ac", "1", "-ar",
                                           "16000", "-c:a", "pcm_s16le", wavPath}) != 0)
        return -1;
    QFile::remove(raw);
    // 16-bit mono at 16 kHz after a 44-byte header.
    return (QFileInfo(wavPath).size() - 44) / 32;
}

} // namespace HelperTestSupport
