#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the media tool prints about an input when it is run with that input
// alone: the duration and the last video and audio stream lines. A value the
// text does not give stays unset.
struct MediaInfoReport
{
    std::optional<qint64> duration; // microseconds, whole seconds

    bool hasVideo = false;
    QString videoStreamInfo; // the line without its bracketed parts
    QString videoCodec;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> videoBitrate; // bit/s
    std::optional<int> frameRate;    // whole frames per second

    int audioStreamCount = 0;
    QString audioStreamInfo;
    QString audioCodec;
    QStringList audioCodecs;       // every audio stream's, in order
    std::optional<int> sampleRate; // Hz
    std::optional<int> audioBitrate;
    int channels = 0; // 2 for stereo, else 1

    // Reads the tool's text. A value beyond what its field holds is refused as
    // malformed: it stays unset (never wrapped or clamped), the rest is still
    // read, and the result is false with `problem` naming the first one.
    static bool parse(const QString &text, MediaInfoReport *report, QString *problem = nullptr);
};
