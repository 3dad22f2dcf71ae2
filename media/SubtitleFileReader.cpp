#include "media/SubtitleFileReader.h"

#include <QFile>

SubtitleFileReader::Outcome SubtitleFileReader::readFile(const QString &path,
                                                         QVector<SubtitleCue> *cues,
                                                         QVector<SrtProblem> *problems)
{
    if (problems)
        problems->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CannotOpen;
    const qint64 size = file.size();
    if (size > kMaxFileSize)
        return TooLarge;
    // A buffer of what the file holds, not of the largest file allowed (that
    // alone costs more than parsing a large file); a file that grew since,
    // or that tells no size, is read on up to the limit.
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size)
        bytes += file.read(kMaxFileSize + 1 - bytes.size());
    if (bytes.size() > kMaxFileSize)
        return TooLarge;
    file.close();
    QVector<SubtitleCue> parsed = parse(bytes, problems);
    if (parsed.isEmpty())
        return NoCue;
    if (cues)
        *cues = std::move(parsed);
    return Read;
}

QVector<SubtitleCue> SubtitleFileReader::parse(const QByteArray &bytes,
                                               QVector<SrtProblem> *problems)
{
    SrtDocument document = SrtFormat::parse(bytes);
    QVector<SubtitleCue> cues;
    cues.reserve(document.cues.size());
    for (SrtCue &cue : document.cues) {
        // Read times fit microseconds (the shared reading sees to it).
        if (!cue.text.isEmpty())
            cues.append({cue.startMs * 1000, cue.endMs * 1000, std::move(cue.text)});
    }
    if (problems)
        *problems = std::move(document.problems);
    return cues;
}
