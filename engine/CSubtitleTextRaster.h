#pragma once

#include "engine/CSubtitleGlyphCache.h"

#include <QColor>
#include <QImage>
#include <QPen>
#include <QRect>
#include <QVector>

#include <cstdint>
#include <vector>

class QFont;
class QString;

namespace VESDKManager {

struct YuvFrame;

// x * a / 255 on each of the four bytes of a pixel, rounded as Qt's raster
// engine rounds: the sum the raster composes and blends with.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// Paints the text of one subtitle - shadow passes, outline, fill - into an
// image of just its box. One drawing at a time per thread (the coverage planes
// are the thread's own). The text is gathered glyph by glyph into two coverage
// planes (fill and outline); the layers are then composed from them pixel by
// pixel, premultiplied, in the order and with the blending of a QPainter that
// fills and strokes the whole text path.
class CSubtitleTextRaster
{
public:
    struct ShadowPass
    {
        int offset; // right and down, pixels
        QColor colour;
    };

    // A run of pixels of a picture that are not transparent.
    struct Span
    {
        int y;
        int x;
        int length;
    };

    // `box`: where the image lies in the frame (it may reach past the frame,
    // which stays transparent). `outline`: the pen of the outline stroke.
    // `shadowReach`: the largest shadow offset that paint() will be given.
    CSubtitleTextRaster(const QRect &box, const QSize &frameSize, const QPen &outline,
                        int shadowReach);

    // Adds one line (or a part of one) whose baseline starts at `origin`,
    // laid out as QPainterPath::addText lays it out. `colour` 0 fills it with
    // the fill colour, n with the n-th of paint()'s other colours.
    void addLine(const QFont &font, const QString &line, const QPoint &origin, int colour = 0);

    // The composed text: Format_ARGB32_Premultiplied, the size of the box, with
    // the runs of pixels it covers.
    QImage paint(const QVector<ShadowPass> &shadows, const QColor &outlineColour,
                 const QColor &fillColour, std::vector<Span> *spans,
                 const QVector<QColor> &otherColours = {}) const;

    // Blends the runs of a premultiplied picture onto a frame of 32-bit
    // 0xAARRGGBB words (not premultiplied) at `at`, as QPainter's source-over
    // does; the rest of the frame is not even read.
    static void blendOnto(uint8_t *frame, int frameWidth, int frameHeight, const QImage &picture,
                          const std::vector<Span> &spans, const QPoint &at);
    // The same onto 4:2:0 planes: each pixel the runs cover gets the luma of
    // the blended colour, and each chroma sample the mean chroma of its 2 x 2
    // pixels after blending.
    static void blendOntoPlanes(YuvFrame &frame, const QImage &picture,
                                const std::vector<Span> &spans, const QPoint &at);

private:
    struct Plane
    {
        QRect area;
        uint8_t *coverage = nullptr; // the drawing thread's, area.width() bytes a row
        uint8_t *row(int y) { return coverage + size_t(y - area.top()) * area.width(); }
        const uint8_t *row(int y) const { return coverage + size_t(y - area.top()) * area.width(); }
    };

    void addMask(const CoverageMask &mask, Plane &plane, bool evenOdd);
    // Notes which colour fills the pixels the mask covers.
    void addColour(const CoverageMask &mask, int colour);

    QRect m_box;
    QRect m_visible; // the box inside the frame
    QPen m_outline;
    Plane m_fill; // reaches up and left by the shadow offsets
    Plane m_outlinePlane;
    // Each visible pixel's fill colour, made once a line of another colour than
    // the fill colour comes; a picture of one colour never has it.
    Plane m_colours;
};

} // namespace VESDKManager
