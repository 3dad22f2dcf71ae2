#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One subtitle as the writers take it: its span in microseconds, its text and
// its translation (either may be empty).
struct SubtitleEntry
{
    qint64 start = 0;
    qint64 end = 0;
    QString text;
    QString translation;
};

// The editor's writers of subtitle files: SRT and plain text bodies in the
// display mode's arrangement of text and translation, and the one way such
// files reach the disk.
class SubtitleFileWriter
{
public:
    // What an entry shows in display mode `showMode`: 0 text over translation,
    // 1 translation over text, 2 text only, 3 translation only. An empty
    // translation gives the text in every mode.
    static QString bodyFor(const SubtitleEntry &entry, int showMode);

    // Numbered blocks, each followed by an empty line, each body as every
    // reader gets it back (SrtFormat::blockText): no blank lines, and lines
    // that could read as time lines marked.
    static QString srtText(const QVector<SubtitleEntry> &entries, int showMode);
    // One body a line, its markup dropped.
    static QString plainText(const QVector<SubtitleEntry> &entries, int showMode);

    // The text as UTF-8 after a byte-order mark, as every file the editor
    // writes begins.
    static QByteArray withByteOrderMark(const QString &text);

    // Replaces `path` as a whole, or leaves it as it was; on failure `error`
    // says why.
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *error);
};
