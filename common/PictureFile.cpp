#include "common/PictureFile.h"

#include "common/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

// The last chunk of every PNG: an empty IEND chunk and its checksum.
constexpr char kPngEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', char(0xae), 0x42, 0x60, char(0x82)};
// The signature, the header chunk and the end chunk: nothing shorter is a PNG.
constexpr qint64 kSmallestPng = 8 + 25 + 12;

} // namespace

QByteArray PictureFile::png(const QImage &image, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (writer.write(image))
        return bytes;
    if (error)
        *error = writer.errorString();
    return QByteArray();
}

bool PictureFile::write(const QString &path, const QImage &image, QString *error)
{
    QString reason;
    const QByteArray bytes = png(image, &reason);
    if (bytes.isEmpty()) {
        if (error)
            *error = WholeFile::failureText(path, reason);
        return false;
    }
    return WholeFile::write(path, bytes, error);
}

bool PictureFile::isWhole(const QString &path)
{
    // A PNG cut short keeps its header, so its size still reads and only a
    // full decode would notice; every PNG ends with the same end chunk, so
    // its last bytes tell a cut file at the cost of two small reads, however
    // large the picture. The tail is looked at first, so that the decoder
    // never complains about a cut header.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kSmallestPng)
        return false;
    const QByteArray end = QByteArray::fromRawData(kPngEnd, sizeof kPngEnd);
    if (!file.seek(file.size() - end.size()) || file.read(end.size()) != end)
        return false;
    if (!file.seek(0))
        return false;
    QImageReader reader(&file, "png");
    return !reader.size().isEmpty();
}
