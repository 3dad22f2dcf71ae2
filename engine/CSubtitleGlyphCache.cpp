/*
 * Keeps one process-wide table of glyph coverage masks behind a mutex. Entries are keyed by font
 * description, glyph index, the fraction of the position in 1/64 pixel steps, and the outline pen
 * width. glyph splits a frame position into whole pixels and a fraction, and finds or rasterises
 * the mask drawn at the fraction alone. It then returns a copy moved by the whole part. rasterize
 * draws any path into a padded Alpha8 image. The table counts its bytes and is emptied, before the
 * next insert, once the count passes the limit.
 */
#include "engine/CSubtitleGlyphCache.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>

#include <cmath>

namespace VESDKManager {

namespace {

// Glyph positions come in 1/64 pixel steps; the fraction is part of the key.
constexpr int kSubpixelSteps = 64;
// Beyond this the cache starts afresh rather than growing with every font.
constexpr qint64 kCacheLimit = 48 * 1024 * 1024;

// Two requests share a mask only when every field matches; penWidth holds the pen's integer width,
// so pens that differ only in a fraction of a pixel share an entry.
struct GlyphKey
{
    QString font;
    quint32 glyph = 0;
    int fractionX = 0;
    int fractionY = 0;
    bool outline = false;
    int penWidth = 0;

    bool operator==(const GlyphKey &other) const
    {
        return glyph == other.glyph && fractionX == other.fractionX &&
               fractionY == other.fractionY && outline == other.outline &&
               penWidth == other.penWidth && font == other.font;
    }
};

uint qHash(const GlyphKey &key, uint seed = 0)
{
    // The fractions (0 to 64) and the pen width are packed into one int before hashing, and the
    // outline flag flips the lowest bit.
    return ::qHash(key.font, seed) ^ ::qHash(key.glyph, seed) ^
           ::qHash((key.fractionX << 8) ^ key.fractionY ^ (key.penWidth << 16), seed) ^
           uint(key.outline);
}

struct Cache
{
    QMutex mutex;
    QHash<GlyphKey, CoverageMask> masks;
    qint64 bytes = 0;
};

Cache &cache()
{
    // A function-local static, built on first use; C++ makes that construction thread-safe.
    static Cache instance;
    return instance;
}

} // namespace

QString CSubtitleGlyphCache::fontKey(const QRawFont &font)
{
    // Fields are joined by U+001F so no two descriptions run together, and the pixel size keeps 17
    // significant digits so nearby fractional sizes get different keys.
    return font.familyName() + QChar(0x1f) + font.styleName() + QChar(0x1f) +
           QString::number(font.pixelSize(), 'g', 17) + QChar(0x1f) +
           QString::number(font.weight()) + QChar(0x1f) + QString::number(int(font.style())) +
           QChar(0x1f) + QString::number(int(font.hintingPreference()));
}

CoverageMask CSubtitleGlyphCache::rasterize(const QPainterPath &path, const QPen *outline)
{
    CoverageMask mask;
    if (path.isEmpty())
        return mask;
    // Generous room for the pen, its joins and antialiasing.
    const qreal room = outline ? std::max<qreal>(1, outline->widthF()) * 2 + 2 : 2;
    // Grown by the margin and rounded outward to whole pixels; with a pen of width 3 the margin is
    // 3 * 2 + 2 = 8 pixels a side, for a fill only 2.
    const QRect box = path.controlPointRect().adjusted(-room, -room, room, room).toAlignedRect();
    if (box.isEmpty())
        return mask;
    mask.alpha = QImage(box.size(), QImage::Format_Alpha8);
    mask.alpha.fill(0);
    mask.origin = box.topLeft();
    QPainter painter(&mask.alpha);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Drawing in path coordinates after this shift puts the path's point box.topLeft() at the
    // image's first pixel, which is what origin records.
    painter.translate(-box.topLeft());
    if (outline)
        painter.strokePath(path, *outline);
    else
        painter.fillPath(path, Qt::black);
    return mask;
}

CoverageMask CSubtitleGlyphCache::glyph(const QString &fontKey, const QRawFont &font,
                                        quint32 glyphIndex, const QPointF &position,
                                        const QPen *outline)
{
    // floor keeps negative positions right: x = -2.3 gives whole -3 and fraction 0.7 * 64 = 44.8,
    // rounded to 45.
    const QPoint whole(int(std::floor(position.x())), int(std::floor(position.y())));
    GlyphKey key;
    key.font = fontKey;
    key.glyph = glyphIndex;
    // lround can give 64 for a fraction above 63.5/64; the mask is then drawn a full pixel over,
    // which is still consistent for that key.
    key.fractionX = int(std::lround((position.x() - whole.x()) * kSubpixelSteps));
    key.fractionY = int(std::lround((position.y() - whole.y()) * kSubpixelSteps));
    key.outline = outline != nullptr;
    key.penWidth = outline ? outline->width() : 0;

    Cache &shared = cache();
    CoverageMask mask;
    bool found = false;
    {
        // The lock covers only the lookup; rasterising below runs unlocked, so other threads can
        // use the table meanwhile.
        QMutexLocker locker(&shared.mutex);
        auto it = shared.masks.constFind(key);
        if (it != shared.masks.constEnd()) {
            mask = it.value();
            found = true;
        }
    }
    if (!found) {
        // Always drawn at the step of the key, so a mask never depends on which
        // position asked for it first.
        QPainterPath path = font.pathForGlyph(glyphIndex);
        // The text path of a subtitle keeps QPainterPath's odd-even rule.
        path.setFillRule(Qt::OddEvenFill);
        // A fraction of 45 shifts the outline by 45/64, about 0.70 pixel.
        path.translate(qreal(key.fractionX) / kSubpixelSteps,
                       qreal(key.fractionY) / kSubpixelSteps);
        mask = rasterize(path, outline);
        QMutexLocker locker(&shared.mutex);
        // Checked before inserting, so the table can pass the limit by one mask; when it does,
        // every mask is dropped, not just the oldest.
        if (shared.bytes > kCacheLimit) {
            shared.masks.clear();
            shared.bytes = 0;
        }
        shared.masks.insert(key, mask);
        shared.bytes += mask.alpha.sizeInBytes();
    }
    // The cached mask keeps its origin relative to the glyph's whole-pixel position; only this
    // copy is moved into the frame.
    mask.origin += whole;
    return mask;
}

void CSubtitleGlyphCache::clear()
{
    Cache &shared = cache();
    QMutexLocker locker(&shared.mutex);
    shared.masks.clear();
    shared.bytes = 0;
}

qint64 CSubtitleGlyphCache::size()
{
    Cache &shared = cache();
    QMutexLocker locker(&shared.mutex);
    return shared.bytes;
}

} // namespace VESDKManager
