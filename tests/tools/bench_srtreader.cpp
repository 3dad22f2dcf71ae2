// Not a test: times the merge tool's SRT reader on 10,000 cues against the
// line-by-line reader it replaced (kept below as the reference), in one run.
#include "common/SrtFormat.h"
#include "tools/MergeVideoSubtitleData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCues = 10000;
constexpr int kRounds = 9;

struct ReferenceEntry
{
    QString text;
    QTime start;
    QTime end;
};

bool referenceParseTime(QString &line, QTime &start, QTime &end)
{
    line = line.trimmed();
    const QString startText = line.mid(0, 12);
    const QString endText = line.mid(17, 12);
    for (const QString &format : {QStringLiteral("hh:mm:ss,zzz"), QStringLiteral("hh:mm:ss.zzz")}) {
        const QTime first = QTime::fromString(startText, format);
        const QTime second = QTime::fromString(endText, format);
        if (first.isValid() && second.isValid()) {
            start = first;
            end = second;
            return true;
        }
    }
    return false;
}

// The reader as it was: every line through QTime::fromString.
void referenceReadSrtFile(QList<ReferenceEntry *> &entries, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    ReferenceEntry *current = nullptr;
    QString previous;
    bool firstLine = true;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        QString line = QString::fromUtf8(bytes);
        if (firstLine && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        firstLine = false;
        line = line.trimmed();
        QTime start;
        QTime end;
        if (referenceParseTime(line, start, end)) {
            current = new ReferenceEntry{QString(), start, end};
            entries.append(current);
        } else if (current && !line.isEmpty()) {
            bool isNumber = false;
            line.toInt(&isNumber, 10);
            if (isNumber && line.length() <= 6 && previous.isEmpty())
                current = nullptr;
            else if (current->text.isEmpty())
                current->text = line;
            else
                current->text += QLatin1Char('\n') + line;
        }
        previous = line;
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath("bench.srt");
    {
        QVector<SrtCue> cues;
        for (int i = 0; i < kCues; ++i) {
            cues.append(SrtCue{
                i * 3000LL, i * 3000LL + 2500,
                QStringLiteral("Line %1 of the subtitle text\nand its second line").arg(i), 0});
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(SrtFormat::toSrt(cues)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    std::vector<double> reference;
    std::vector<double> current;
    int referenceCount = 0;
    int currentCount = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QList<ReferenceEntry *> old;
        referenceReadSrtFile(old, path);
        reference.push_back(timer.nsecsElapsed() / 1e6);
        referenceCount = old.size();
        qDeleteAll(old);

        timer.restart();
        QList<SrtEntry *> entries;
        MergeVideoSubtitleData::readSrtFile(entries, path);
        current.push_back(timer.nsecsElapsed() / 1e6);
        currentCount = entries.size();
        qDeleteAll(entries);
    }
    const double before = median(reference);
    const double after = median(current);
    std::printf("SRT reader, %d cues, median of %d interleaved rounds\n", kCues, kRounds);
    std::printf("  old reader: %8.1f ms (%d cues)\n", before, referenceCount);
    std::printf("  new reader: %8.1f ms (%d cues)\n", after, currentCount);
    std::printf("  new / old:  %8.3f  (goal: under 50 ms)\n", after / before);
    return currentCount == kCues ? 0 : 1;
}
