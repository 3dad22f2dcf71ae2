#include "tools/GetMediaInfoThread.h"

#include "common/JobProcess.h"
#include "common/ProgramPaths.h"
#include "tools/MediaInfoReport.h"
#include "tools/VoiceData.h"

#include <QFileInfo>

namespace {

constexpr int kProbeTimeoutMs = 30000;

} // namespace

GetMediaInfoThread::GetMediaInfoThread() : QThread(nullptr) {}

void GetMediaInfoThread::run()
{
    const QString path = filePath;
    const QString program = GetFFmpegExePath();
    QByteArray report;
    if (!program.isEmpty()) {
        // Started without copying the window's process (see JobProcess).
        JobProcess probe;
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
        record->audioCodecs += report.audioCodecs;
        if (report.sampleRate)
            record->sampleRate = *report.sampleRate;
        if (report.audioBitrate)
            record->audioBitrate = *report.audioBitrate;
        record->channels = report.channels;
        record->hasAudio = 1;
    }
    return wellFormed;
}
