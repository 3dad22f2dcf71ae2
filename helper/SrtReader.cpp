#include "helper/SrtReader.h"

#include "common/SrtFormat.h"

#include <QFile>
#include <QFileInfo>

SubtitleBlockList SrtReader::parse(const QByteArray &bytes, QString *error)
{
    const SrtDocument document = SrtFormat::parse(bytes);
    SubtitleBlockList blocks;
    blocks.reserve(document.cues.size());
    for (const SrtCue &cue : document.cues)
        blocks.append(SubtitleBlock{blocks.size() + 1, cue.startMs, cue.endMs, cue.text});
    if (error) {
        error->clear();
        if (!document.problems.isEmpty()) {
            // The refused block stands where the next block would have been.
            const SrtProblem &problem = document.problems.first();
            int before = 0;
            while (before < document.cues.size() && document.cues.at(before).line < problem.line)
                ++before;
            *error = QStringLiteral("block %1 (line %2): %3")
                         .arg(before + 1)
                         .arg(problem.line)
                         .arg(problem.message);
        }
    }
    return blocks;
}

bool SrtReader::readFile(const QString &path, SubtitleBlockList *blocks, QString *error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the input file \"%1\"").arg(path);
        return false;
    }
    QString problem;
    *blocks = parse(file.readAll(), &problem);
    if (!problem.isEmpty()) {
        *error =
            QStringLiteral("the input file \"%1\" has a subtitle block that cannot be read, %2")
                .arg(path, problem);
        return false;
    }
    return true;
}
