#pragma once

#include "common/SrtFormat.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// One subtitle read from a file: its span in microseconds and its text, lines
// joined by a line feed.
struct SubtitleCue
{
    qint64 start = 0;
    qint64 end = 0;
    QString text;
};

// The editor's reading of SRT and WebVTT files: the program's one way of
// reading them (SrtFormat), in the editor's terms: times in microseconds, and
// only the cues that have text. It only parses: the caller decides what to do
// with the cues and the problems, so that a file without a single cue never
// touches the project.
class SubtitleFileReader
{
public:
    enum Outcome { Read, CannotOpen, TooLarge, NoCue };

    // Larger files are refused before anything is read.
    static constexpr qint64 kMaxFileSize = 50LL * 1024 * 1024;

    // Reads and parses a whole file; `cues` is filled only when the outcome is
    // Read (at least one cue). `problems` (when given) gets what kept a cue of
    // the file from being read, with its line.
    static Outcome readFile(const QString &path, QVector<SubtitleCue> *cues,
                            QVector<SrtProblem> *problems = nullptr);

    static QVector<SubtitleCue> parse(const QByteArray &bytes,
                                      QVector<SrtProblem> *problems = nullptr);
};
