#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;

// Reads 16-bit PCM WAV sound (plain or extensible header, RIFF or RF64, of
// any size that fits in memory) and mixes it down to one channel. Other
// sample formats are refused with a message.
class WavReader
{
public:
    static bool parse(const QByteArray &bytes, std::vector<qint16> *samples, int *sampleRate,
                      QString *error);
    static bool readFile(const QString &path, std::vector<qint16> *samples, int *sampleRate,
                         QString *error);

    // Free memory in bytes as the system counts it, or -1 when unknown.
    static qint64 availableMemory();

private:
    static bool read(QIODevice *device, std::vector<qint16> *samples, int *sampleRate,
                     QString *error);
    static bool readData(QIODevice *device, qint64 size, int channels, int sampleRate,
                         std::vector<qint16> *samples, QString *error);
};
