#pragma once

#include <QString>
#include <QThread>

class VoiceData;

// Probes one media file with the media tool on a thread of its own: runs
// "ffmpeg -i <file>", reads the description the tool prints and leaves a new
// VoiceData in mediaInfo (null when the tool printed nothing). A sound stream
// whose parameters the tool did not find in its look at the file's start is
// looked for further, once: whether it starts late or carries nothing decides
// how the file is read later.
class GetMediaInfoThread : public QThread
{
    Q_OBJECT

public:
    GetMediaInfoThread();

    // Fills `record` from the media tool's description of its input. A value
    // beyond what its field holds is left out (and logged); the result is then false and
    // `problem` names it.
    static bool parseMediaInfo(VoiceData *record, const QString &text, QString *problem = nullptr);

    // The furthest the media tool looks for a sound stream's first data.
    static constexpr qint64 kDataLookLimit = 256 * 1024 * 1024;
    // The media tool's arguments that have it decode the first sound of
    // stream `index` of `path` (of `fileSize` bytes), reading no further
    // than kDataLookLimit.
    static QStringList dataLookArguments(const QString &path, qint64 fileSize, int index);
    // Where that look found the stream's first data (bytes and microseconds
    // from the file's start; bytes -1 when the tool did not say); false when
    // it found none.
    static bool readDataLook(const QString &output, qint64 *bytes, qint64 *time);

    QString filePath;
    VoiceData *mediaInfo = nullptr;

protected:
    void run() override;

private:
    // The further look at each sound stream whose parameters were not found.
    static void lookForLateData(VoiceData *record);
};
