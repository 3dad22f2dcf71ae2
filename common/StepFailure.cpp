#include "common/StepFailure.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

QString StepFailure::missingText(Program program)
{
    return program == Program::Helper ? tr("The helper program is missing")
                                      : tr("The media tool is missing");
}

QString StepFailure::cannotStartText(const QString &program)
{
    return tr("%1 cannot be started").arg(QFileInfo(program).fileName());
}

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

QString StepFailure::errorLineOf(const QString &output, const QStringList &arguments)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    static const QRegularExpression programError(QStringLiteral("^[\\w.+-]+: error: (.+)$"));
    // "[mov,mp4,m4a @ 0x55d0c0] " in front of the media tool's messages.
    static const QRegularExpression context(QStringLiteral("^\\[[^\\]]* @ [^\\]]*\\]\\s*"));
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
    const QStringList lines = output.split(lineBreak, Qt::SkipEmptyParts);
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
        if (aboutAFile.isEmpty()) {
            for (const QString &argument : arguments) {
                if (argument.contains(QLatin1Char('/')) &&
                    line.startsWith(argument + QStringLiteral(": "))) {
                    aboutAFile = line.mid(argument.size() + 2).trimmed();
                    break;
                }
            }
        }
        if (!errorLike.isEmpty())
            continue;
        if (libraryVersion.match(line).hasMatch() ||
            std::any_of(noise.cbegin(), noise.cend(),
                        [&line](const QString &start) { return line.startsWith(start); }))
            continue;
        line.remove(context);
        const QString lower = line.toLower();
        if (std::any_of(errorWords.cbegin(), errorWords.cend(),
                        [&lower](const QString &word) { return lower.contains(word); }))
            errorLike = line;
    }
    return aboutAFile.isEmpty() ? errorLike : aboutAFile;
}

QString StepFailure::knownHelperFailure(const QString &errorLine, const QString &languageName)
{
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
    return known.isEmpty() ? errorLine : known;
}
