/*
 * Builds a picture of subtitle text from coverage planes and lays it on a frame. One plane holds
 * the fill, with extra room above and to the left for shadows. A second holds the outline, and an
 * optional third records a colour number for each pixel. Construct a raster, call addLine for each
 * line, call paint once, and pass the picture and the spans it reports to blendOnto (32-bit
 * frames) or blendOntoPlanes (YUV planes). The planes belong to the drawing thread and are reused
 * by the next raster built on it, so a raster's planes stay valid only until then. Pictures come
 * from a small pool of buffers that each image returns when it is released.
 */
#include "engine/CSubtitleTextRaster.h"

#include "engine/YuvFrame.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace VESDKManager {

namespace {

// Coverage of two shapes that meet in one pixel, by the fill rule of the text
// path (odd-even: overlaps cancel) or of a stroke (non-zero: they add up).
inline uint8_t combine(uint32_t a, uint32_t b, bool evenOdd)
{
    // a and b are each 0 to 255. Odd-even: 200 and 200 give 400, folded to 512 - 400 = 112;
    // non-zero: the same pair gives 255.
    uint32_t sum = a + b;
    if (!evenOdd)
        return uint8_t(std::min<uint32_t>(sum, 255));
    if (sum > 256)
        sum = 512 - sum;
    return uint8_t(std::min<uint32_t>(sum, 255));
}

// Pictures of text come from a few buffers that are already paged in: a fresh
// allocation of megabytes costs more in page faults than drawing into it.
class PictureBuffers
{
public:
    struct Buffer
    {
        uint8_t *data;
        size_t capacity;
    };

    static PictureBuffers &instance()
    {
        // Allocated once and never destroyed, so give still finds the pool however late an image
        // is released.
        static PictureBuffers *buffers = new PictureBuffers;
        return *buffers;
    }

    // Best fit: the smallest free buffer that is large enough, so its capacity can exceed the
    // request; the heap-allocated record becomes the image's cleanup pointer.
    Buffer *take(size_t bytes)
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            auto best = m_free.end();
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if (it->capacity >= bytes &&
                    (best == m_free.end() || it->capacity < best->capacity))
                    best = it;
            }
            if (best != m_free.end()) {
                Buffer *buffer = new Buffer(*best);
                m_free.erase(best);
                return buffer;
            }
        }
        // Only when no free buffer fits, and outside the lock; a failed malloc gives null, which
        // clearedPicture turns into a null image.
        auto *data = static_cast<uint8_t *>(std::malloc(bytes));
        return data ? new Buffer{data, bytes} : nullptr;
    }

    // At most kKept buffers stay free; when another arrives, the smallest is freed, which can be
    // the one just given back.
    void give(Buffer *buffer)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_free.push_back(*buffer);
        delete buffer;
        if (m_free.size() > kKept) {
            auto smallest = std::min_element(
                m_free.begin(), m_free.end(),
                [](const Buffer &a, const Buffer &b) { return a.capacity < b.capacity; });
            std::free(smallest->data);
            m_free.erase(smallest);
        }
    }

private:
    static constexpr size_t kKept = 4;
    std::mutex m_mutex;
    std::vector<Buffer> m_free;
};

void givePictureBack(void *buffer)
{
    // The cleanup function QImage calls with the Buffer record once no image uses the data.
    PictureBuffers::instance().give(static_cast<PictureBuffers::Buffer *>(buffer));
}

// A cleared premultiplied picture on a pooled buffer.
QImage clearedPicture(const QSize &size)
{
    if (size.isEmpty())
        return QImage();
    // Four bytes a pixel with no row padding; only these bytes are cleared, not the whole
    // capacity.
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
    PictureBuffers::Buffer *buffer = PictureBuffers::instance().take(bytes);
    if (!buffer)
        return QImage();
    std::memset(buffer->data, 0, bytes);
    // The image does not own the memory; givePictureBack returns it to the pool when the image and
    // its copies are gone.
    return QImage(buffer->data, size.width(), size.height(), size.width() * 4,
                  QImage::Format_ARGB32_Premultiplied, &givePictureBack, buffer);
}

// The coverage planes of the drawing thread, kept between drawings for the
// same reason; each drawing clears the part it uses.
uint8_t *clearedPlane(int which, size_t bytes)
{
    // Plane 0 is the fill, 1 the outline, 2 the colour numbers; each only grows, and only the
    // first `bytes` are cleared.
    thread_local std::vector<uint8_t> planes[3];
    std::vector<uint8_t> &plane = planes[which];
    if (plane.size() < bytes)
        plane.resize(bytes);
    std::memset(plane.data(), 0, bytes);
    return plane.data();
}

// Composes one row of the text picture from the coverage planes: the layers
// from the bottom (shadow passes) to the top (outline, fill), each blended
// source-over, and notes the runs of pixels that are not transparent.
struct RowPainter
{
    // Premultiplied outline colour for each coverage 0 to 255, indexed by the coverage byte.
    const uint32_t *outlineAt = nullptr;
    const uint32_t *fillAt = nullptr;
    // With more than one fill colour: each pixel's colour, and each colour's table.
    const uint8_t *colourRow = nullptr;
    std::vector<const uint32_t *> fillTables;
    // The same colours, premultiplied, as alpha, red, green, blue.
    std::array<uint16_t, 4> outlineColour{};
    std::array<uint16_t, 4> fillColour{};
    std::vector<std::array<uint16_t, 4>> shadowColour;
    std::vector<const uint32_t *> shadowAt;
    bool fillOpaque = false;
    bool outlineOpaque = false;
    int shadowCount = 0;
    int width = 0;
    // Column of the visible area's first pixel within the picture; added to span x so spans are in
    // picture columns.
    int left = 0;
    // Null when the caller wants no spans.
    std::vector<CSubtitleTextRaster::Span> *spans = nullptr;

    // The row being painted.
    int row = 0;
    // The picture row's first visible pixel; all x below count from there.
    uint32_t *out = nullptr;
    const uint8_t *fillRow = nullptr;
    const uint8_t *outlineRow = nullptr;
    std::vector<const uint8_t *> shadowRows;
    // Start of the open run of inked pixels, or -1 when none is open.
    int runStart = -1;

    static uint32_t layerOver(uint32_t pixel, uint32_t source)
    {
        // Source-over for premultiplied pixels; a source of alpha 128 keeps 127/255 of what lies
        // beneath.
        return pixel ? source + byteMul(pixel, 255 - (source >> 24)) : source;
    }

    void inkAt(int x)
    {
        if (runStart < 0)
            runStart = x;
    }

    void gapAt(int x)
    {
        // Closes the open run at x, exclusive, as a span of (row, picture column, length).
        if (runStart >= 0 && spans)
            spans->push_back({row, left + runStart, x - runStart});
        runStart = -1;
    }

    // `Passes` is the number of shadow passes, or -1 for any number.
    template <int Passes> uint32_t pixelAt(int x) const
    {
        const uint8_t f = fillRow[x];
        // Picks the fill table of this pixel's colour number when the text has several colours.
        const uint32_t *fill = colourRow ? fillTables[colourRow[x]] : fillAt;
        // An opaque layer at full coverage hides everything beneath it.
        if (f == 255 && (fill[255] >> 24) == 255)
            return fill[255];
        const uint8_t o = outlineRow[x];
        uint32_t pixel = 0;
        // Skipped only under an opaque outline at full coverage, which hides the shadows; the fill
        // is still blended on top.
        if (o != 255 || !outlineOpaque) {
            const int passes = Passes < 0 ? shadowCount : Passes;
            for (int i = 0; i < passes; ++i) {
                // Each shadow pass reads the fill plane shifted by its offset, so a shadow is the
                // fill's own shape.
                if (const uint8_t c = shadowRows[size_t(i)][x])
                    pixel = layerOver(pixel, shadowAt[size_t(i)][c]);
            }
        }
        if (o)
            pixel = layerOver(pixel, outlineAt[o]);
        if (f)
            pixel = layerOver(pixel, fill[f]);
        return pixel;
    }

#ifdef __SSE2__
    // x * a / 255 in each 16-bit lane, rounded as byteMul rounds each byte.
    static __m128i mulDiv255(__m128i x, __m128i a)
    {
        // Both factors are at most 255, so the product (at most 65025) and the added terms (at
        // most 65407) fit an unsigned 16-bit lane; 255 * 255 comes out as 255.
        __m128i t = _mm_mullo_epi16(x, a);
        t = _mm_add_epi16(t, _mm_srli_epi16(t, 8));
        t = _mm_add_epi16(t, _mm_set1_epi16(0x80));
        return _mm_srli_epi16(t, 8);
    }

    // One layer over eight pixels held channel by channel (alpha, red, green,
    // blue, eight 16-bit lanes each): the same sums as layerOver, a lane each.
    static void blendEight(__m128i channel[4], const uint8_t *coverage,
                           const std::array<uint16_t, 4> &colour)
    {
        const __m128i zero = _mm_setzero_si128();
        // Eight coverage bytes widened to 16-bit lanes.
        const __m128i c =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(coverage)), zero);
        // The layer's alpha at each coverage; what lies beneath keeps 255 minus that share.
        const __m128i alpha = mulDiv255(_mm_set1_epi16(short(colour[0])), c);
        const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
        channel[0] = _mm_add_epi16(alpha, mulDiv255(channel[0], inverse));
        for (int ch = 1; ch < 4; ++ch) {
            // The colour channels are already premultiplied, so each is scaled by coverage alone,
            // as the tables are.
            const __m128i source = mulDiv255(_mm_set1_epi16(short(colour[size_t(ch)])), c);
            channel[ch] = _mm_add_epi16(source, mulDiv255(channel[ch], inverse));
        }
    }

    // Eight pixels at once with SSE2; the same results as pixelAt.
    template <int Passes> void paintEight(int x) const
    {
        const int passes = Passes < 0 ? shadowCount : Passes;
        __m128i channel[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                              _mm_setzero_si128()};
        // A layer that covers none of the eight leaves them as they are.
        const auto covers = [x](const uint8_t *coverage) {
            uint64_t eight;
            std::memcpy(&eight, coverage + x, sizeof(eight));
            return eight != 0;
        };
        for (int i = 0; i < passes; ++i) {
            if (covers(shadowRows[size_t(i)]))
                blendEight(channel, shadowRows[size_t(i)] + x, shadowColour[size_t(i)]);
        }
        if (covers(outlineRow))
            blendEight(channel, outlineRow + x, outlineColour);
        if (covers(fillRow))
            blendEight(channel, fillRow + x, fillColour);
        // Back to 0xAARRGGBB words: bytes blue, green, red, alpha in memory.
        const __m128i a = _mm_packus_epi16(channel[0], channel[0]);
        const __m128i r = _mm_packus_epi16(channel[1], channel[1]);
        const __m128i g = _mm_packus_epi16(channel[2], channel[2]);
        const __m128i b = _mm_packus_epi16(channel[3], channel[3]);
        const __m128i blueGreen = _mm_unpacklo_epi8(b, g);
        const __m128i redAlpha = _mm_unpacklo_epi8(r, a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         _mm_unpacklo_epi16(blueGreen, redAlpha));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 4),
                         _mm_unpackhi_epi16(blueGreen, redAlpha));
    }
#else
    template <int Passes> void paintEight(int x) const
    {
        // Without SSE2, the eight pixels are painted one by one.
        for (int k = x; k < x + 8; ++k)
            out[k] = pixelAt<Passes>(k);
    }
#endif

    template <int Passes> void paintRow()
    {
        runStart = -1;
        const int passes = Passes < 0 ? shadowCount : Passes;
        int x = 0;
        // Most of the box is empty and the glyphs' insides are solid: both are
        // taken eight pixels at a time, unless the text has several colours.
        for (; !colourRow && x + 8 <= width; x += 8) {
            uint64_t fills;
            std::memcpy(&fills, fillRow + x, sizeof(fills));
            // Eight opaque fill pixels at full coverage: copied straight, and inkAt leaves an open
            // run running.
            if (fills == ~uint64_t(0) && fillOpaque) {
                std::fill(out + x, out + x + 8, fillAt[255]);
                inkAt(x);
                continue;
            }
            uint64_t any;
            std::memcpy(&any, outlineRow + x, sizeof(any));
            any |= fills;
            for (int i = 0; i < passes; ++i) {
                uint64_t eight;
                std::memcpy(&eight, shadowRows[size_t(i)] + x, sizeof(eight));
                any |= eight;
            }
            // No layer covers any of the eight, so the run, if any, ends at the block's first
            // pixel.
            if (!any) {
                gapAt(x);
                continue;
            }
            paintEight<Passes>(x);
            // Mixed blocks decide run edges pixel by pixel from the painted result.
            for (int k = x; k < x + 8; ++k) {
                if (out[k])
                    inkAt(k);
                else
                    gapAt(k);
            }
        }
        for (; x < width; ++x) {
            const uint32_t pixel = pixelAt<Passes>(x);
            out[x] = pixel;
            if (pixel)
                inkAt(x);
            else
                gapAt(x);
        }
        // Closes a run still open at the row's end.
        gapAt(width);
    }
};

} // namespace

CSubtitleTextRaster::CSubtitleTextRaster(const QRect &box, const QSize &frameSize,
                                         const QPen &outline, int shadowReach)
    : m_box(box), m_visible(box.intersected(QRect(QPoint(0, 0), frameSize))), m_outline(outline)
{
    // Negative reach counts as none.
    const int reach = std::max(0, shadowReach);
    // The fill plane reaches `reach` pixels above and left of the visible area, where a shadow
    // shifted down-right by up to `reach` finds its source; reach 4 over a visible 100 by 20 gives
    // 104 by 24.
    m_fill.area = m_visible.isEmpty() ? QRect() : m_visible.adjusted(-reach, -reach, 0, 0);
    // With nothing visible the area is empty and the plane has no bytes.
    m_fill.coverage = clearedPlane(0, size_t(m_fill.area.width()) * size_t(m_fill.area.height()));
    m_outlinePlane.area = m_visible;
    m_outlinePlane.coverage =
        clearedPlane(1, size_t(m_visible.width()) * size_t(m_visible.height()));
}

void CSubtitleTextRaster::addMask(const CoverageMask &mask, Plane &plane, bool evenOdd)
{
    // A null mask is a glyph with no ink.
    if (mask.alpha.isNull())
        return;
    const QRect placed(mask.origin, mask.alpha.size());
    // Only the part of the mask inside the plane is added; the rest is dropped.
    const QRect shared = placed.intersected(plane.area);
    if (shared.isEmpty())
        return;
    const int width = shared.width();
    for (int y = shared.top(); y <= shared.bottom(); ++y) {
        const uint8_t *from =
            mask.alpha.constScanLine(y - placed.top()) + (shared.left() - placed.left());
        uint8_t *to = plane.row(y) + (shared.left() - plane.area.left());
        // The rule is chosen once per row, not tested for each pixel.
        if (evenOdd) {
            for (int x = 0; x < width; ++x)
                to[x] = combine(to[x], from[x], true);
        } else {
            for (int x = 0; x < width; ++x)
                to[x] = combine(to[x], from[x], false);
        }
    }
}

void CSubtitleTextRaster::addColour(const CoverageMask &mask, int colour)
{
    if (mask.alpha.isNull() || m_visible.isEmpty())
        return;
    // The colour plane is made only when a pixel first needs a colour other than 0; while it is
    // absent, paint uses the fill colour everywhere.
    if (!m_colours.coverage) {
        // Until now every pixel had the fill colour, which is colour 0.
        if (colour == 0)
            return;
        m_colours.area = m_visible;
        m_colours.coverage =
            clearedPlane(2, size_t(m_visible.width()) * size_t(m_visible.height()));
    }
    const QRect placed(mask.origin, mask.alpha.size());
    // Limited to the visible area, as the outline plane is; shadows read only the fill plane and
    // so take no colour from here.
    const QRect shared = placed.intersected(m_colours.area);
    for (int y = shared.top(); y <= shared.bottom(); ++y) {
        const uint8_t *from =
            mask.alpha.constScanLine(y - placed.top()) + (shared.left() - placed.left());
        uint8_t *to = m_colours.row(y) + (shared.left() - m_colours.area.left());
        for (int x = 0; x < shared.width(); ++x) {
            // Any pixel the mask touches, however faintly, takes the colour, overwriting what an
            // earlier line left there.
            if (from[x])
                to[x] = uint8_t(colour);
        }
    }
}

void CSubtitleTextRaster::addLine(const QFont &font, const QString &line, const QPoint &origin,
                                  int colour)
{
    if (line.isEmpty() || m_visible.isEmpty())
        return;
    // Kept within a byte so it fits the colour plane: 300 becomes 255, -1 becomes 0.
    colour = std::max(0, std::min(colour, 255));
    if (font.underline() || font.strikeOut() || font.overline()) {
        // The decoration lines belong to the whole line: raster it in one piece.
        QPainterPath path;
        // Uncached: the whole line is drawn as one path, fill and outline, with the same plane
        // rules as glyphs.
        path.addText(origin, font, line);
        const CoverageMask fill = CSubtitleGlyphCache::rasterize(path, nullptr);
        addMask(fill, m_fill, true);
        addColour(fill, colour);
        addMask(CSubtitleGlyphCache::rasterize(path, &m_outline), m_outlinePlane, false);
        return;
    }
    // Laid out as QPainterPath::addText does: design metrics, one line.
    QTextLayout layout(line, font);
    layout.setCacheEnabled(true);
    QTextOption option = layout.textOption();
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    if (!textLine.isValid())
        return;
    // Glyph run positions are relative to the layout; subtracting the line's baseline puts the
    // baseline at origin.y, so origin is the left end of the baseline, as in addText.
    const qreal baseline = textLine.y() + textLine.ascent();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont rawFont = run.rawFont();
        const QString key = CSubtitleGlyphCache::fontKey(rawFont);
        // The loop runs over the shorter of the two lists, so every index it uses exists in both.
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        for (int i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QPointF at(origin.x() + positions.at(i).x(),
                             origin.y() + positions.at(i).y() - baseline);
            const CoverageMask fill =
                CSubtitleGlyphCache::glyph(key, rawFont, glyphs.at(i), at, nullptr);
            // Fills are combined odd-even, so overlapping glyphs cancel where they overlap;
            // outlines are combined non-zero.
            addMask(fill, m_fill, true);
            addColour(fill, colour);
            addMask(CSubtitleGlyphCache::glyph(key, rawFont, glyphs.at(i), at, &m_outline),
                    m_outlinePlane, false);
        }
    }
}

QImage CSubtitleTextRaster::paint(const QVector<ShadowPass> &shadows, const QColor &outlineColour,
                                  const QColor &fillColour, std::vector<Span> *spans,
                                  const QVector<QColor> &otherColours) const
{
    // The picture covers the whole box; only its visible part is drawn, and the rest stays
    // cleared.
    QImage picture = clearedPicture(m_box.size());
    // Cleared first, so the caller never sees old spans, even when the picture is null.
    if (spans)
        spans->clear();
    if (picture.isNull())
        return picture;
    if (m_visible.isEmpty())
        return picture;

    // Each layer's colour at every coverage, premultiplied.
    const auto colourTable = [](const QColor &colour) {
        // Entry c is the premultiplied colour scaled by c/255; entry 255 is the colour itself,
        // unrounded.
        std::vector<uint32_t> table(256);
        const uint32_t premultiplied = qPremultiply(colour.rgba());
        for (uint32_t c = 0; c < 256; ++c)
            table[c] = c == 255 ? premultiplied : byteMul(premultiplied, c);
        return table;
    };
    RowPainter painter;
    std::vector<std::vector<uint32_t>> shadowTables;
    std::vector<int> offsets;
    // Equals the clamped shadowReach whenever anything is visible.
    const int reach = m_visible.left() - m_fill.area.left();
    for (const ShadowPass &pass : shadows) {
        // Passes with a negative offset, or one beyond the room above and left of the fill, are
        // dropped.
        if (pass.offset >= 0 && pass.offset <= reach) {
            shadowTables.push_back(colourTable(pass.colour));
            offsets.push_back(pass.offset);
        }
    }
    const std::vector<uint32_t> outlineTable = colourTable(outlineColour);
    const std::vector<uint32_t> fillTable = colourTable(fillColour);
    painter.outlineAt = outlineTable.data();
    painter.fillAt = fillTable.data();
    std::vector<std::vector<uint32_t>> otherTables;
    if (m_colours.coverage) {
        // All 256 colour numbers start with the fill colour; otherColours[i] becomes number i + 1,
        // for at most 255 colours.
        painter.fillTables.assign(256, fillTable.data());
        otherTables.reserve(size_t(otherColours.size()));
        for (int i = 0; i < otherColours.size() && i < 255; ++i) {
            otherTables.push_back(colourTable(otherColours.at(i)));
            painter.fillTables[size_t(i) + 1] = otherTables.back().data();
        }
    }
    painter.fillOpaque = (fillTable[255] >> 24) == 255;
    painter.outlineOpaque = (outlineTable[255] >> 24) == 255;
    const auto channels = [](uint32_t premultiplied) {
        return std::array<uint16_t, 4>{
            uint16_t(premultiplied >> 24), uint16_t((premultiplied >> 16) & 0xff),
            uint16_t((premultiplied >> 8) & 0xff), uint16_t(premultiplied & 0xff)};
    };
    painter.outlineColour = channels(outlineTable[255]);
    painter.fillColour = channels(fillTable[255]);
    for (const auto &table : shadowTables)
        painter.shadowColour.push_back(channels(table[255]));
    painter.shadowCount = int(shadowTables.size());
    painter.shadowAt.resize(shadowTables.size());
    painter.shadowRows.resize(shadowTables.size());
    for (size_t i = 0; i < shadowTables.size(); ++i)
        painter.shadowAt[i] = shadowTables[i].data();
    painter.width = m_visible.width();
    painter.left = m_visible.left() - m_box.left();
    painter.spans = spans;

    // The usual numbers of shadow passes get loops the compiler can unroll.
    void (RowPainter::*paintRow)() = &RowPainter::paintRow<-1>;
    if (painter.shadowCount == 0)
        paintRow = &RowPainter::paintRow<0>;
    else if (painter.shadowCount == 1)
        paintRow = &RowPainter::paintRow<1>;
    else if (painter.shadowCount == 2)
        paintRow = &RowPainter::paintRow<2>;
    else if (painter.shadowCount == 3)
        paintRow = &RowPainter::paintRow<3>;
    for (int y = m_visible.top(); y <= m_visible.bottom(); ++y) {
        // Skips the fill plane's margin columns, so column 0 is the visible area's left edge.
        painter.fillRow = m_fill.row(y) + reach;
        painter.outlineRow = m_outlinePlane.row(y);
        if (m_colours.coverage)
            painter.colourRow = m_colours.row(y);
        for (size_t i = 0; i < offsets.size(); ++i)
            painter.shadowRows[i] = m_fill.row(y - offsets[i]) + (reach - offsets[i]);
        // Row within the picture, which can differ from the visible row when the box starts above
        // the frame.
        painter.row = y - m_box.top();
        painter.out = reinterpret_cast<uint32_t *>(picture.scanLine(painter.row)) + painter.left;
        (painter.*paintRow)();
    }
    return picture;
}

void CSubtitleTextRaster::blendOnto(uint8_t *frame, int frameWidth, int frameHeight,
                                    const QImage &picture, const std::vector<Span> &spans,
                                    const QPoint &at)
{
    // The frame is taken as tightly packed 32-bit pixels of frameWidth per row, not premultiplied.
    if (!frame || picture.isNull() || picture.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    auto *pixels = reinterpret_cast<uint32_t *>(frame);
    // Only pixels inside spans are visited; everything else in the picture is left alone.
    for (const Span &span : spans) {
        const int y = at.y() + span.y;
        if (y < 0 || y >= frameHeight || span.y >= picture.height())
            continue;
        // Clipped so target columns stay within 0 to frameWidth and source columns stay inside the
        // picture.
        const int from = std::max(span.x, -at.x());
        const int to = std::min({span.x + span.length, frameWidth - at.x(), picture.width()});
        const auto *source = reinterpret_cast<const uint32_t *>(picture.constScanLine(span.y));
        uint32_t *target = pixels + size_t(y) * size_t(frameWidth) + at.x();
        for (int x = from; x < to; ++x) {
            const uint32_t s = source[x];
            const uint32_t d = target[x];
            // An opaque source replaces the pixel outright.
            if ((s >> 24) == 255) {
                target[x] = s;
            } else if ((d >> 24) == 255) {
                // An opaque frame stays opaque: premultiplied and plain agree.
                target[x] = s + byteMul(d, 255 - (s >> 24));
            } else {
                // Otherwise the frame pixel is premultiplied, blended, and turned back to plain
                // alpha.
                target[x] = qUnpremultiply(s + byteMul(qPremultiply(d), 255 - (s >> 24)));
            }
        }
    }
}

namespace {

// BT.601 with limited range, as the encoder turns 32-bit pictures into planes,
// in 1/256 steps: premultiplied channels give the colour's share, and the
// offsets (16 and 128) are blended in with the alpha.
inline int lumaShare(uint32_t p)
{
    // Opaque white (255, 255, 255) gives 220 * 255 = 56100, which is 219 after rounding; with the
    // offset 16 that is 235, and opaque black gives 16.
    return 66 * int((p >> 16) & 0xff) + 129 * int((p >> 8) & 0xff) + 25 * int(p & 0xff);
}
inline int blueShare(uint32_t p)
{
    // The coefficients add up to zero, so greys carry no chroma share; the 128 offset comes only
    // with the alpha.
    return -38 * int((p >> 16) & 0xff) - 74 * int((p >> 8) & 0xff) + 112 * int(p & 0xff);
}
inline int redShare(uint32_t p)
{
    return 112 * int((p >> 16) & 0xff) - 94 * int((p >> 8) & 0xff) - 18 * int(p & 0xff);
}
inline uint8_t clampByte(int value)
{
    return uint8_t(std::min(255, std::max(0, value)));
}

} // namespace

void CSubtitleTextRaster::blendOntoPlanes(YuvFrame &frame, const QImage &picture,
                                          const std::vector<Span> &spans, const QPoint &at)
{
    // Plane 0 is luma at full size; planes 1 and 2 are indexed at half the row and column, one
    // sample for every two by two pixels.
    if (picture.isNull() || picture.format() != QImage::Format_ARGB32_Premultiplied ||
        frame.width <= 0 || frame.height <= 0)
        return;
    const int width = picture.width();
    const int height = picture.height();
    // Luma along the runs; each picture row remembers how far its runs reach,
    // so that chroma visits only the blocks they touch.
    std::vector<std::pair<int, int>> reach(size_t(height), {INT_MAX, INT_MIN});
    for (const Span &span : spans) {
        const int y = at.y() + span.y;
        if (span.y < 0 || span.y >= height || y < 0 || y >= frame.height)
            continue;
        // Clipped to the picture and to the frame on both sides.
        const int from = std::max({span.x, -at.x(), 0});
        const int to = std::min({span.x + span.length, frame.width - at.x(), width});
        if (from >= to)
            continue;
        std::pair<int, int> &row = reach[size_t(span.y)];
        row.first = std::min(row.first, from);
        row.second = std::max(row.second, to);
        const auto *source = reinterpret_cast<const uint32_t *>(picture.constScanLine(span.y));
        uint8_t *luma = frame.planes[0] + size_t(y) * size_t(frame.strides[0]);
        for (int x = from; x < to; ++x) {
            const uint32_t s = source[x];
            const int alpha = int(s >> 24);
            if (alpha == 0)
                continue;
            uint8_t &target = luma[at.x() + x];
            // The colour's share plus the offset 16 and the old luma weighted by alpha; an opaque
            // white pixel gives 219 + 16 = 235 whatever lay beneath.
            target = clampByte(((lumaShare(s) + 128) >> 8) +
                               (16 * alpha + (255 - alpha) * int(target) + 127) / 255);
        }
    }

    // Chroma rows that hold picture rows inside the frame; a picture at y 5 with 10 rows gives
    // frame rows 5 to 14 and chroma rows 2 to 7.
    const int firstRow = std::max(at.y(), 0) >> 1;
    const int lastRow = (std::min(at.y() + height, frame.height) - 1) >> 1;
    for (int cy = firstRow; cy <= lastRow; ++cy) {
        int from = INT_MAX;
        int to = INT_MIN;
        // A chroma row covers two frame rows, so its columns are the union of both rows' reaches.
        for (int fy = 2 * cy; fy <= 2 * cy + 1 && fy < frame.height; ++fy) {
            const int py = fy - at.y();
            if (py >= 0 && py < height) {
                from = std::min(from, reach[size_t(py)].first);
                to = std::max(to, reach[size_t(py)].second);
            }
        }
        if (from >= to)
            continue;
        uint8_t *blue = frame.planes[1] + size_t(cy) * size_t(frame.strides[1]);
        uint8_t *red = frame.planes[2] + size_t(cy) * size_t(frame.strides[2]);
        const int firstColumn = (at.x() + from) >> 1;
        const int lastColumn = (at.x() + to - 1) >> 1;
        for (int cx = firstColumn; cx <= lastColumn; ++cx) {
            int alphas = 0;
            int blueSum = 0;
            int redSum = 0;
            // Sums every picture pixel of the two by two block that lies in the frame, whether or
            // not a span lists it; pixels outside count as transparent.
            for (int fy = 2 * cy; fy <= 2 * cy + 1; ++fy) {
                const int py = fy - at.y();
                if (py < 0 || py >= height || fy >= frame.height)
                    continue;
                const auto *source = reinterpret_cast<const uint32_t *>(picture.constScanLine(py));
                for (int fx = 2 * cx; fx <= 2 * cx + 1; ++fx) {
                    const int px = fx - at.x();
                    if (px < 0 || px >= width || fx >= frame.width)
                        continue;
                    const uint32_t s = source[px];
                    alphas += int(s >> 24);
                    blueSum += blueShare(s);
                    redSum += redShare(s);
                }
            }
            if (alphas == 0)
                continue;
            // Four pixels a sample: shares in 1/1024, alphas out of 1020.
            const int keep = 1020 - alphas;
            blue[cx] = clampByte(((blueSum + 512) >> 10) +
                                 (128 * alphas + keep * int(blue[cx]) + 510) / 1020);
            red[cx] = clampByte(((redSum + 512) >> 10) +
                                (128 * alphas + keep * int(red[cx]) + 510) / 1020);
        }
    }
}

} // namespace VESDKManager
