#pragma once

#include <QByteArray>
#include <QString>
#include <QStringRef>
#include <QVector>

// One subtitle read from a file: its span in microseconds and its text, lines
// joined by a line feed.
struct SubtitleCue
{
    qint64 start = 0;
    qint64 end = 0;
    QString text;
};

// The editor's reader of SRT files and of the subset of WebVTT it takes in.
// It only parses: the caller decides what to do with the cues, so that a file
// without a single cue never touches the project.
class SubtitleFileReader
{
public:
    enum Format { Srt, WebVtt };
    enum Outcome { Read, CannotOpen, TooLarge, NoCue };

    // Larger files are refused before anything is read.
    static constexpr qint64 kMaxFileSize = 50LL * 1024 * 1024;

    // WebVtt for a ".vtt" extension in any case, Srt for every other name.
    static Format formatForPath(const QString &path);

    // Reads and parses a whole file; `cues` is filled only when the outcome is
    // Read (at least one cue).
    static Outcome readFile(const QString &path, Format format, QVector<SubtitleCue> *cues);

    static QVector<SubtitleCue> parse(const QByteArray &bytes, Format format);

    // The file's bytes as text: UTF-16 when a byte-order mark says so, else
    // UTF-8 up to the first NUL byte. A leading mark and every carriage return
    // are dropped.
    static QString decodeText(const QByteArray &bytes);

    // Whether `line` opens a cue: two times "hh:mm:ss.zzz" (a comma may stand
    // for the full stop) around "-->". With `hourless`, "mm:ss.zzz" is read
    // as well. Writes both times only when it returns true.
    static bool parseTimeLine(const QStringRef &line, qint64 *start, qint64 *end,
                              bool hourless = false);
    static bool parseTimeLine(const QString &line, qint64 *start, qint64 *end,
                              bool hourless = false);

    // Drops the WebVTT markup the editor does not show and decodes the
    // common entities.
    static QString cleanWebVttText(const QString &text);

    // A text line that the writers had to mark so that it does not read as a
    // time line; the reader takes the mark out again.
    static const QString &timeArrowMark();
    static const QString &markedTimeArrow();
};
