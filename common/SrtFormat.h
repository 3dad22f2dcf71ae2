#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVector>

// One subtitle cue: its times in milliseconds and its text lines joined with "\n".
struct SrtCue
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    int line = 0; // 1-based line of its time line
};

// A non-empty line that belongs to no cue (a header, or the text of a cue
// whose time line could not be read).
struct SrtStrayLine
{
    int line = 0;
    QString text;
};

// Something in the file that hides a cue: the reader cannot say when it shows.
struct SrtProblem
{
    int line = 0;
    QString message;

    // "Line N: message".
    QString text() const;
};

struct SrtDocument
{
    QVector<SrtCue> cues;
    QVector<SrtStrayLine> strayLines;
    QVector<SrtProblem> problems;

    // "Line N: message" of the first problem, or "" when there is none.
    QString firstProblemText() const;
};

// Reads and writes SRT text as people and programs write it. Every subtitle
// reader of the program goes through here, so all of them agree on the cues:
// UTF-8, UTF-16 or UTF-32 (with or without a byte-order mark), LF, CRLF or CR
// line ends, "," or "." before the fraction in each time, fractions of 1 to 3
// digits (",5" is 500 ms), hours of any length that fits the time type, any
// blanks around the arrow, cues without a blank line between them and NUL
// bytes inside the text. A file that starts with "WEBVTT" is read with the
// WebVTT rules: hours are optional, cue names, settings and NOTE, STYLE and
// REGION blocks are no text, and the cue text is given in the terms of SRT
// (voice, class, language and ruby spans and time tags go; italic, bold and
// underline stay; entities become their characters).
class SrtFormat
{
public:
    static SrtDocument parse(const QByteArray &bytes);
    static SrtDocument parseText(const QString &text);
    // False with a message when the file cannot be read; problems inside the
    // file are left in `document` for the caller to judge.
    static bool readFile(const QString &path, SrtDocument *document, QString *error);

    // Subtitle bytes as text: a byte-order mark names the encoding, UTF-32 and
    // UTF-16 without one are recognised by their zero bytes, anything else is
    // UTF-8. NUL characters are dropped.
    static QString decode(const QByteArray &bytes);

    enum class TimeLine { Read, NotATimeLine, Malformed };
    // Reads "start --> end"; for a line that is meant as a time line but
    // cannot be read, `problem` (when given) says why.
    static TimeLine parseTimeLine(QStringView line, qint64 *startMs, qint64 *endMs,
                                  QString *problem = nullptr, bool hoursOptional = false);
    // One time stamp such as "1:02:03,5"; -1 when it is none or too large.
    static qint64 parseTime(QStringView text, bool hoursOptional = false);

    // "HH:MM:SS,mmm", hours with at least two digits.
    static QString timeText(qint64 milliseconds);
    // One block of an SRT file: its number, its time line, its text as
    // blockText() gives it and an empty line, with LF line ends.
    static QString block(qint64 number, qint64 startMs, qint64 endMs, const QString &text);
    // The cues as an SRT file: UTF-8, numbered from 1.
    static QByteArray toSrt(const QVector<SrtCue> &cues);

    // Whether some reader could take `line` for a time line: ours (with the
    // WebVTT rules too) or one that reads a sign before the first number.
    static bool mayReadAsTimeLine(QStringView line);
    // A cue's text as an SRT block holds it so that every reader gets it back
    // whole: blank lines are left out (no reader keeps them inside a cue) and
    // each line that could read as a time line has its arrow marked, which
    // this reader takes out again.
    static QString blockText(const QString &text);
    // What a reader gets back from the block of `text`: lines without their
    // outer blanks, blank lines left out, marks taken out.
    static QString normalizedText(const QString &text);
};
