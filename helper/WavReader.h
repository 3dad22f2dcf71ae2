#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Reads 16-bit PCM WAV sound (plain or extensible header) and mixes it down
// to one channel. Other sample formats are refused with a message.
class WavReader
{
public:
    static bool parse(const QByteArray &bytes, QVector<qint16> *samples, int *sampleRate,
                      QString *error);
    static bool readFile(const QString &path, QVector<qint16> *samples, int *sampleRate,
                         QString *error);
};
