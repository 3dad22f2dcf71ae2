#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>

class QPainterPath;
class QPen;
class QRawFont;

namespace VESDKManager {

// How much of each pixel a shape covers (0 to 255), as Qt's antialiased
// rasteriser gives it. `origin` is the frame position of the mask's first pixel.
struct CoverageMask
{
    QImage alpha; // Format_Alpha8; null when the shape covers nothing
    QPoint origin;
};

// Coverage masks of subtitle glyphs, kept between drawings: a glyph of one font
// at one sub-pixel position is rasterised once for its fill and once for each
// outline width, then only copied. Rasterising glyph by glyph gives the same
// coverage as rasterising the whole text, at a fraction of the cost (Qt's
// rasteriser slows down sharply on paths as wide as a subtitle line).
class CSubtitleGlyphCache
{
public:
    // What the cache knows a font by: the same description always gives the same
    // outlines (the font engine itself belongs to one thread).
    static QString fontKey(const QRawFont &font);

    // The fill (no outline pen) or outline stroke of one glyph of `font` (whose
    // fontKey is `key`) with its origin at `position` in the frame.
    static CoverageMask glyph(const QString &key, const QRawFont &font, quint32 glyphIndex,
                              const QPointF &position, const QPen *outline);

    // The fill or outline stroke of a path, placed as it lies (not cached).
    static CoverageMask rasterize(const QPainterPath &path, const QPen *outline);

    // Drops every mask; the next drawings rasterise afresh.
    static void clear();
    // Bytes the masks take now.
    static qint64 size();
};

} // namespace VESDKManager
