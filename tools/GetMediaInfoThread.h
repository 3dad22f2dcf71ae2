#pragma once

#include <QString>
#include <QThread>

class VoiceData;

// Probes one media file with the media tool on a thread of its own: runs
// "ffmpeg -i <file>", reads the description the tool prints and leaves a new
// VoiceData in mediaInfo (null when the tool printed nothing).
class GetMediaInfoThread : public QThread
{
    Q_OBJECT

public:
    GetMediaInfoThread();

    // Fills `record` from the media tool's description of its input.
    static void parseMediaInfo(VoiceData *record, const QString &text);

    QString filePath;
    VoiceData *mediaInfo = nullptr;

protected:
    void run() override;
};
