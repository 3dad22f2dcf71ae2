/*
 * Reads a WAV stream in two passes over one device: readHeader walks the chunks, checks for 16-bit
 * PCM, works out the data size and the memory it needs, and leaves the device at the first sound
 * byte; readSound then reads that data and mixes each frame to one sample. The device, channel
 * count, sample rate and data size are the state the passes share, so readSound is only meaningful
 * after a header read succeeded. parse feeds it an in-memory buffer and readFile a file; both run
 * the two passes back to back.
 */
#include "helper/WavReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <climits>
#include <cstring>
#include <limits>
#include <new>

namespace {

// A 32-bit chunk size of all ones: for RF64 it means the real size is in "ds64", for plain RIFF
// that the size was never filled in.
const quint32 UnknownSize = 0xFFFFFFFFu;
// The bytes asked of the device per read: with two channels that is 262144 frames.
const qint64 ReadBlockBytes = 1 << 20;

QString notWav()
{
    return QStringLiteral("the input is not a WAV file");
}

bool readExactly(QIODevice *device, char *data, qint64 size)
{
    // A short read and a failed read (-1) both count as failure.
    return device->read(data, size) == size;
}

// A device that can seek jumps ahead; a sequential one reads and discards, and getting fewer bytes
// than asked means it ended.
bool skip(QIODevice *device, qint64 size)
{
    if (!device->isSequential())
        return device->seek(device->pos() + size);
    return device->skip(size) == size;
}

} // namespace

// Takes the "MemAvailable:" line, given in kilobytes: "MemAvailable:  8000000 kB" splits into
// three fields, and the second gives 8192000000 bytes. Returns -1 when the file cannot be opened,
// the line is missing or its number does not parse.
qint64 WavReader::availableMemory()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = fields.value(1).toLongLong(&ok);
        return ok ? kilobytes * 1024 : -1;
    }
    return -1;
}

WavReader::WavReader() = default;

WavReader::~WavReader() = default;

// The sample rate is stored before the sound is read, so it is set even when readSound then fails.
bool WavReader::parse(const QByteArray &bytes, std::vector<qint16> *samples, int *sampleRate,
                      QString *error)
{
    WavReader reader;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    reader.m_device = std::move(buffer);
    if (!reader.readHeader(error))
        return false;
    *sampleRate = reader.sampleRate();
    return reader.readSound(samples, error);
}

bool WavReader::readFile(const QString &path, std::vector<qint16> *samples, int *sampleRate,
                         QString *error)
{
    WavReader reader;
    if (!reader.open(path, error))
        return false;
    *sampleRate = reader.sampleRate();
    return reader.readSound(samples, error);
}

// A path that is not a regular file, such as a directory, is refused before any read.
bool WavReader::open(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>(path);
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the input file \"%1\"").arg(path);
        return false;
    }
    m_device = std::move(file);
    return readHeader(error);
}

qint64 WavReader::frames() const
{
    // Odd trailing bytes are dropped: 1001 bytes in two channels give 250 frames. Before a header
    // is read there are no channels and no frames.
    return m_channels > 0 ? m_dataSize / (2 * static_cast<qint64>(m_channels)) : 0;
}

QString WavReader::tooLarge(qint64 available) const
{
    return QStringLiteral("the WAV file holds %1 hours of sound, which needs %2 MB of memory to "
                          "recognise; only %3 MB are free")
        .arg(seconds() / 3600.0, 0, 'f', 1)
        .arg(monoBytes() >> 20)
        .arg(available >> 20);
}

double WavReader::seconds() const
{
    return m_sampleRate > 0 ? static_cast<double>(frames()) / m_sampleRate : 0;
}

qint64 WavReader::monoBytes() const
{
    // Two bytes per frame once mixed down; this is the size of the vector readSound allocates.
    return frames() * static_cast<qint64>(sizeof(qint16));
}

// After the 12-byte "RIFF"/"RF64" header, each chunk is an 8-byte id and little-endian size, with
// an odd-sized body followed by one pad byte.
bool WavReader::readHeader(QString *error)
{
    QIODevice *device = m_device.get();
    char header[12];
    if (!readExactly(device, header, sizeof header) || memcmp(header + 8, "WAVE", 4) != 0) {
        *error = notWav();
        return false;
    }
    const bool rf64 = memcmp(header, "RF64", 4) == 0;
    if (!rf64 && memcmp(header, "RIFF", 4) != 0) {
        *error = notWav();
        return false;
    }
    // RF64 keeps the 64-bit sizes that do not fit a chunk header in "ds64".
    qint64 rf64DataSize = -1;
    bool formatSeen = false;
    char chunk[8];
    while (readExactly(device, chunk, sizeof chunk)) {
        const QByteArray id(chunk, 4);
        const quint32 declared = qFromLittleEndian<quint32>(chunk + 4);
        if (id == "ds64") {
            // The RF64 size chunk holds at least three 64-bit values; the data size is the second,
            // at byte 8.
            if (!rf64 || declared < 24) {
                *error = QStringLiteral("the WAV file has a malformed 64-bit size chunk");
                return false;
            }
            // At most 4096 bytes are kept and the rest skipped with the pad: a declared 5001 reads
            // 4096 and skips 906.
            QByteArray body(static_cast<int>(qMin<quint32>(declared, 4096)), '\0');
            if (!readExactly(device, body.data(), body.size()) ||
                !skip(device, declared - body.size() + (declared & 1))) {
                *error = QStringLiteral("the WAV file ends inside its 64-bit size chunk");
                return false;
            }
            rf64DataSize = qFromLittleEndian<qint64>(body.constData() + 8);
            // A size with its top bit set reads as negative.
            if (rf64DataSize < 0) {
                *error = QStringLiteral("the WAV file declares an impossible data size");
                return false;
            }
        } else if (id == "fmt ") {
            if (declared < 16 || declared > 4096) {
                *error = QStringLiteral("the WAV file has a malformed format chunk");
                return false;
            }
            QByteArray body(static_cast<int>(declared), '\0');
            if (!readExactly(device, body.data(), body.size()) || !skip(device, declared & 1)) {
                *error = QStringLiteral("the WAV file ends inside its format chunk");
                return false;
            }
            // The fields are the format tag at byte 0, the channels at 2, the sample rate at 4 and
            // the bits per sample at 14.
            quint16 format = qFromLittleEndian<quint16>(body.constData());
            m_channels = qFromLittleEndian<quint16>(body.constData() + 2);
            // Clamped so that an absurd rate cannot wrap to a negative int.
            m_sampleRate = static_cast<int>(
                qMin<quint32>(qFromLittleEndian<quint32>(body.constData() + 4), INT_MAX));
            const int bitsPerSample = qFromLittleEndian<quint16>(body.constData() + 14);
            // For the extensible format 0xFFFE, the real format code is the first two bytes of the
            // sub-format at byte 24.
            if (format == 0xFFFE && declared >= 26)
                format = qFromLittleEndian<quint16>(body.constData() + 24);
            if (format != 1 || bitsPerSample != 16 || m_channels < 1) {
                *error = QStringLiteral("the WAV file must hold 16-bit PCM sound");
                return false;
            }
            formatSeen = true;
        } else if (id == "data") {
            // Without the format chunk the frame size is unknown, so data cannot be measured.
            if (!formatSeen) {
                *error = QStringLiteral("the WAV file has no format before its data");
                return false;
            }
            qint64 size = declared;
            if (rf64 && declared == UnknownSize) {
                if (rf64DataSize < 0) {
                    *error = QStringLiteral("the RF64 file has no 64-bit size chunk");
                    return false;
                }
                size = rf64DataSize;
            } else if (declared == UnknownSize || declared == 0) {
                // Written as a stream, its size never filled in: the data runs to the end.
                size = std::numeric_limits<qint64>::max();
            }
            // A streamed or cut-off WAV may declare more than it holds; take what is there.
            if (!device->isSequential())
                size = qMin(size, device->size() - device->pos());
            // For a file of 1,000,044 bytes with data starting at 44, an open-ended size becomes
            // 1,000,000. A sequential device keeps the declared size, and readSound stops at its
            // end.
            m_dataSize = size;
            // Found before any work starts on the sound.
            const qint64 available = availableMemory();
            // Checked only when the free memory is known; -1 lets the file through.
            if (available >= 0 && monoBytes() > available) {
                *error = tooLarge(available);
                return false;
            }
            // Returns with the device at the first data byte, which readSound relies on.
            return true;
        } else if (!skip(device, static_cast<qint64>(declared) + (declared & 1))) {
            break;
        }
    }
    *error = QStringLiteral("the WAV file holds no sound data");
    return false;
}

bool WavReader::readSound(std::vector<qint16> *samples, QString *error)
{
    QIODevice *device = m_device.get();
    const int channels = m_channels;
    const qint64 frameBytes = 2 * static_cast<qint64>(channels);
    const qint64 frames = this->frames();
    samples->clear();
    try {
        // The whole mono result is allocated up front, so running out of memory is reported before
        // any sound is read.
        samples->resize(static_cast<size_t>(frames));
    } catch (const std::bad_alloc &) {
        *error = tooLarge(availableMemory());
        return false;
    }
    qint64 done = 0;
    const qint64 blockFrames = qMax<qint64>(1, ReadBlockBytes / frameBytes);
    // With one channel the bytes land directly in the result, so no scratch block is needed.
    std::vector<qint16> block(channels == 1 ? 0 : static_cast<size_t>(blockFrames * channels));
    while (done < frames) {
        const qint64 wanted = qMin(frames - done, blockFrames) * frameBytes;
        qint16 *out = samples->data() + done;
        // One channel goes straight to its place; more are mixed on the way.
        qint16 *in = channels == 1 ? out : block.data();
        const qint64 got = device->read(reinterpret_cast<char *>(in), wanted);
        // A failed read (-1) counts as zero frames.
        const qint64 whole = qMax<qint64>(0, got) / frameBytes;
        // With one channel, in and out are the same slot, so each sample is only converted in
        // place.
        for (qint64 frame = 0; frame < whole; ++frame, in += channels) {
            // Even 65535 channels at full scale stay within an int.
            int sum = 0;
            for (int channel = 0; channel < channels; ++channel)
                sum += qFromLittleEndian(in[channel]);
            // Truncates toward zero: left 1000 and right -3001 sum to -2001, giving -1000.
            out[frame] = static_cast<qint16>(sum / channels);
        }
        done += whole;
        // A short read means the data or device has ended; only the whole frames before it are
        // kept.
        if (got < wanted)
            break;
    }
    // Shrinks to the frames actually read; a cut-off file still succeeds with fewer samples.
    samples->resize(static_cast<size_t>(done));
    return true;
}
