#pragma once

#include <QByteArray>
#include <QString>

class QImage;

// The program's own pictures (thumbnails, waveforms, cached icons): written
// whole or not at all, and a file that is no whole picture counts as none.
class PictureFile
{
public:
    // The picture as PNG bytes; empty when it cannot be encoded, with Qt's
    // reason in `error` when given.
    static QByteArray png(const QImage &image, QString *error = nullptr);

    // Writes the picture as PNG whole or not at all: on any failure the file
    // keeps what it held, and `error`, when given, says why.
    static bool write(const QString &path, const QImage &image, QString *error = nullptr);

    // Whether `path` holds a whole PNG picture.
    static bool isWhole(const QString &path);
};
