/*
 * Renders a text as a QR code with libqrencode: its UTF-8 bytes are encoded at error correction
 * level M, and each dark module is painted as a square of whole pixels on a white square picture
 * with room for a four-module border.
 */
#include "dialogs/QrCodeImage.h"

#include <QPainter>

#include <qrencode.h>

namespace {

// Readers want four empty modules around the symbol.
constexpr int kQuietModules = 4;

} // namespace

QImage QrCodeImage::render(const QString &text, int size)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that holds the bytes; null means
    // encoding failed.
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return QImage();
    const int modules = code->width + 2 * kQuietModules;
    // Whole pixels per module: a scaled-down symbol blurs and stops reading.
    const int scale = size / modules;
    // E.g. a 25-module symbol needs 33 with its border: size 200 gives scale 6, size 30 gives 0
    // and a null image.
    if (scale < 1) {
        QRcode_free(code);
        return QImage();
    }
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Because size is at least modules times scale, centring alone leaves at least four modules of
    // white on each side.
    const int offset = (size - code->width * scale) / 2;
    QPainter painter(&image);
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            // The low bit of each byte marks a dark module.
            if (code->data[row * code->width + column] & 1)
                painter.fillRect(offset + column * scale, offset + row * scale, scale, scale,
                                 Qt::black);
        }
    }
    painter.end();
    QRcode_free(code);
    return image;
}
