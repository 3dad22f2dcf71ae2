#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// One sound, subtitle or attached stream of an input, as the media tool lists it.
struct MediaStream
{
    // Where the media tool finds a sound stream's data.
    enum class Data {
        // Within its default look at the file's start (5 MB, 5 s): the tool
        // learns the stream's parameters there.
        Early,
        // Only further on, from `dataBytes` and `dataTime`: a recording whose
        // sound starts late.
        Late,
        // Nowhere it looked: a listed track that carries nothing, which the
        // tool can neither describe nor copy.
        None
    };

    int index = -1; // "Stream #0:<index>"
    QString codec;
    Data data = Data::Early;
    // Where a late stream's first data lies, from the file's start.
    qint64 dataBytes = 0;
    qint64 dataTime = 0; // microseconds
};

// What the media tool prints about an input when it is run with that input
// alone: the duration, the line of the picture a burn draws on (its size,
// turn, rate, bit rate and codec) and the last audio stream line. A value the
// text does not give stays unset.
struct MediaInfoReport
{
    std::optional<qint64> duration; // microseconds, whole seconds

    bool hasVideo = false;
    // Of the first video that is no cover, by stream number ("0:V:0").
    QString videoStreamInfo; // the line without its bracketed parts
    QString videoCodec;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> videoBitrate; // bit/s
    std::optional<int> frameRate;    // whole frames per second
    // The quarter turn that picture is shown with (0, 90, 180 or 270 degrees
    // counter-clockwise, as its display matrix says), as a phone records it:
    // stored lying on its side, shown upright. Only a turn the media tool
    // applies counts: a bare rotate tag or an angle off the quarters is 0.
    int rotation = 0;

    int audioStreamCount = 0;
    QString audioStreamInfo;
    QString audioCodec;
    std::optional<int> sampleRate; // Hz
    std::optional<int> audioBitrate;
    int channels = 0; // 2 for stereo, else 1

    // Each stream listed once, in the order of their numbers (a transport
    // stream of several programs lists them program by program). A sound stream
    // whose parameters the tool did not find counts as carrying no data
    // (Data::None) until a further look finds some.
    QVector<MediaStream> audioStreams;
    QVector<MediaStream> subtitleStreams;
    int attachmentCount = 0; // fonts and other files a Matroska file carries

    // Reads the tool's text. A value beyond what its field holds is refused as
    // malformed: it stays unset (never wrapped or clamped), the rest is still
    // read, and the result is false with `problem` naming the first one.
    static bool parse(const QString &text, MediaInfoReport *report, QString *problem = nullptr);
};
