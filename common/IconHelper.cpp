#include "common/IconHelper.h"

#include "resources/HalcrestResources.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>

namespace MyQtCustom {

IconHelper::IconHelper(const QString &fontFile, const QString &fontFamily, QObject *parent)
    : QObject(parent)
{
    halcrestInitResources();
    QFontDatabase database;
    if (!database.families().contains(fontFamily) && QFile::exists(fontFile)) {
        const int id = QFontDatabase::addApplicationFont(fontFile);
        if (QFontDatabase::applicationFontFamilies(id).isEmpty())
            qDebug() << QString("load %1 error").arg(fontFamily);
    }
    if (QFontDatabase().families().contains(fontFamily)) {
        m_iconFont = QFont(fontFamily);
        m_iconFont.setHintingPreference(QFont::PreferNoHinting);
    }
}

IconHelper *IconHelper::getIconHelper(ImageFontType type)
{
    // The fonts of kinds 0, 2 and 3 are not ours to ship; Fork Awesome keeps
    // FontAwesome's glyph codes, so every code a caller uses still shows.
    switch (type) {
    case ImageFontAlibaba:
    case ImageFontAwesomeRegular:
    case ImageFontWeather:
        return new IconHelper(":/font/forkawesome-webfont.ttf", "forkawesome");
    case ImageFontAwesome:
    default:
        return new IconHelper(":/font/awesome-webfont.ttf", "FontAwesome");
    }
}

QPixmap IconHelper::getPixmap(ImageFontType type, const QColor &color, int glyph,
                              unsigned int pixelSize, unsigned int width, unsigned int height,
                              int alignment)
{
    IconHelper *helper = getIconHelper(type);
    const QPixmap pixmap = helper->getPixmap1(color, glyph, pixelSize, width, height, alignment);
    helper->deleteLater();
    return pixmap;
}

QPixmap IconHelper::getPixmap1(const QColor &color, int glyph, unsigned int pixelSize,
                               unsigned int width, unsigned int height, int alignment)
{
    if (width == 0 || height == 0)
        return QPixmap();
    QPixmap pixmap(static_cast<int>(width), static_cast<int>(height));
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(color);
    m_iconFont.setPixelSize(int(pixelSize));
    painter.setFont(m_iconFont);
    painter.drawText(pixmap.rect(), alignment, QString(QChar(ushort(glyph))));
    painter.end();
    return pixmap;
}

} // namespace MyQtCustom
