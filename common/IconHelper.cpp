#include "common/IconHelper.h"

#include "resources/HalcrestResources.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QSet>

namespace MyQtCustom {

namespace {

struct IconFont
{
    const char *file;
    const char *family;
};

IconFont iconFontOf(ImageFontType type)
{
    // The fonts of kinds 0, 2 and 3 are not ours to ship; Fork Awesome keeps
    // FontAwesome's glyph codes, so every code a caller uses still shows.
    switch (type) {
    case ImageFontAlibaba:
    case ImageFontAwesomeRegular:
    case ImageFontWeather:
        return {":/font/forkawesome-webfont.ttf", "forkawesome"};
    case ImageFontAwesome:
    default:
        return {":/font/awesome-webfont.ttf", "FontAwesome"};
    }
}

// Makes `fontFamily` known to the font database, from `fontFile` when the
// system has no such family; true once it is known. A family found once is
// not looked up again. Safe from any thread: start-up registers the icon
// font on a worker while the window is built.
bool registerFamily(const QString &fontFile, const QString &fontFamily)
{
    static QMutex mutex;
    static QSet<QString> known;
    QMutexLocker locker(&mutex);
    if (known.contains(fontFamily))
        return true;
    halcrestInitResources();
    if (!QFontDatabase().families().contains(fontFamily) && QFile::exists(fontFile)) {
        const int id = QFontDatabase::addApplicationFont(fontFile);
        if (QFontDatabase::applicationFontFamilies(id).isEmpty())
            qDebug() << QString("load %1 error").arg(fontFamily);
    }
    if (!QFontDatabase().families().contains(fontFamily))
        return false;
    known.insert(fontFamily);
    return true;
}

} // namespace

IconHelper::IconHelper(const QString &fontFile, const QString &fontFamily, QObject *parent)
    : QObject(parent)
{
    if (registerFamily(fontFile, fontFamily)) {
        m_iconFont = QFont(fontFamily);
        m_iconFont.setHintingPreference(QFont::PreferNoHinting);
    }
}

IconHelper *IconHelper::getIconHelper(ImageFontType type)
{
    const IconFont font = iconFontOf(type);
    return new IconHelper(font.file, font.family);
}

void IconHelper::registerFont(ImageFontType type)
{
    const IconFont font = iconFontOf(type);
    registerFamily(font.file, font.family);
}

QPixmap IconHelper::getPixmap(ImageFontType type, const QColor &color, int glyph,
                              unsigned int pixelSize, unsigned int width, unsigned int height,
                              int alignment)
{
    const IconFont font = iconFontOf(type);
    IconHelper helper(font.file, font.family);
    return helper.getPixmap1(color, glyph, pixelSize, width, height, alignment);
}

void IconHelper::prepareGlyph(ImageFontType type, int glyph, unsigned int pixelSize,
                              unsigned int width, unsigned int height, int alignment)
{
    const IconFont font = iconFontOf(type);
    IconHelper helper(font.file, font.family);
    if (width > 0 && height > 0)
        helper.glyphMask(glyph, pixelSize, width, height, alignment);
}

QImage IconHelper::glyphMask(int glyph, unsigned int pixelSize, unsigned int width,
                             unsigned int height, int alignment)
{
    // A glyph is drawn once per font, size and place; each colour is then a
    // fill through it. The program draws a few dozen such glyphs in all.
    static QMutex mutex;
    static QHash<QString, QImage> masks;
    const QString key = QString("%1/%2/%3/%4x%5/%6")
                            .arg(m_iconFont.family())
                            .arg(glyph)
                            .arg(pixelSize)
                            .arg(width)
                            .arg(height)
                            .arg(alignment);
    {
        QMutexLocker locker(&mutex);
        const auto found = masks.constFind(key);
        if (found != masks.constEnd())
            return *found;
    }
    QImage mask(static_cast<int>(width), static_cast<int>(height),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    QFont font = m_iconFont;
    font.setPixelSize(int(pixelSize));
    painter.setFont(font);
    painter.drawText(mask.rect(), alignment, QString(QChar(ushort(glyph))));
    painter.end();
    QMutexLocker locker(&mutex);
    masks.insert(key, mask);
    return mask;
}

QPixmap IconHelper::getPixmap1(const QColor &color, int glyph, unsigned int pixelSize,
                               unsigned int width, unsigned int height, int alignment)
{
    if (width == 0 || height == 0)
        return QPixmap();
    QImage picture = glyphMask(glyph, pixelSize, width, height, alignment);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), color);
    painter.end();
    return QPixmap::fromImage(std::move(picture));
}

} // namespace MyQtCustom
