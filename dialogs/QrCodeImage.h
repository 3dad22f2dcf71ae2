#pragma once

#include <QImage>
#include <QString>

// A QR code of a text, drawn as dark squares on white with the quiet border
// readers need.
class QrCodeImage
{
public:
    // A `size` x `size` picture whose modules are whole pixels, centred; a null
    // image when the text cannot be encoded or does not fit.
    static QImage render(const QString &text, int size);
};
