/*
 * Reads the output and exit status of finished helper and media tool runs to tell the user what
 * went wrong and how to treat it. describe and isMediaToolRefusal both rely on errorLineOf to find
 * the one line worth showing; isMediaToolRefusal also checks mediaToolWriteError and a list of
 * system shortages to part failures a rerun may cure from ones it will not. Other functions read
 * figures from the media tool's log, such as the input's start and length and the time it reached,
 * and extractedAudioProblem compares an expected length with that of the extracted WAVE file, in
 * microseconds.
 */
#include "common/StepFailure.h"

#include "common/QCommonUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>

namespace {

// Program output line by line: the media tool's status lines end in "\r".
QStringList outputLines(const QString &output)
{
    // Splits at every CR or LF and drops empty pieces, so CRLF yields no empty line and no
    // returned line is empty.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    return output.split(lineBreak, Qt::SkipEmptyParts);
}

// Removes "[mov,mp4,m4a @ 0x55d0c0] " from the front of a media tool message.
void removeContext(QString &line)
{
    static const QRegularExpression context(QStringLiteral("^\\[[^\\]]* @ [^\\]]*\\]\\s*"));
    line.remove(context);
}

} // namespace

QString StepFailure::missingText(Program program)
{
    return program == Program::Helper ? tr("The helper program is missing")
                                      : tr("The media tool is missing");
}

QString StepFailure::cannotStartText(const QString &program)
{
    // Only the file name is shown: "/opt/x/tool" gives "tool cannot be started".
    return tr("%1 cannot be started").arg(QFileInfo(program).fileName());
}

// Success gives "". Otherwise the error line found in the output wins; without one, a crash or the
// exit code is named, as "tool ended with exit code 1" for "/usr/bin/tool".
QString StepFailure::describe(const QString &output, const QString &program,
                              const QStringList &arguments, int exitCode,
                              QProcess::ExitStatus exitStatus)
{
    if (exitStatus == QProcess::NormalExit && exitCode == 0)
        return QString();
    const QString line = errorLineOf(output, arguments);
    if (!line.isEmpty())
        return line;
    const QString name = QFileInfo(program).fileName();
    if (exitStatus == QProcess::CrashExit)
        return tr("%1 stopped unexpectedly").arg(name);
    return tr("%1 ended with exit code %2").arg(name).arg(exitCode);
}

bool StepFailure::isPermanent(int exitCode, QProcess::ExitStatus exitStatus)
{
    return exitStatus == QProcess::NormalExit && exitCode == kPermanentExitCode;
}

bool StepFailure::isMediaToolRefusal(const QString &output, const QStringList &arguments,
                                     int exitCode, QProcess::ExitStatus exitStatus)
{
    // The tool ends with 255 when a signal asked it to stop.
    constexpr int kStoppedBySignal = 255;
    if (exitStatus != QProcess::NormalExit || exitCode == 0 || exitCode == kStoppedBySignal)
        return false;
    // A failed write of the output, or a failure with no error line to show, is not taken as a
    // refusal either.
    if (!mediaToolWriteError(output).isEmpty() || errorLineOf(output, arguments).isEmpty())
        return false;
    // What the system runs short of may be there again for another run.
    static const QStringList shortages{QStringLiteral("No space left on device"),
                                       QStringLiteral("Disk quota exceeded"),
                                       QStringLiteral("File too large"),
                                       QStringLiteral("Input/output error"),
                                       QStringLiteral("Cannot allocate memory"),
                                       QStringLiteral("Resource temporarily unavailable"),
                                       QStringLiteral("Too many open files")};
    // Any shortage phrase anywhere in the output, matched case-sensitively, makes it no refusal.
    return std::none_of(shortages.cbegin(), shortages.cend(),
                        [&output](const QString &text) { return output.contains(text); });
}

// A "name: error: message" line returns its message at once; otherwise the first line that begins
// with a path-like argument and ": " gives the rest of that line; otherwise the first line holding
// an error word. With the argument "/in/a.mkv", the line "/in/a.mkv: No such file or directory"
// gives "No such file or directory".
QString StepFailure::errorLineOf(const QString &output, const QStringList &arguments)
{
    static const QRegularExpression programError(QStringLiteral("^[\\w.+-]+: error: (.+)$"));
    static const QStringList noise{QStringLiteral("ffmpeg version"),
                                   QStringLiteral("built with"),
                                   QStringLiteral("configuration:"),
                                   QStringLiteral("Input #"),
                                   QStringLiteral("Output #"),
                                   QStringLiteral("Stream mapping:"),
                                   QStringLiteral("Press [q]"),
                                   QStringLiteral("frame="),
                                   QStringLiteral("size="),
                                   QStringLiteral("video:"),
                                   QStringLiteral("Guessed Channel Layout")};
    // A word starting with "lib", blanks and then a digit marks a library version line of the
    // banner.
    static const QRegularExpression libraryVersion(QStringLiteral("^lib\\w+\\s+\\d"));
    static const QStringList errorWords{
        QStringLiteral("error"),         QStringLiteral("invalid"),
        QStringLiteral("not found"),     QStringLiteral("no such"),
        QStringLiteral("cannot"),        QStringLiteral("can't"),
        QStringLiteral("could not"),     QStringLiteral("unable"),
        QStringLiteral("fail"),          QStringLiteral("matches no streams"),
        QStringLiteral("denied"),        QStringLiteral("unsupported"),
        QStringLiteral("not supported"), QStringLiteral("does not"),
        QStringLiteral("unknown"),       QStringLiteral("unrecognized"),
        QStringLiteral("no space")};

    QString aboutAFile;
    QString errorLike;
    const QStringList lines = outputLines(output);
    for (const QString &raw : lines) {
        // The media tool indents its description of files and streams.
        if (raw.at(0).isSpace())
            continue;
        QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch said = programError.match(line);
        if (said.hasMatch())
            return said.captured(1).trimmed();
        // Only the first file line is kept, but scanning goes on so that a later "error:" line
        // still wins.
        if (aboutAFile.isEmpty()) {
            for (const QString &argument : arguments) {
                // Only arguments holding a "/" are taken as paths, so options and bare values
                // cannot match.
                if (argument.contains(QLatin1Char('/')) &&
                    line.startsWith(argument + QStringLiteral(": "))) {
                    aboutAFile = line.mid(argument.size() + 2).trimmed();
                    break;
                }
            }
        }
        // Once an error-like line is found, later lines are read only for the two stronger kinds.
        if (!errorLike.isEmpty())
            continue;
        // Noise is matched with any "[... @ ...]" context still at the front; the context is
        // removed only from a line that may be kept.
        if (libraryVersion.match(line).hasMatch() ||
            std::any_of(noise.cbegin(), noise.cend(),
                        [&line](const QString &start) { return line.startsWith(start); }))
            continue;
        removeContext(line);
        const QString lower = line.toLower();
        // Words match anywhere in the lowered line, so "Failed to open" is caught by "fail".
        if (std::any_of(errorWords.cbegin(), errorWords.cend(),
                        [&lower](const QString &word) { return lower.contains(word); }))
            errorLike = line;
    }
    return aboutAFile.isEmpty() ? errorLike : aboutAFile;
}

QString StepFailure::knownHelperFailure(const QString &errorLine, const QString &languageName)
{
    // Substrings are matched case-sensitively; "" means the line is none of the known helper
    // failures.
    if (errorLine.contains(QLatin1String("unsupported language")))
        return tr("%1 is not available offline").arg(languageName);
    if (errorLine.contains(QLatin1String("no speech")))
        return tr("No speech was recognised");
    if (errorLine.contains(QLatin1String("holds no subtitle blocks")))
        return tr("The subtitle file holds no cues");
    return QString();
}

QString StepFailure::helperFailureText(const QString &errorLine, const QString &languageName)
{
    const QString known = knownHelperFailure(errorLine, languageName);
    // An unknown failure shows the helper's own line.
    return known.isEmpty() ? errorLine : known;
}

// ---- What the media tool's log says of its output ------------------------------

QString StepFailure::mediaToolWriteError(const QString &output)
{
    // What it says when a write of its output fails; the system's reason ends
    // the line, after a path that may hold ": " itself.
    static const QStringList writeFailures{QStringLiteral("Error writing trailer"),
                                           QStringLiteral("Error closing file"),
                                           QStringLiteral("av_interleaved_write_frame()"),
                                           QStringLiteral("Error submitting a packet to the muxer"),
                                           QStringLiteral("Error muxing a packet")};
    const QStringList lines = outputLines(output);
    for (QString line : lines) {
        line = line.trimmed();
        removeContext(line);
        if (std::none_of(writeFailures.cbegin(), writeFailures.cend(),
                         [&line](const QString &start) { return line.startsWith(start); }))
            continue;
        // The reason is taken after the last ": ", so a path holding ": " stays out of it: "Error
        // writing trailer of a: b.mkv: No space left on device" gives "No space left on device";
        // with no ": " or nothing after it, the whole line is returned.
        const int separator = line.lastIndexOf(QStringLiteral(": "));
        const QString reason = separator < 0 ? QString() : line.mid(separator + 2).trimmed();
        return reason.isEmpty() ? line : reason;
    }
    return QString();
}

qint64 StepFailure::mediaToolReachedTime(const QString &output)
{
    static const QRegularExpression reached(
        QStringLiteral("time=\\s*(\\d+:\\d{2}:\\d{2}(?:[.,]\\d+)?)"));
    QString last;
    QRegularExpressionMatchIterator matches = reached.globalMatch(output);
    // The status lines repeat, so the last "time=" wins; "time=N/A" does not match, and no match
    // at all gives -1.
    while (matches.hasNext())
        last = matches.next().captured(1);
    return last.isEmpty() ? -1 : MyQtCustom::QCommonUtils::StringToTime(last);
}

qint64 StepFailure::mediaToolInputStart(const QString &output)
{
    // The line of the input's description, never one of its tags (which are
    // indented further and name their key before the colon).
    static const QRegularExpression inputStart(
        QStringLiteral("^  Duration: [^,]*, start: (-?\\d+(?:\\.\\d+)?)"));
    const QStringList lines = outputLines(output);
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = inputStart.match(line);
        // Only a line indented by exactly two blanks counts, and the first one found is used; its
        // start in seconds becomes microseconds, "start: 1.500000" giving 1500000, and no such
        // line gives 0.
        if (match.hasMatch())
            return qRound64(match.captured(1).toDouble() * 1000000.0);
    }
    return 0;
}

qint64 StepFailure::mediaToolExpectedLength(const QString &output)
{
    // Every input has its "Duration:" line, the first input's comes first.
    static const QRegularExpression inputLength(
        QStringLiteral("^\\s*Duration:\\s*(\\d+:\\d{2}:\\d{2}(?:\\.\\d+)?)?"));
    qint64 inputDuration = -1;
    const QStringList lines = outputLines(output);
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = inputLength.match(line);
        if (!match.hasMatch())
            continue;
        if (!match.captured(1).isEmpty())
            inputDuration = MyQtCustom::QCommonUtils::StringToTime(match.captured(1));
        // The loop stops at the first "Duration:" line even when it holds no time, such as
        // "Duration: N/A", so a later input's length is never taken.
        break;
    }
    const qint64 reached = mediaToolReachedTime(output);
    // With one figure unknown (-1) the other is returned, -1 when both are; with both known the
    // smaller.
    if (inputDuration < 0 || reached < 0)
        return std::max(inputDuration, reached);
    return std::min(inputDuration, reached);
}

qint64 StepFailure::lengthTolerance(int framesPerSecond)
{
    // Two frames plus 20 ms, in microseconds: 25 fps or an unknown rate gives 80000 + 20000 =
    // 100000; 30 fps gives 66666 + 20000 by integer division.
    const qint64 rate = framesPerSecond > 0 ? framesPerSecond : 25;
    return 2 * 1000000 / rate + 20000;
}

qint64 StepFailure::waveLength(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 fileSize = file.size();
    const QByteArray riff = file.read(12);
    // The first 12 bytes must read "RIFF" or "RF64", four size bytes, then "WAVE".
    if (riff.size() != 12 || riff.mid(8, 4) != "WAVE" ||
        (!riff.startsWith("RIFF") && !riff.startsWith("RF64")))
        return -1;
    qint64 byteRate = 0;
    qint64 at = 12;
    // Chunks are walked from byte 12 until a chunk header would pass the end of the file.
    while (at + 8 <= fileSize && file.seek(at)) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return -1;
        const quint32 declared = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith("fmt ")) {
            const QByteArray format = file.read(16);
            if (format.size() != 16)
                return -1;
            // The byte rate is the 32-bit little-endian field eight bytes into the "fmt " body; a
            // "data" chunk before it gives -1.
            byteRate = qFromLittleEndian<quint32>(format.constData() + 8);
        } else if (header.startsWith("data")) {
            if (byteRate <= 0)
                return -1;
            // A size not yet written (streamed, RF64) promises nothing.
            qint64 held = fileSize - at - 8;
            // All bytes to the end of the file count, capped by the declared size only for a RIFF
            // file whose size field is set: 1764000 bytes at 176400 bytes a second give 10000000
            // µs.
            if (declared != 0 && declared != 0xFFFFFFFFu && riff.startsWith("RIFF"))
                held = std::min<qint64>(held, declared);
            return held * 1000000 / byteRate;
        }
        // Chunk bodies are padded to an even size, so an odd declared size skips one more byte.
        at += 8 + qint64(declared) + (declared & 1);
    }
    return -1;
}

QString StepFailure::extractedAudioProblem(const QString &wavPath, qint64 expected,
                                           qint64 tolerance)
{
    // An expected length of 0 or less is taken as unknown and not checked.
    if (expected <= 0)
        return QString();
    const qint64 length = waveLength(wavPath);
    if (length < 0)
        return tr("The extracted sound cannot be read");
    // Expected 10 s with 0.1 s tolerance: 9.8 s is reported cut short ("9.8 s of 10.0 s"), while
    // 9.95 s passes.
    if (length + tolerance < expected)
        return tr("The extracted sound is cut short (%1 of %2)")
            .arg(secondsText(length), secondsText(expected));
    return QString();
}

QString StepFailure::secondsText(qint64 microseconds)
{
    // One decimal: 9800000 µs gives "9.8 s".
    return tr("%1 s").arg(QString::number(microseconds / 1000000.0, 'f', 1));
}
