/*
 * Turns a folder of numbered frame images into subtitles by text recognition, off the calling
 * thread. run lists the frames in number order, shares them among several recognizer engines on
 * threads of their own, keeps each frame's text with a time span, joins repeated text from
 * adjacent frames, then writes an SRT file and a plain text file. Times are held in units of
 * fps/60 seconds and turned into milliseconds only when written. framesFolder, fps, the time limit
 * and both output paths are read in run, so they are set before the thread starts; stopFlag ends
 * the work early without writing anything.
 */
#include "tools/OCRExtractThread.h"

#include "common/WholeFile.h"
#include "tools/TextRecognizer.h"
#include "tools/VoiceData.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

const char *const kLanguages = "eng+chi_sim";

// True for one UTF-16 unit in the CJK ideograph blocks, extension A, CJK punctuation, or the full-
// and half-width forms.
bool isChinese(QChar c)
{
    const ushort code = c.unicode();
    return (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0x3400 && code <= 0x4DBF) ||
           (code >= 0x3000 && code <= 0x303F) || (code >= 0xFF00 && code <= 0xFFEF);
}

QString recognizeWith(TextRecognizer &engine, const QImage &image, int timeLimitMs)
{
    if (image.isNull())
        return QString();
    return OCRExtractThread::cleanRecognizedText(engine.recognize(image, timeLimitMs));
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!WholeFile::write(path, bytes, &error)) {
        qWarning("%s", qUtf8Printable(error));
        return false;
    }
    return true;
}

} // namespace

OCRExtractThread::OCRExtractThread(QObject *parent) : QThread(parent) {}

// Example at 30 fps: a unit is 0.5 s, and frame 45 starts at 1.5 s, so 45 * 60 / 900 gives 3
// units, rounded to the nearest.
int OCRExtractThread::unitsForFrame(int frameIndex, int fps)
{
    // Frame k starts at k / fps seconds; a unit lasts fps / 60 seconds.
    return static_cast<int>(std::lround(frameIndex * 60.0 / (double(fps) * fps)));
}

qint64 OCRExtractThread::unitsToMilliseconds(int units, int fps)
{
    // The inverse: 3 units at 30 fps give 3 * 30000 / 60 = 1500 ms.
    return static_cast<qint64>(static_cast<float>(units * (fps * 1000)) / 60.0);
}

QString OCRExtractThread::cleanRecognizedText(const QString &text)
{
    QStringList kept;
    const QStringList rawLines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : rawLines) {
        QString line = rawLine.trimmed();
        // Walks backwards so a removed space does not shift the characters still to be checked; a
        // space between two Chinese characters is removed, while one next to a Latin letter stays.
        for (int i = line.size() - 2; i > 0; --i) {
            if (line.at(i) == QLatin1Char(' ') && isChinese(line.at(i - 1)) &&
                isChinese(line.at(i + 1)))
                line.remove(i, 1);
        }
        if (!line.isEmpty())
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

QString OCRExtractThread::recognizeImage(const QImage &image, const QString &languages)
{
    const std::unique_ptr<TextRecognizer> engine = TextRecognizer::create(languages);
    return engine ? recognizeWith(*engine, image, kFrameTimeLimitMs) : QString();
}

void OCRExtractThread::readOcrJson(const QString &json, QString &output)
{
    if (json.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject() || !document.object().contains(QLatin1String("text")))
        return;
    output = document.object().value(QLatin1String("text")).toString();
}

void OCRExtractThread::run()
{
    // Frames in number order; the first one shows time 0.
    static const QRegularExpression frameName(QStringLiteral("^frame_(\\d{4,})\\.png$"));
    QMap<int, QString> numbered;
    const QStringList names = QDir(framesFolder).entryList(QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = frameName.match(name);
        if (match.hasMatch())
            numbered.insert(match.captured(1).toInt(), name);
    }
    if (stopFlag)
        return;
    const QList<int> numbers = numbered.keys();

    // Several engines share the frames, each on a thread of its own.
    const int workerCount = std::max(1, std::min({QThread::idealThreadCount(), kMaximumWorkers,
                                                  static_cast<int>(numbers.size())}));
    // One slot per frame position, so each worker writes only its own slots and needs no lock; the
    // joins below come before any read.
    std::vector<QString> texts(static_cast<size_t>(numbers.size()));
    std::atomic<int> enginesStarted{0};
    auto work = [&](int worker) {
        const std::unique_ptr<TextRecognizer> engine =
            TextRecognizer::create(QString::fromLatin1(kLanguages));
        if (!engine)
            return;
        ++enginesStarted;
        // Worker w takes positions w, w + workerCount, and so on: with 3 workers, worker 1 reads
        // positions 1, 4 and 7.
        for (int i = worker; i < numbers.size() && !stopFlag; i += workerCount) {
            const QImage image(framesFolder + QLatin1Char('/') + numbered.value(numbers.at(i)));
            texts[static_cast<size_t>(i)] = recognizeWith(*engine, image, frameTimeLimitMs);
            ++framesRead;
        }
    };
    std::vector<std::thread> workers;
    for (int worker = 1; worker < workerCount; ++worker)
        workers.emplace_back(work, worker);
    // The calling thread serves as worker 0, so only workerCount - 1 extra threads start.
    work(0);
    for (std::thread &worker : workers)
        worker.join();
    // If no engine could be created at all, nothing is written.
    if (stopFlag || enginesStarted == 0)
        return;

    lines.clear();
    for (int i = 0; i < numbers.size(); ++i) {
        const QString &text = texts[static_cast<size_t>(i)];
        // A frame without text leaves a gap between lines, which ends a run.
        if (text.isEmpty())
            continue;
        // Frame numbers count from 1: at 1 fps, frame_0003 becomes units 120 to 180, written as
        // 2000 ms to 3000 ms.
        const int index = numbers.at(i) - 1;
        lines.append({unitsForFrame(index, fps), unitsForFrame(index + 1, fps), text});
    }
    mergeRepeatedLines();
    writeSrtFile();
    writeTextFile();
}

void OCRExtractThread::mergeRepeatedLines()
{
    // A run goes on only through frames that follow each other without a gap,
    // and ends where its last frame ends.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].text.isEmpty())
            continue;
        for (int j = i + 1; j < lines.size(); ++j) {
            if (lines[j].text.isEmpty())
                continue;
            // A line absorbs the next only when that one starts where it ends and contains its
            // text: (0, 60, "Hi") and (60, 120, "Hi there") become (0, 120, "Hi there"); absorbed
            // entries are blanked and skipped when written.
            if (lines[j].start != lines[i].end || !lines[j].text.contains(lines[i].text))
                break;
            lines[i].end = lines[j].end;
            lines[i].text = lines[j].text;
            lines[j].start = -1;
            lines[j].text.clear();
        }
    }
}

bool OCRExtractThread::writeSrtFile()
{
    // Starts with a UTF-8 byte order mark; cue numbers count only the lines written, so they have
    // no gaps.
    QByteArray srt("\xEF\xBB\xBF");
    int number = 1;
    for (const OCRTextLine &line : qAsConst(lines)) {
        if (line.text.isEmpty())
            continue;
        const QString timeLine =
            VoiceData::srtTimeText(unitsToMilliseconds(line.start, fps) * 1000) +
            QStringLiteral(" --> ") +
            VoiceData::srtTimeText(unitsToMilliseconds(line.end, fps) * 1000);
        srt += QByteArray::number(number) + '\n' + timeLine.toUtf8() + '\n' + line.text.toUtf8() +
               "\n\n";
        ++number;
    }
    return writeWhole(srtPath, srt);
}

bool OCRExtractThread::writeTextFile()
{
    QByteArray text;
    for (const OCRTextLine &line : qAsConst(lines)) {
        // Text only, one line per cue, without times or a byte order mark.
        if (!line.text.isEmpty())
            text += line.text.toUtf8() + '\n';
    }
    return writeWhole(txtPath, text);
}
