#include "tools/GetMediaInfoThread.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "tools/VoiceData.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int kProbeTimeoutMs = 30000;

// "47 kb/s" -> 47000; a "k" after the number counts a thousand ("90k tbr").
double numberBefore(const QString &field, const QString &unit, bool *found)
{
    *found = false;
    if (!field.endsWith(unit, Qt::CaseInsensitive))
        return 0.0;
    QString number = field.left(field.size() - unit.size()).trimmed();
    double scale = 1.0;
    if (number.endsWith(QLatin1Char('k'), Qt::CaseInsensitive)) {
        scale = 1000.0;
        number.chop(1);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    *found = ok;
    return ok ? value * scale : 0.0;
}

QStringList streamFields(const QString &line, int kindAt, int kindLength)
{
    QStringList fields = line.mid(kindAt + kindLength).split(QLatin1Char(','));
    for (QString &field : fields)
        field = field.trimmed();
    return fields;
}

void parseVideoLine(VoiceData *record, const QString &line, int kindAt)
{
    record->videoStreamInfo = line;
    const QStringList fields = streamFields(line, kindAt, 6);
    record->videoCodec = fields.value(0);
    static const QRegularExpression sizePattern(QStringLiteral("^(\\d+)x(\\d+)\\b"));
    bool sizeRead = false;
    double bitrate = 0.0;
    double fps = 0.0;
    double tbr = 0.0;
    for (int i = 1; i < fields.size(); ++i) {
        const QString &field = fields.at(i);
        const QRegularExpressionMatch size = sizePattern.match(field.toLower());
        if (!sizeRead && size.hasMatch()) {
            record->width = size.captured(1).toInt();
            record->height = size.captured(2).toInt();
            sizeRead = true;
            continue;
        }
        bool found = false;
        double value = numberBefore(field, QStringLiteral("kb/s"), &found);
        if (found) {
            bitrate = value;
            continue;
        }
        value = numberBefore(field, QStringLiteral("fps"), &found);
        if (found) {
            fps = value;
            continue;
        }
        value = numberBefore(field, QStringLiteral("tbr"), &found);
        if (found)
            tbr = value;
    }
    record->videoBitrate = static_cast<int>(std::lround(bitrate * 1000.0));
    if (fps > 0.0)
        record->frameRate = static_cast<int>(std::lround(fps));
    else if (tbr > 0.0)
        record->frameRate = static_cast<int>(std::lround(tbr));
    record->hasVideo = 1;
}

void parseAudioLine(VoiceData *record, const QString &line, int kindAt)
{
    record->audioStreamCount += 1;
    record->audioStreamInfo = line;
    const QStringList fields = streamFields(line, kindAt, 6);
    record->audioCodec = fields.value(0);
    bool stereo = false;
    for (int i = 1; i < fields.size(); ++i) {
        const QString &field = fields.at(i);
        if (field.compare(QLatin1String("stereo"), Qt::CaseInsensitive) == 0) {
            stereo = true;
            continue;
        }
        bool found = false;
        double value = numberBefore(field, QStringLiteral("hz"), &found);
        if (found) {
            record->sampleRate = static_cast<int>(std::lround(value));
            continue;
        }
        value = numberBefore(field, QStringLiteral("kb/s"), &found);
        if (found)
            record->audioBitrate = static_cast<int>(std::lround(value * 1000.0));
    }
    record->channels = stereo ? 2 : 1;
    record->hasAudio = 1;
}

} // namespace

GetMediaInfoThread::GetMediaInfoThread() : QThread(nullptr) {}

void GetMediaInfoThread::run()
{
    const QString path = filePath;
    const QString program = GetFFmpegExePath();
    QByteArray report;
    if (!program.isEmpty()) {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(program, {QStringLiteral("-i"), QFileInfo(path).absoluteFilePath()},
                    QIODevice::ReadWrite);
        if (probe.waitForStarted(kProbeTimeoutMs)) {
            if (!probe.waitForFinished(kProbeTimeoutMs)) {
                qWarning("The media probe of %s took too long", qUtf8Printable(path));
                probe.kill();
                probe.waitForFinished(1000);
            }
        } else {
            qWarning("Cannot start the media tool for %s: %s", qUtf8Printable(path),
                     qUtf8Printable(probe.errorString()));
        }
        report = probe.readAllStandardOutput();
    }
    const int nul = report.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? report : report.left(nul));
    if (text.isEmpty())
        return;

    auto *record = new VoiceData();
    const QFileInfo info(path);
    record->filePath = path;
    record->fileName = info.fileName();
    record->fileSize = info.size();
    parseMediaInfo(record, text);
    record->probed = true;
    // The page uses the record on its own thread once this one has ended.
    record->moveToThread(thread());
    mediaInfo = record;
}

void GetMediaInfoThread::parseMediaInfo(VoiceData *record, const QString &text)
{
    if (text.isEmpty())
        return;
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d{2}):(\\d{2})"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        QString line = rawLine.trimmed();
        // The description of the input ends where the tool turns to outputs.
        if (line.startsWith(QLatin1String("Output #"), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("At least one output file"), Qt::CaseInsensitive))
            break;
        // A cover picture is stored as a video stream but is no video.
        const bool attachedPicture = line.contains(QLatin1String("(attached pic)"));
        MyQtCustom::QCommonUtils::RemoveSubStr(line, QStringLiteral("("), QStringLiteral(")"), 0);
        MyQtCustom::QCommonUtils::RemoveSubStr(line, QStringLiteral("["), QStringLiteral("]"), 0);
        line = line.trimmed();

        if (line.startsWith(QLatin1String("Duration:"), Qt::CaseInsensitive)) {
            const int comma = line.indexOf(QLatin1Char(','));
            const QString value = line.mid(9, comma < 0 ? -1 : comma - 9).trimmed();
            const QRegularExpressionMatch match = clock.match(value);
            // Whole seconds; "N/A" leaves the duration alone.
            if (match.hasMatch()) {
                const qint64 seconds = match.captured(1).toLongLong() * 3600 +
                                       match.captured(2).toLongLong() * 60 +
                                       match.captured(3).toLongLong();
                record->duration = seconds * 1000000;
            }
            continue;
        }
        if (!line.startsWith(QLatin1String("Stream"), Qt::CaseInsensitive))
            continue;
        const int videoAt = line.indexOf(QLatin1String("Video:"), 0, Qt::CaseInsensitive);
        const int audioAt = line.indexOf(QLatin1String("Audio:"), 0, Qt::CaseInsensitive);
        if (videoAt > 0) {
            if (!attachedPicture)
                parseVideoLine(record, line, videoAt);
        } else if (audioAt > 0) {
            parseAudioLine(record, line, audioAt);
        }
    }
}
