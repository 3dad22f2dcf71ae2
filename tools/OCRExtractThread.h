#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>

// One recognised subtitle line. `start` and `end` count sixtieths of a
// second scaled by the frame rate: writeSrtFile turns them into milliseconds
// as units x fps x 1000 / 60. An empty text marks a line merged away.
struct OCRTextLine
{
    int start = 0;
    int end = 0;
    QString text;
};

// The OCR step of a hard-subtitle job: recognises the text of the frames
// "frame_%04d.png" in framesFolder, merges repeated neighbours and writes
// srtPath (SRT) and txtPath (one recognised line a line).
class OCRExtractThread : public QThread
{
    Q_OBJECT

public:
    explicit OCRExtractThread(QObject *parent = nullptr);

    // The units of OCRTextLine for the start of frame `frameIndex` (0 first).
    static int unitsForFrame(int frameIndex, int fps);
    // Milliseconds of `units` at `fps`, as the SRT is written.
    static qint64 unitsToMilliseconds(int units, int fps);
    // How long the recognition of one frame may take; a frame that takes
    // longer (fine grain can take minutes) counts as one without text.
    static constexpr int kFrameTimeLimitMs = 10000;
    // At most this many engines read the frames side by side.
    static constexpr int kMaximumWorkers = 4;

    // The recognition of one picture with the languages of `languages`
    // ("eng+chi_sim"): its lines read with enough confidence; "" when nothing
    // was read or the engine cannot start.
    static QString recognizeImage(const QImage &image, const QString &languages);
    // Lines of a recognised text, trimmed, without empty ones and without the
    // blanks the engine puts between Chinese characters.
    static QString cleanRecognizedText(const QString &text);
    // The "text" member of one OCR result JSON into `output`; else unchanged.
    static void readOcrJson(const QString &json, QString &output);

    void mergeRepeatedLines();
    bool writeSrtFile();
    bool writeTextFile();

    QList<OCRTextLine> lines;
    // Written by the item's stop on the GUI thread, read by the worker.
    std::atomic<bool> stopFlag{false};
    // The frames read so far; no frame is begun once stopFlag is set.
    std::atomic<int> framesRead{0};
    int fps = 5;
    int frameTimeLimitMs = kFrameTimeLimitMs;
    QString framesFolder;
    QString srtPath;
    QString txtPath;

protected:
    void run() override;
};
