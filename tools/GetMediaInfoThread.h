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

    // Fills `record` from the media tool's description of its input. A value
    // beyond what its field holds is left out (and logged); the result is then false and
    // `problem` names it.
    static bool parseMediaInfo(VoiceData *record, const QString &text, QString *problem = nullptr);

    QString filePath;
    VoiceData *mediaInfo = nullptr;

protected:
    void run() override;
};
