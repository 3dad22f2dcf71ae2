#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

// Reads 16-bit PCM WAV sound (plain or extensible header, RIFF or RF64, of
// any size that fits in memory) and mixes it down to one channel. Other
// sample formats are refused with a message.
class WavReader
{
public:
    WavReader();
    ~WavReader();

    static bool parse(const QByteArray &bytes, std::vector<qint16> *samples, int *sampleRate,
                      QString *error);
    static bool readFile(const QString &path, std::vector<qint16> *samples, int *sampleRate,
                         QString *error);

    // A file in two steps, so that other work can start in between: its
    // header (the format and the length), then its sound.
    bool open(const QString &path, QString *error);
    int sampleRate() const { return m_sampleRate; }
    // The length of the sound after the header, in seconds and in bytes
    // once mixed down to one channel.
    double seconds() const;
    qint64 monoBytes() const;
    bool readSound(std::vector<qint16> *samples, QString *error);

    // Free memory in bytes as the system counts it, or -1 when unknown.
    static qint64 availableMemory();

private:
    bool readHeader(QString *error);
    qint64 frames() const;
    QString tooLarge(qint64 available) const;

    std::unique_ptr<QIODevice> m_device;
    int m_channels = 0;
    int m_sampleRate = 0;
    qint64 m_dataSize = 0; // bytes of sound, as far as the file holds them
};
