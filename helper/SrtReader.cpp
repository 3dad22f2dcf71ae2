/*
 * Turns the shared SRT parse into helper blocks, interleaving the parser's cues and its problems
 * by line, so that each one, read or refused, takes the next number.
 */
#include "helper/SrtReader.h"

#include "common/SrtFormat.h"

#include <QFile>
#include <QFileInfo>

SubtitleBlockList SrtReader::parse(const QByteArray &bytes, QStringList *refused)
{
    const SrtDocument document = SrtFormat::parse(bytes);
    SubtitleBlockList blocks;
    blocks.reserve(document.cues.size());
    if (refused)
        refused->clear();
    // Cues and refused blocks in the order of their lines, each one a block.
    int number = 0;
    const auto refuse = [&](const SrtProblem &problem) {
        ++number;
        if (refused) {
            *refused << QStringLiteral("block %1 (line %2): %3")
                            .arg(number)
                            .arg(problem.line)
                            .arg(problem.message);
        }
    };
    int problem = 0;
    for (const SrtCue &cue : document.cues) {
        for (; problem < document.problems.size() && document.problems.at(problem).line < cue.line;
             ++problem)
            refuse(document.problems.at(problem));
        blocks.append(SubtitleBlock{++number, cue.startMs, cue.endMs, cue.text});
    }
    for (; problem < document.problems.size(); ++problem)
        refuse(document.problems.at(problem));
    return blocks;
}

bool SrtReader::readFile(const QString &path, SubtitleBlockList *blocks, QStringList *refused,
                         QString *error)
{
    QFile file(path);
    // A folder path is turned away here, before any attempt to open it.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the input file \"%1\"").arg(path);
        return false;
    }
    *blocks = parse(file.readAll(), refused);
    return true;
}
