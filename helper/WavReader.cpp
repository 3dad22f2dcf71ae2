#include "helper/WavReader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

quint16 read16(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 read32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

bool WavReader::parse(const QByteArray &bytes, QVector<qint16> *samples, int *sampleRate,
                      QString *error)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        *error = QStringLiteral("the input is not a WAV file");
        return false;
    }
    int channels = 0;
    int bitsPerSample = 0;
    bool formatSeen = false;
    int offset = 12;
    while (offset + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(offset, 4);
        const qint64 declared = read32(bytes, offset + 4);
        const int body = offset + 8;
        // A streamed WAV may declare a size it never reached; take what is there.
        const int size = static_cast<int>(qMin<qint64>(declared, bytes.size() - body));
        if (id == "fmt " && size >= 16) {
            quint16 format = read16(bytes, body);
            channels = read16(bytes, body + 2);
            *sampleRate = static_cast<int>(read32(bytes, body + 4));
            bitsPerSample = read16(bytes, body + 14);
            if (format == 0xFFFE && size >= 26)
                format = read16(bytes, body + 24);
            if (format != 1 || bitsPerSample != 16 || channels < 1) {
                *error = QStringLiteral("the WAV file must hold 16-bit PCM sound");
                return false;
            }
            formatSeen = true;
        } else if (id == "data") {
            if (!formatSeen) {
                *error = QStringLiteral("the WAV file has no format before its data");
                return false;
            }
            const int frames = size / (2 * channels);
            samples->resize(frames);
            for (int frame = 0; frame < frames; ++frame) {
                int sum = 0;
                for (int channel = 0; channel < channels; ++channel)
                    sum +=
                        static_cast<qint16>(read16(bytes, body + (frame * channels + channel) * 2));
                (*samples)[frame] = static_cast<qint16>(sum / channels);
            }
            return true;
        }
        offset = body + size + (size & 1);
    }
    *error = QStringLiteral("the WAV file holds no sound data");
    return false;
}

bool WavReader::readFile(const QString &path, QVector<qint16> *samples, int *sampleRate,
                         QString *error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the input file \"%1\"").arg(path);
        return false;
    }
    return parse(file.readAll(), samples, sampleRate, error);
}
