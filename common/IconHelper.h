#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPixmap>

namespace MyQtCustom {

// The compiled-in icon fonts. Callers draw with FontAwesome (1); the other
// kinds are served by a font with the same glyph codes.
enum ImageFontType {
    ImageFontAlibaba = 0,
    ImageFontAwesome = 1,
    ImageFontAwesomeRegular = 2,
    ImageFontWeather = 3,
};

// Draws single glyphs of an icon font onto transparent pixmaps.
class IconHelper : public QObject
{
    Q_OBJECT

public:
    IconHelper(const QString &fontFile, const QString &fontFamily, QObject *parent = nullptr);

    // A new helper for the font of `type` (any unknown type means FontAwesome);
    // the caller owns it.
    static IconHelper *getIconHelper(ImageFontType type);
    // Makes the font of `type` known to the font database ahead of its first
    // use; callable from any thread.
    static void registerFont(ImageFontType type);
    static QPixmap getPixmap(ImageFontType type, const QColor &color, int glyph,
                             unsigned int pixelSize, unsigned int width, unsigned int height,
                             int alignment = Qt::AlignCenter);

    // Draws a glyph ahead of its first use (from any thread): its pictures
    // in any colour are then fills, with no text drawn.
    static void prepareGlyph(ImageFontType type, int glyph, unsigned int pixelSize,
                             unsigned int width, unsigned int height,
                             int alignment = Qt::AlignCenter);

    QPixmap getPixmap1(const QColor &color, int glyph, unsigned int pixelSize,
                       unsigned int width, unsigned int height,
                       int alignment = Qt::AlignCenter);
    QFont iconFont() const { return m_iconFont; }

private:
    // The glyph's coverage, opaque where it is drawn; one per font, glyph,
    // size and place, kept for the process.
    QImage glyphMask(int glyph, unsigned int pixelSize, unsigned int width, unsigned int height,
                     int alignment);

    QFont m_iconFont;
};

} // namespace MyQtCustom
