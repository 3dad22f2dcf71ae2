#pragma once

#include <QColor>
#include <QFont>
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
    static QPixmap getPixmap(ImageFontType type, const QColor &color, int glyph,
                             unsigned int pixelSize, unsigned int width, unsigned int height,
                             int alignment = Qt::AlignCenter);

    QPixmap getPixmap1(const QColor &color, int glyph, unsigned int pixelSize,
                       unsigned int width, unsigned int height,
                       int alignment = Qt::AlignCenter);
    QFont iconFont() const { return m_iconFont; }

private:
    QFont m_iconFont;
};

} // namespace MyQtCustom
