#include "tools/GetMediaInfoThread.h"

#include "common/JobProcess.h"
#include "common/ProgramPaths.h"
#include "common/StepFailure.h"
#include "tools/MediaInfoReport.h"
#include "tools/VoiceData.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kProbeTimeoutMs = 30000;

// Everything the media tool prints when it runs `arguments` to its end,
// within the probe's time.
QByteArray runMediaTool(const QString &program, const QStringList &arguments, const QString &path)
{
    // Started without copying the window's process (see JobProcess).
    JobProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments, QIODevice::ReadWrite);
    if (tool.waitForStarted(kProbeTimeoutMs)) {
        if (!tool.waitForFinished(kProbeTimeoutMs)) {
            qWarning("The media probe of %s took too long", qUtf8Printable(path));
            tool.kill();
            tool.waitForFinished(1000);
        }
    } else {
        qWarning("Cannot start the media tool for %s: %s", qUtf8Printable(path),
                 qUtf8Printable(tool.errorString()));
    }
    return tool.readAllStandardOutput();
}

} // namespace

GetMediaInfoThread::GetMediaInfoThread() : QThread(nullptr) {}

void GetMediaInfoThread::run()
{
    const QString path = filePath;
    const QString program = GetFFmpegExePath();
    QByteArray report;
    if (!program.isEmpty())
        report =
            runMediaTool(program, {QStringLiteral("-i"), QFileInfo(path).absoluteFilePath()}, path);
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
    lookForLateData(record);
    record->probed = true;
    // The page uses the record on its own thread once this one has ended.
    record->moveToThread(thread());
    mediaInfo = record;
}

bool GetMediaInfoThread::parseMediaInfo(VoiceData *record, const QString &text, QString *problem)
{
    if (text.isEmpty())
        return true;
    MediaInfoReport report;
    QString why;
    const bool wellFormed = MediaInfoReport::parse(text, &report, &why);
    if (!wellFormed)
        qWarning("The media description of %s is malformed: %s", qUtf8Printable(record->filePath),
                 qUtf8Printable(why));
    if (problem)
        *problem = why;
    if (report.duration)
        record->duration = *report.duration;
    if (report.hasVideo) {
        record->videoStreamInfo = report.videoStreamInfo;
        record->videoCodec = report.videoCodec;
        if (report.width && report.height) {
            record->width = *report.width;
            record->height = *report.height;
        }
        record->rotation = report.rotation;
        if (report.videoBitrate)
            record->videoBitrate = *report.videoBitrate;
        if (report.frameRate)
            record->frameRate = *report.frameRate;
        record->hasVideo = 1;
    }
    if (report.audioStreamCount > 0) {
        record->audioStreamCount += report.audioStreamCount;
        record->audioStreamInfo = report.audioStreamInfo;
        record->audioCodec = report.audioCodec;
        record->audioStreams += report.audioStreams;
        if (report.sampleRate)
            record->sampleRate = *report.sampleRate;
        if (report.audioBitrate)
            record->audioBitrate = *report.audioBitrate;
        record->channels = report.channels;
        record->hasAudio = 1;
    }
    record->subtitleStreams += report.subtitleStreams;
    record->attachmentCount += report.attachmentCount;
    return wellFormed;
}

QStringList GetMediaInfoThread::dataLookArguments(const QString &path, qint64 fileSize, int index)
{
    QString input = QFileInfo(path).absoluteFilePath();
    // An empty track is read for to the end: a large file only as far as the limit.
    if (fileSize > kDataLookLimit)
        input = QStringLiteral("subfile,,start,0,end,%1,,:%2").arg(kDataLookLimit).arg(input);
    // Decoded, since the stream cannot be copied without its parameters; the
    // decoded frame tells where its packet lay. Its time as the file has it:
    // the tool would otherwise shift it to where the output starts, which
    // another track with sound from the start puts at the frame itself.
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-nostats"),
            QStringLiteral("-copyts"),
            QStringLiteral("-i"),
            input,
            QStringLiteral("-map"),
            QStringLiteral("0:%1").arg(index),
            QStringLiteral("-af"),
            QStringLiteral("ashowinfo"),
            QStringLiteral("-frames:a"),
            QStringLiteral("1"),
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
}

bool GetMediaInfoThread::readDataLook(const QString &output, qint64 *bytes, qint64 *time)
{
    // "[Parsed_ashowinfo_0 @ 0x...] n:0 pts:478976 pts_time:9.97867 pos:63920 fmt:fltp ...";
    // later versions of the tool leave out the position.
    static const QRegularExpression frame(
        QStringLiteral("ashowinfo[^\\n]*\\bpts_time:(-?[0-9.]+(?:e[-+]?\\d+)?)"
                       "(?:[^\\n]*\\bpos:(-?\\d+))?"));
    const QRegularExpressionMatch match = frame.match(output);
    if (!match.hasMatch())
        return false;
    bool timeRead = false;
    bool bytesRead = false;
    const double seconds = match.captured(1).toDouble(&timeRead);
    const qint64 position = match.captured(2).toLongLong(&bytesRead);
    if (!timeRead || !std::isfinite(seconds) || seconds > 1e9)
        return false;
    // The frame's time is the file's own: counted from where the file's time
    // stamps begin, and a stream cannot begin before that.
    const qint64 start = StepFailure::mediaToolInputStart(output);
    *time = std::max<qint64>(0, std::llround(seconds * 1e6) - start);
    *bytes = bytesRead && position >= 0 ? position : -1;
    return true;
}

void GetMediaInfoThread::lookForLateData(VoiceData *record)
{
    const QString program = GetFFmpegExePath();
    for (MediaStream &stream : record->audioStreams) {
        if (stream.data != MediaStream::Data::None || stream.index < 0 || program.isEmpty())
            continue;
        const QByteArray output = runMediaTool(
            program, dataLookArguments(record->filePath, record->fileSize, stream.index),
            record->filePath);
        qint64 bytes = -1;
        qint64 time = 0;
        if (!readDataLook(QString::fromUtf8(output), &bytes, &time)) {
            if (record->fileSize > kDataLookLimit)
                qInfo("Sound stream %d of %s: the look for its first sound stopped at its "
                      "limit of %lld MiB without finding any; the track is left out",
                      stream.index, qUtf8Printable(record->filePath),
                      kDataLookLimit / (1024 * 1024));
            else
                qInfo("Sound stream %d of %s carries nothing the media tool can read; the track "
                      "is left out",
                      stream.index, qUtf8Printable(record->filePath));
            continue;
        }
        stream.data = MediaStream::Data::Late;
        // Not told where: as far as the look went.
        stream.dataBytes = bytes >= 0 ? bytes : std::min(record->fileSize, kDataLookLimit);
        stream.dataTime = time;
    }
}
