// The drawing half of CSubTitleItem: text choice, line breaking, layout and
// painting into a cached image, and compositing onto the output frame.

#include "engine/CSubTitleItem.h"

#include "common/SrtMarkup.h"
#include "engine/CFontAliases.h"
#include "engine/CLibAssConvert.h"
#include "engine/CSubTitleDecoration.h"
#include "engine/CSubtitleTextRaster.h"
#include "engine/VDstData.h"
#include "engine/YuvFrame.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdlib>
#include <mutex>

// One scratch frame for the older text-image builder. The GUI thread (style
// samples) and the export worker both draw, so every use holds the lock. The
// current builder paints into an image of the text's box alone.
uint8_t *g_SubtitleScratch = nullptr;
int g_SubtitleScratchSize = 0;
static std::mutex g_SubtitleScratchLock;

namespace VESDKManager {

namespace {

// Separates the parts of the cache key, so that moving text between the
// subtitle and its translation still changes the key.
const QChar kKeySeparator(0x1f);

CLibAssConvert *styleHolder()
{
    return static_cast<CLibAssConvert *>(CLibassConvert_Interface::GetInstance());
}

int autoFontSize(const QString &family, int frameHeight, bool testMode)
{
    const int target = int(float(frameHeight) * (testMode ? 0.75f : 0.05f));
    int size = 4;
    for (int tries = 0; tries < 100; ++tries, ++size) {
        QFont font(family, size);
        const int spacing = QFontMetrics(font).lineSpacing();
        if (spacing >= target)
            return size;
        if (spacing > 0)
            continue;
        if (target > 4320)
            return 86;
        if (target > 2160)
            return 56;
        if (target > 1440)
            return 36;
        if (target > 1080)
            return 26;
        if (target > 720)
            return 20;
        if (target > 460)
            return 16;
        if (target > 320)
            return 14;
        if (target > 240)
            return 12;
        return size;
    }
    return 104;
}

QFont styleFont(const V4Style &style, int pointSize, bool letterSpacing)
{
    QFont font(QString::fromStdString(style.Fontname), pointSize);
    font.setWeight(style.Bold == 1 ? 75 : 50);
    font.setItalic(style.Italic == 1);
    font.setUnderline(style.Underline == 1);
    font.setStrikeOut(style.StrikeOut == 1);
    if (letterSpacing) {
        font.setWordSpacing(style.Spacing);
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.Spacing);
    }
    return font;
}

// An ASS colour text ("&HAABBGGRR") as a colour; alpha 00 in ASS is opaque.
QColor assColour(const std::string &field)
{
    const QString argb = CSubTitleItem::convertColor2QColor(QString::fromStdString(field));
    QColor colour(QStringLiteral("#") + argb.mid(2, 6));
    // A colour text that is not eight hex digits paints black rather than
    // whatever an invalid colour happens to give.
    if (!colour.isValid())
        colour = QColor(Qt::black);
    bool ok = false;
    int transparency = argb.mid(0, 2).toInt(&ok, 16);
    if (!ok)
        transparency = 0;
    colour.setAlpha(255 - std::min(255, std::max(0, transparency)));
    return colour;
}

// What a cached image shows. The frame size is part of it: an export at another
// size than the last drawing must not reuse an image laid out for the old frame.
QString cacheKey(const CLibAssConvert::DrawingState &state, const std::string &text,
                 const std::string &translation, int width, int height)
{
    return QString::fromStdString(state.scriptInfoText) + kKeySeparator +
           QString::fromStdString(state.styleText) + kKeySeparator + QString::fromStdString(text) +
           kKeySeparator + QString::fromStdString(translation) + kKeySeparator +
           QString::number(state.showMode) + kKeySeparator + QString::number(width) +
           QLatin1Char('x') + QString::number(height);
}

QString combinedText(const std::string &text, const std::string &translation, int showMode)
{
    return QString::fromStdString(CLibAssConvert::combineTexts(text, translation, showMode));
}

// The style's font as a run of SRT markup changes it: the markup adds to the
// style's look, it never takes the style's own away.
QFont runFont(const QFont &font, const SrtTextRun &run)
{
    QFont changed = font;
    if (run.italic)
        changed.setItalic(true);
    if (run.bold)
        changed.setWeight(75);
    if (run.underline)
        changed.setUnderline(true);
    if (run.strikeOut)
        changed.setStrikeOut(true);
    return changed;
}

// The text to draw as its runs of one look, each with its font and the number
// of its fill colour (0 for the style's).
struct StyledText
{
    struct Run
    {
        int start;
        int end;
        QFont font;
        int colour;
    };

    StyledText(const QString &marked, const QFont &font, const QColor &fill)
    {
        const QVector<SrtTextRun> looks = SrtMarkup::runs(marked, &text);
        for (const SrtTextRun &look : looks) {
            int colour = 0;
            if (!look.colour.isEmpty()) {
                QColor shade(look.colour);
                shade.setAlpha(fill.alpha());
                colour = colours.indexOf(shade) + 1;
                if (colour == 0 && colours.size() < 255) {
                    colours.append(shade);
                    colour = colours.size();
                }
            }
            runs.append({look.start, look.start + look.length, runFont(font, look), colour});
        }
        plain = runs.size() <= 1 && (looks.isEmpty() || looks.first().sameLook(SrtTextRun()));
    }

    // Calls `stretch` for each part of [from, to) that has one look.
    template <typename Stretch> void forEachStretch(int from, int to, Stretch stretch) const
    {
        for (const Run &run : runs) {
            const int start = std::max(from, run.start);
            const int end = std::min(to, run.end);
            if (start < end)
                stretch(run, start, end);
        }
    }

    int width(int from, int to) const
    {
        int width = 0;
        forEachStretch(from, to, [&](const Run &run, int start, int end) {
            width += QFontMetrics(run.font).horizontalAdvance(text.mid(start, end - start));
        });
        return width;
    }

    QString text;
    QVector<Run> runs;
    QVector<QColor> colours; // colour n is colours[n - 1]
    bool plain = true;       // one look, the style's: drawn as before markup
};

// The common start of both text-image builders: the current style and frame
// size, and whether the cached image still fits them. Returns false when no
// rebuild is due; `result` is then the builder's answer.
bool cacheRebuildDue(CSubTitleItem &item, CLibAssConvert::DrawingState &state, int &width,
                     int &height, bool &result)
{
    result = false;
    if (!item.DstData)
        return false;
    state = styleHolder()->drawingState();
    if (!state.hasStyle)
        return false;
    width = item.DstData->Width;
    height = item.DstData->Height;
    if (width <= 0 || height <= 0)
        return false;
    const QString key = cacheKey(state, item.text, item.transtate_text, width, height);
    if (key == item.CacheKey) {
        result = !item.CacheImage.isNull();
        return false;
    }
    item.CacheKey = key;
    return true;
}

// Makes the shared scratch buffer hold one cleared frame; the caller holds the lock.
bool prepareScratch(int width, int height)
{
    const qint64 bytes = qint64(width) * height * 4;
    if (bytes <= 0 || bytes > 0x7fffffff)
        return false;
    if (!g_SubtitleScratch || g_SubtitleScratchSize != int(bytes)) {
        delete[] g_SubtitleScratch;
        g_SubtitleScratch = new (std::nothrow) uint8_t[bytes];
        g_SubtitleScratchSize = g_SubtitleScratch ? int(bytes) : 0;
        if (!g_SubtitleScratch)
            return false;
    }
    std::fill(g_SubtitleScratch, g_SubtitleScratch + bytes, uint8_t(0));
    return true;
}

// Breaks a line without spaces at the last character boundary that still
// fits; `width(n)` is the width of its first n characters.
template <typename Width> int characterBreak(const QString &line, Width width, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    int fitting = 0;
    for (int position = finder.toNextBoundary(); position > 0 && position < line.size();
         position = finder.toNextBoundary()) {
        if (width(position) >= limit)
            break;
        fitting = position;
    }
    if (fitting == 0) {
        // Not even one character fits: give it a line of its own all the same.
        finder.toStart();
        fitting = finder.toNextBoundary();
    }
    return fitting;
}

// The lines of `text`: its line feeds, then breaks after the last space that
// still fits within `limit` (between characters in a line without spaces).
// Each line is [first, second) in `text`; `width(from, to)` measures a part.
template <typename Width>
QVector<QPair<int, int>> breakLines(const QString &text, int limit, Width width)
{
    QVector<QPair<int, int>> lines;
    int start = 0;
    for (;;) {
        const int end = text.indexOf(QLatin1Char('\n'), start);
        lines.append({start, end < 0 ? text.size() : end});
        if (end < 0)
            break;
        start = end + 1;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const int from = lines.at(i).first;
        const int length = lines.at(i).second - from;
        if (length == 0 || width(from, from + length) < limit)
            continue;
        const QString line = text.mid(from, length);
        int p = line.indexOf(QLatin1Char(' '));
        int last = -1;
        if (p < 0) {
            // Text without spaces (Chinese, Japanese) breaks between characters.
            if (limit > 0 && length > 1)
                last = characterBreak(
                    line, [&](int n) { return width(from, from + n); }, limit);
        } else {
            for (;;) {
                last = p;
                if (last >= length)
                    break;
                const int q = line.indexOf(QLatin1Char(' '), last);
                if (q < 0)
                    break;
                p = q + 1;
                if (width(from, from + p) >= limit)
                    break;
            }
        }
        if (last > 0 && last < length) {
            lines[i].second = from + last;
            lines.insert(i + 1, {from + last, from + length});
            --i;
        }
    }
    return lines;
}

} // namespace

QString CSubTitleItem::convertColor2QColor(QString colour)
{
    colour.remove(QStringLiteral("&H"));
    return colour.mid(0, 2) + colour.mid(6, 2) + colour.mid(4, 2) + colour.mid(2, 2);
}

QString CSubTitleItem::convertQColor2Color(QString colour)
{
    colour.remove(QLatin1Char('#'));
    return colour.mid(0, 2) + colour.mid(6, 2) + colour.mid(4, 2) + colour.mid(2, 2);
}

void CSubTitleItem::ProcessVideo(uint8_t *frame, int64_t)
{
    if (!frame)
        return;
    ProcessTextToCacheImage2(frame);
    if (CacheImage.isNull() || !DstData || DstData->Width <= 0 || DstData->Height <= 0)
        return;
    QImage image(frame, DstData->Width, DstData->Height, DstData->Width * 4, QImage::Format_ARGB32);
    const int x = CacheRect.left();
    const int y = CacheRect.top();
    const int w = CacheRect.right() - CacheRect.left() + 1;
    const int h = CacheRect.bottom() - CacheRect.top() + 1;
    ProcessBGImage(image, x, y, w, h);
    ProcessFrontImage(image, x, y, w, h);
    if (spansFitCache()) {
        // Only the pixels the text covers are touched.
        CSubtitleTextRaster::blendOnto(frame, DstData->Width, DstData->Height, CacheImage,
                                       m_cacheSpans, QPoint(x, y));
        return;
    }
    QPainter painter(&image);
    painter.drawImage(QRect(x, y, w, h), CacheImage);
}

bool CSubTitleItem::spansFitCache() const
{
    return CacheImage.cacheKey() == m_spansOf && CacheImage.size() == CacheRect.size();
}

CItemBaseInterface::PlanesDrawn CSubTitleItem::ProcessPlanes(YuvFrame &frame, int64_t, bool *stale)
{
    if (!DstData || DstData->Width <= 0 || DstData->Height <= 0)
        return PlanesDrawn::Unsupported;
    // The profile's images are drawn with a painter, on 32-bit frames only.
    ScriptInfo info;
    if (styleHolder()->copyScriptInfo(&info) && CSubTitleDecoration::hasImages(info))
        return PlanesDrawn::Unsupported;
    ProcessTextToCacheImage2(nullptr);
    if (!CacheImage.isNull() && !spansFitCache())
        return PlanesDrawn::Unsupported;
    if (stale && *stale) {
        frame.fillBlack();
        *stale = false;
    }
    if (CacheImage.isNull())
        return PlanesDrawn::Nothing;
    CSubtitleTextRaster::blendOntoPlanes(frame, CacheImage, m_cacheSpans, CacheRect.topLeft());
    return PlanesDrawn::Drawn;
}

bool CSubTitleItem::ProcessTextToCacheImage2(uint8_t *)
{
    CLibAssConvert::DrawingState state;
    int W = 0;
    int H = 0;
    bool cached = false;
    if (!cacheRebuildDue(*this, state, W, H, cached))
        return cached;

    CFontAliases::install();
    const V4Style &style = state.style;
    int pointSize = style.Fontsize;
    if (pointSize < 1 || TestMode)
        pointSize = autoFontSize(QString::fromStdString(style.Fontname), H, TestMode);
    const QFont font = styleFont(style, pointSize, true);
    const QFontMetrics metrics(font);

    // SRT markup draws the look it asks for; text without it is one run.
    const QColor fillColour = assColour(style.PrimaryColour);
    const StyledText shown(combinedText(text, transtate_text, state.showMode), font, fillColour);
    const auto width = [&](int from, int to) {
        return shown.plain ? metrics.horizontalAdvance(shown.text.mid(from, to - from))
                           : shown.width(from, to);
    };
    const int availW = W - style.MarginL - style.MarginR;
    const QVector<QPair<int, int>> lines = breakLines(shown.text, availW, width);

    const int ls = metrics.lineSpacing();
    const int N = lines.size();
    const int mv = style.MarginV > 0 ? style.MarginV : int(float(H) * 0.1f);
    const int H2 = H - 2 * mv;
    const int alignment = style.Alignment;

    int lineTop = 0;
    if (alignment >= 1 && alignment <= 3)
        lineTop = H2 + mv - ls / 2 - N * ls;
    else if (alignment >= 4 && alignment <= 6)
        lineTop = (H2 - N * ls) / 2 + mv;
    else if (alignment >= 7 && alignment <= 9)
        lineTop = mv;
    else
        lineTop = H2 + style.MarginL - N * ls;

    // Where each line's baseline starts, and the box round all of them.
    QVector<QPoint> origins;
    origins.reserve(N);
    int minX = 1000000;
    int minTop = 1000000;
    int maxRight = 0;
    int maxBottom = 0;
    for (const auto &line : lines) {
        const int w = width(line.first, line.second);
        const int pw = w + ls / 2;
        const int freeWidth = availW - pw;
        int x = freeWidth / 2;
        switch (alignment) {
        case 1:
        case 4:
        case 7:
            x = style.MarginL;
            break;
        case 2:
        case 5:
        case 8:
            x = freeWidth / 2 + style.MarginL;
            break;
        case 3:
        case 6:
        case 9:
            x = freeWidth + style.MarginL;
            break;
        default:
            break;
        }
        if (TestMode) {
            x = (W - w) / 2;
            lineTop = 0;
        }
        origins.append(QPoint(x, lineTop + ls));
        minX = std::min(minX, x);
        minTop = std::min(minTop, lineTop);
        maxRight = std::max(maxRight, x + pw);
        maxBottom = std::max(maxBottom, lineTop + ls + ls / 2);
        lineTop += ls;
    }

    const int left = std::max(minX, 0);
    const int top = std::max(minTop, 0);
    const int right = std::min(maxRight, availW + style.MarginL) - 1;
    const int bottom = std::min(maxBottom, H - mv) - 1;
    CacheRect = QRect(QPoint(left, top), QPoint(right, bottom));
    if (right < left || bottom < top) {
        CacheImage = QImage();
        return true;
    }

    // Shadow passes at offsets 3, 5, 7 ... up to Shadow + 3, each fainter.
    const QColor shadowColour = assColour(style.BackColour);
    QVector<CSubtitleTextRaster::ShadowPass> shadows;
    if (style.BorderStyle != 0 && style.Shadow > 0) {
        for (int n = 0; 2 * n <= style.Shadow; ++n) {
            QColor passColour = shadowColour;
            passColour.setAlpha(std::max(10, shadowColour.alpha() - n * (n + 1)));
            shadows.append({2 * n + 3, passColour});
        }
    }
    const int shadowReach = shadows.isEmpty() ? 0 : shadows.last().offset;
    const QPen pen(Qt::black, style.Outline, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    CSubtitleTextRaster raster(CacheRect, QSize(W, H), pen, shadowReach);
    for (int i = 0; i < N; ++i) {
        const int from = lines.at(i).first;
        const int to = lines.at(i).second;
        if (shown.plain) {
            raster.addLine(font, shown.text.mid(from, to - from), origins.at(i));
            continue;
        }
        // Stretch by stretch, each in its own look, one after the other.
        QPoint origin = origins.at(i);
        shown.forEachStretch(from, to, [&](const StyledText::Run &run, int start, int end) {
            const QString words = shown.text.mid(start, end - start);
            raster.addLine(run.font, words, origin, run.colour);
            origin.rx() += QFontMetrics(run.font).horizontalAdvance(words);
        });
    }
    CacheImage = raster.paint(shadows, assColour(style.OutlineColour), fillColour, &m_cacheSpans,
                              shown.colours);
    m_spansOf = CacheImage.cacheKey();
    return true;
}

void CSubTitleItem::ProcessBGImage(QImage &frame, int x, int y, int w, int h)
{
    ScriptInfo info;
    if (!styleHolder()->copyScriptInfo(&info))
        return;
    CSubTitleDecoration::drawBackground(frame, info, TestMode, QRect(x, y, w, h));
}

void CSubTitleItem::ProcessFrontImage(QImage &frame, int x, int y, int w, int h)
{
    ScriptInfo info;
    if (!styleHolder()->copyScriptInfo(&info))
        return;
    CSubTitleDecoration::drawFrontImages(frame, info, QRect(x, y, w, h));
}

int CSubTitleItem::caldraw_fontsize()
{
    const CLibAssConvert::DrawingState state = styleHolder()->drawingState();
    if (!state.hasStyle || !DstData)
        return 26;
    return autoFontSize(QString::fromStdString(state.style.Fontname), DstData->Height, TestMode);
}

void CSubTitleItem::caldraw_act2autoEnter(QString text, QFont font, int limit, QStringList &lines)
{
    const QFontMetrics metrics(font);
    lines.clear();
    for (const auto &line : breakLines(text, limit, [&](int from, int to) {
             return metrics.horizontalAdvance(text.mid(from, to - from));
         }))
        lines.append(text.mid(line.first, line.second - line.first));
}

bool CSubTitleItem::ProcessTextToCacheImage(uint8_t *)
{
    CLibAssConvert::DrawingState state;
    int W = 0;
    int H = 0;
    bool cached = false;
    if (!cacheRebuildDue(*this, state, W, H, cached))
        return cached;

    CFontAliases::install();
    const V4Style &style = state.style;
    std::lock_guard<std::mutex> scratchGuard(g_SubtitleScratchLock);
    if (!prepareScratch(W, H)) {
        CacheImage = QImage();
        return false;
    }
    QImage scratch(g_SubtitleScratch, W, H, W * 4, QImage::Format_ARGB32);
    const QFont font = styleFont(style, std::max(1, style.Fontsize), false);
    const QString shown =
        SrtMarkup::toPlainText(combinedText(text, transtate_text, state.showMode));
    const QRect area(style.MarginL, style.MarginV, W - style.MarginL - style.MarginR,
                     H - 2 * style.MarginV);
    int flags = Qt::TextWordWrap;
    switch (style.Alignment) {
    case 1:
        flags |= Qt::AlignBottom | Qt::AlignLeft;
        break;
    case 3:
        flags |= Qt::AlignBottom | Qt::AlignRight;
        break;
    case 4:
        flags |= Qt::AlignTop | Qt::AlignLeft;
        break;
    case 5:
        flags |= Qt::AlignTop | Qt::AlignHCenter;
        break;
    case 6:
        flags |= Qt::AlignTop | Qt::AlignRight;
        break;
    case 7:
        flags |= Qt::AlignVCenter | Qt::AlignLeft;
        break;
    case 8:
        flags |= Qt::AlignVCenter | Qt::AlignHCenter;
        break;
    case 9:
        flags |= Qt::AlignVCenter | Qt::AlignRight;
        break;
    default:
        flags |= Qt::AlignBottom | Qt::AlignHCenter;
        break;
    }

    QRect bounds;
    {
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        if (style.BorderStyle != 0) {
            painter.setPen(QPen(assColour(style.OutlineColour), std::max(0, style.Outline)));
            const int d = style.Outline;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (dx != 0 || dy != 0)
                        painter.drawText(area.translated(dx * d, dy * d), flags, shown);
                }
            }
            if (style.Shadow != 0) {
                painter.setPen(assColour(style.BackColour));
                painter.drawText(area.translated(3, 3), flags, shown);
            }
        }
        painter.setPen(assColour(style.PrimaryColour));
        painter.drawText(area, flags, shown, &bounds);
    }
    CacheRect = bounds;
    const QRect inside = bounds.intersected(scratch.rect());
    CacheImage = inside.isEmpty() ? QImage() : scratch.copy(bounds);
    return true;
}

} // namespace VESDKManager
