/*
 * Reads a sample file into memory and draws its waveform picture. loadWaveFile must come first: it
 * takes channel count, frame size and sample width from the fixed header, cuts the declared data
 * length to what the file holds, and keeps the first channel's sample of each frame as a signed
 * 16-bit value, read in blocks. drawWaveImage spreads those samples evenly over the picture's
 * columns, draws each column's span from its lowest to its highest sample around the middle row,
 * and writes the picture through PictureFile.
 */
#include "timeline/WaveAudioImage.h"

#include "common/PictureFile.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <climits>

namespace {

constexpr int kHeaderSize = 64;
// The data follows the 64-byte header, a skipped four-byte word and the four-byte length: 64 + 4 +
// 4.
constexpr int kDataOffset = 72;
// Samples are read this many frames at a time, so long files stay quick.
constexpr int kFramesPerBlock = 65536;

quint16 read16(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// The sample at `data` as a signed 16-bit value: 8-bit samples are unsigned
// around 128, wider ones keep their top 16 bits.
qint16 sampleValue(const uchar *data, int bytesPerSample)
{
    switch (bytesPerSample) {
    case 1:
        // An 8-bit example: a stored 200 becomes 72 and a stored 0 becomes -128.
        return qint16(int(data[0]) - 128);
    case 2:
        return qFromLittleEndian<qint16>(data);
    default:
        // Wider samples keep their top two bytes; for 24-bit data those are bytes 1 and 2 of the
        // sample.
        return qFromLittleEndian<qint16>(data + bytesPerSample - 2);
    }
}

} // namespace

WaveAudioImage::WaveAudioImage(QObject *parent) : QObject(parent) {}

bool WaveAudioImage::loadWaveFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 fileSize = file.size();
    m_header = file.read(kHeaderSize);
    file.skip(4);
    const QByteArray length = file.read(4);
    if (m_header.size() < kHeaderSize || length.size() < 4)
        return false;
    quint32 dataSize = qFromLittleEndian<quint32>(length.constData());
    const quint16 channels = read16(m_header, 34);
    const quint16 frameBytes = read16(m_header, 56);
    const quint16 bits = read16(m_header, 58);
    // A declared length beyond the file is cut to what the file holds, before
    // anything is allocated for it.
    dataSize = quint32(std::min<qint64>(dataSize, std::max<qint64>(0, fileSize - kDataOffset)));
    // A header naming no frame size, no channels or fewer than 8 bits is refused; 12 bits counts
    // as one byte per sample (12 / 8).
    if (dataSize == 0 || frameBytes == 0 || channels == 0 || bits < 8)
        return false;
    m_dataSize = dataSize;
    m_bytesPerSample = bits / 8;
    m_channels = channels;
    if (m_dataSize / m_bytesPerSample > quint32(INT_MAX))
        return false;
    m_sampleCount = int(m_dataSize / m_bytesPerSample);
    m_samples.clear();
    // Other channel counts are accepted with no samples, and drawWaveImage then writes a blank
    // picture for them.
    if (m_channels != 1 && m_channels != 2)
        return true;

    // Only the frame's first sample is decoded: a stereo 16-bit frame is 4 bytes, of which bytes 0
    // and 1 are read.
    const int frameSize = m_channels * m_bytesPerSample;
    const int frames = m_sampleCount / m_channels;
    m_samples.reserve(frames);
    int done = 0;
    while (done < frames) {
        const int wanted = std::min(kFramesPerBlock, frames - done);
        const QByteArray block = file.read(qint64(wanted) * frameSize);
        const int got = block.size() / frameSize;
        const uchar *data = reinterpret_cast<const uchar *>(block.constData());
        for (int i = 0; i < got; ++i)
            m_samples.append(sampleValue(data + i * frameSize, m_bytesPerSample));
        done += got;
        // A short read means the file ended early; the samples gathered so far are kept.
        if (got < wanted)
            break;
    }
    return true;
}

bool WaveAudioImage::drawWaveImage(const QString &path, int width, int height, QString *error)
{
    // A zero or negative size gives a null image, so the call fails before anything is written.
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    image.fill(Qt::transparent);
    if ((m_channels == 1 || m_channels == 2) && width >= 1) {
        // The lines are set pixel by pixel: a painter draws nothing right of
        // x 32767, which a waveform passes after 18 minutes of sound.
        const QRgb colour = qRgba(0, 110, 0, 255);
        const double amplitude = m_bytesPerSample == 1 ? 128.0 : 32768.0;
        const int middle = height / 2;
        const qint64 count = m_samples.size();
        // Samples per column, rounded down: 1000 samples over 300 columns gives 3 and leaves
        // samples 900 to 999 undrawn; fewer samples than columns gives 0, so every column is
        // skipped and the picture stays blank.
        const qint64 perColumn = count / width;
        const qint64 last = std::min<qint64>(count, m_sampleCount) - 1;
        // With height 100 and 16-bit data, 16384 lands on row 50 + 25 = 75 and -32768 on row 0.
        auto rowOf = [&](int value) { return int(middle + (value * height) * 0.5 / amplitude); };
        for (int x = 0; x < width; ++x) {
            // The very first value is never used.
            const qint64 from = std::max<qint64>(1, perColumn * x);
            const qint64 to = std::min(perColumn * (x + 1) - 1, last);
            if (from > to)
                continue;
            qint16 high = m_samples.at(int(from));
            qint16 low = high;
            for (qint64 i = from + 1; i <= to; ++i) {
                const qint16 value = m_samples.at(int(i));
                high = std::max(high, value);
                low = std::min(low, value);
            }
            const int top = std::max(0, std::min(rowOf(high), rowOf(low)));
            const int bottom = std::min(height - 1, std::max(rowOf(high), rowOf(low)));
            for (int y = top; y <= bottom; ++y)
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = colour;
        }
    }
    QString failure;
    if (PictureFile::write(path, image, &failure))
        return true;
    qWarning("%s", failure.toUtf8().constData());
    if (error)
        *error = failure;
    return false;
}
