#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

// Draws the waveform picture of a media file's sound from the sample file
// the decoder writes for it (first channel only, one line per column with
// the peaks of the samples that column covers).
class WaveAudioImage : public QObject
{
    Q_OBJECT

public:
    explicit WaveAudioImage(QObject *parent = nullptr);

    // True when the header is usable; the samples are then in memory.
    bool loadWaveFile(const QString &path);
    // Whether the picture was written whole (a zero width cannot be). A failed
    // write is logged and leaves the file as it was; `error`, when given,
    // says which file could not be written and why.
    bool drawWaveImage(const QString &path, int width, int height, QString *error = nullptr);

    quint16 channels() const { return m_channels; }
    quint16 bytesPerSample() const { return m_bytesPerSample; }
    int sampleCount() const { return m_sampleCount; }
    const QVector<qint16> &samples() const { return m_samples; }

private:
    QByteArray m_header;
    quint32 m_dataSize = 0;
    quint16 m_channels = 0;
    quint16 m_bytesPerSample = 0;
    int m_sampleCount = 0;
    QVector<qint16> m_samples;
};
