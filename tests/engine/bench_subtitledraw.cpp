// Measures subtitle drawing on 1080p frames against libass drawing the same
// text in the same style, in one run: each subtitle shown for the first time
// (laid out and rasterised) and one already shown (cached). Both sides keep
// their glyph caches between subtitles, as they do while a video plays. Each
// frame is timed in two parts, apart and together: render (ours: the text
// picture made by the subtitle item; libass: ass_render_frame) and blend onto
// the frame (ours: ProcessVideo with the picture already made, which checks
// its cache again; libass: its images blended with the same sums per pixel as
// our blend). Figures are processor time of the drawing thread, medians over
// rounds whose order of the two sides flips, so a busy machine spoils them
// less. Every frame of both sides is compared for where the text landed, so
// that neither side is timed skipping its work. Not a test: it checks no speed.
//
//   bench_subtitledraw [ours.png [libass.png]]

#include "engine/CLibAssConvert.h"
#include "engine/CSubTitleItem.h"
#include "engine/CSubtitleTextRaster.h"
#include "engine/VDstData.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <ass/ass.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace VESDKManager;

namespace {

const int kWidth = 1920;
const int kHeight = 1080;
const int kRounds = 7;
const int kSubtitlesPerRound = 40;
const int kCachedPerRound = 100;

const char kLine1[] = "The quick brown fox jumps over the lazy dog,";
const char kTranslation[] = "敏捷的棕色狐狸跳过了懒狗，一直跑进夜色里。";

std::string secondLine(int index)
{
    return "and keeps running into night number " + std::to_string(index) + ".";
}

double threadMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QImage videoLikeFrame(int width, int height)
{
    QImage frame(width, height, QImage::Format_ARGB32);
    QPainter painter(&frame);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 60, 110));
    gradient.setColorAt(0.6, QColor(180, 150, 90));
    gradient.setColorAt(1, QColor(240, 240, 230));
    painter.fillRect(frame.rect(), gradient);
    return frame;
}

// x / 255 for 0 <= x <= 255 * 255, rounded.
inline uint32_t divide255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// libass's pictures blended onto an ARGB frame as our blend does its own
// picture: each image's colour is premultiplied once for every coverage, so a
// covered pixel costs one table look-up and one byteMul (source-over), full
// coverage of an opaque colour is a plain store, and empty stretches of the
// coverage are skipped eight pixels at a time.
void blendAssImages(const ASS_Image *image, QImage &frame)
{
    uint32_t premultiplied[256];
    auto *pixels = reinterpret_cast<uint32_t *>(frame.bits());
    const int frameWidth = frame.width();
    for (; image; image = image->next) {
        const uint32_t opacity = 255 - (image->color & 0xff);
        const uint32_t opaque = 0xff000000u | (image->color >> 8);
        for (uint32_t c = 0; c < 256; ++c)
            premultiplied[c] = byteMul(opaque, divide255(c * opacity));
        const QRect placed(image->dst_x, image->dst_y, image->w, image->h);
        const QRect shared = placed.intersected(frame.rect());
        const int width = shared.width();
        for (int row = shared.top(); row <= shared.bottom(); ++row) {
            const unsigned char *coverage = image->bitmap + (row - placed.top()) * image->stride +
                                            (shared.left() - placed.left());
            uint32_t *out = pixels + size_t(row) * size_t(frameWidth) + shared.left();
            for (int x = 0; x < width; ++x) {
                if ((x & 7) == 0 && x + 8 <= width) {
                    uint64_t eight;
                    std::memcpy(&eight, coverage + x, sizeof(eight));
                    if (!eight) {
                        x += 7;
                        continue;
                    }
                }
                if (!coverage[x])
                    continue;
                const uint32_t s = premultiplied[coverage[x]];
                out[x] = (s >> 24) == 255 ? s : s + byteMul(out[x], 255 - (s >> 24));
            }
        }
    }
}

// Where a drawing changed a frame: how many pixels, and the box around them.
struct Ink
{
    long pixels = 0;
    QRect box;
};

Ink inkOf(const QImage &frame, const QImage &background)
{
    Ink ink;
    int left = frame.width();
    int right = -1;
    int top = frame.height();
    int bottom = -1;
    const size_t rowBytes = size_t(frame.width()) * 4;
    for (int y = 0; y < frame.height(); ++y) {
        const auto *drawn = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        const auto *before = reinterpret_cast<const QRgb *>(background.constScanLine(y));
        if (std::memcmp(drawn, before, rowBytes) == 0)
            continue;
        for (int x = 0; x < frame.width(); ++x) {
            if (drawn[x] != before[x]) {
                ++ink.pixels;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        top = std::min(top, y);
        bottom = y;
    }
    if (ink.pixels)
        ink.box = QRect(QPoint(left, top), QPoint(right, bottom));
    return ink;
}

// Both sides drew text of about the same amount in about the same place: the
// two fonts' shapes differ a little, a side that skipped its work would not.
bool alike(const Ink &ours, const Ink &theirs)
{
    const double frame = double(kWidth) * kHeight;
    const auto area = [](const QRect &box) { return double(box.width()) * box.height(); };
    const double shared = area(ours.box.intersected(theirs.box));
    return ours.pixels > frame / 100 && theirs.pixels > frame / 100 &&
           ours.pixels < 2 * theirs.pixels && theirs.pixels < 2 * ours.pixels &&
           shared > area(ours.box) / 2 && shared > area(theirs.box) / 2;
}

// libass sizes a font by its height (ascent and descent), Qt by its em: the
// libass size that draws `text` at the pixel size ours draws it in `font`,
// from the font Qt picks for it (a fallback font for Chinese).
double assSizeOf(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const int pixels = QFontInfo(font).pixelSize();
    if (runs.isEmpty())
        return pixels;
    // Measured large, as metrics come in whole pixels.
    QRawFont raw = runs.first().rawFont();
    const double large = 100.0 * pixels;
    raw.setPixelSize(large);
    return (raw.ascent() + raw.descent()) * pixels / large;
}

// The same style for libass: its sizes and border are pixels; the 2-pixel
// pen reaches 1 pixel out, the first shadow pass lies 3 pixels away.
std::string assScript(int subtitles, double lineSize, double translationSize)
{
    char style[400];
    std::snprintf(style, sizeof(style),
                  "Style: Default,Arial,%.2f,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,"
                  "0,0,0,0,100,100,0,0,1,1,3,2,10,10,108,1\n\n",
                  lineSize);
    char translationTag[40];
    std::snprintf(translationTag, sizeof(translationTag), "{\\fs%.2f}", translationSize);
    std::string script = "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n"
                         "ScaledBorderAndShadow: yes\nWrapStyle: 0\n\n"
                         "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                         "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                         "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                         "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n" +
                         std::string(style) +
                         "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                         "MarginV, Effect, Text\n";
    for (int i = 0; i < subtitles; ++i) {
        char times[64];
        std::snprintf(times, sizeof(times), "0:%02d:%02d.00,0:%02d:%02d.90", i / 60, i % 60, i / 60,
                      i % 60);
        script += std::string("Dialogue: 0,") + times + ",Default,,0,0,0,," + kLine1 + "\\N" +
                  secondLine(i) + "\\N" + translationTag + kTranslation + "\n";
    }
    return script;
}

} // namespace

int main(int argc, char **argv)
{
    // Large blocks from the heap and kept there, for both sides alike: else
    // whichever side frees a big block first decides whether the other pays
    // page faults for its next one, and the figures follow that, not the drawing.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);

    ScriptInfo info;
    V4Style style;
    style.Fontsize = 60;
    std::vector<V4Style *> styles = {&style};
    CLibassConvert_Interface *holder = CLibassConvert_Interface::GetInstance();
    holder->setAssParams(1, &info, &styles);
    holder->setSubtitleShowMode(0);
    VDstData format;
    format.Width = kWidth;
    format.Height = kHeight;
    CSubTitleItem item(0);
    item.transtate_text = kTranslation;
    item.Init(&format, 0);

    // Ours draws the first subtitle before libass is set up: libass gets its
    // sizes from the fonts ours draws with (its font aliases installed by then).
    const QImage background = videoLikeFrame(kWidth, kHeight);
    QImage oursFrame = background.copy();
    QImage assFrame = background.copy();
    item.text = std::string(kLine1) + "\n" + secondLine(0);
    item.ProcessVideo(oursFrame.bits(), 0);
    const QFont font(QString::fromStdString(style.Fontname), style.Fontsize);
    const double lineSize = assSizeOf(QString::fromUtf8(kLine1), font);
    const double translationSize = assSizeOf(QString::fromUtf8(kTranslation), font);

    const int subtitles = kRounds * kSubtitlesPerRound + 1;
    ASS_Library *library = ass_library_init();
    ASS_Renderer *renderer = ass_renderer_init(library);
    ass_set_frame_size(renderer, kWidth, kHeight);
    ass_set_storage_size(renderer, kWidth, kHeight);
    ass_set_fonts(renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_FONTCONFIG, nullptr, 1);
    std::string script = assScript(subtitles, lineSize, translationSize);
    ASS_Track *track = ass_read_memory(library, &script[0], script.size(), nullptr);
    if (!track) {
        std::fprintf(stderr, "libass did not read the script\n");
        return 1;
    }
    // Both sides are warm from the first subtitle on (fonts found, caches made).
    blendAssImages(ass_render_frame(renderer, track, 500, nullptr), assFrame);
    const Ink firstOurs = inkOf(oursFrame, background);
    const Ink firstAss = inkOf(assFrame, background);
    const auto save = [](const QImage &frame, const char *path) {
        if (frame.save(QString::fromLocal8Bit(path), "PNG"))
            return true;
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    };
    if ((argc > 1 && !save(oursFrame, argv[1])) || (argc > 2 && !save(assFrame, argv[2])))
        return 1;

    // What one side took for one frame, in milliseconds, render and blend.
    struct Drawing
    {
        double render = 0;
        double blend = 0;
    };
    const auto drawOurs = [&]() {
        Drawing took;
        std::memcpy(oursFrame.bits(), background.constBits(), size_t(background.sizeInBytes()));
        const double start = threadMilliseconds();
        item.ProcessTextToCacheImage2(nullptr);
        const double rendered = threadMilliseconds();
        item.ProcessVideo(oursFrame.bits(), 0);
        took.render = rendered - start;
        took.blend = threadMilliseconds() - rendered;
        return took;
    };
    const auto drawAss = [&](long long milliseconds) {
        Drawing took;
        std::memcpy(assFrame.bits(), background.constBits(), size_t(background.sizeInBytes()));
        const double start = threadMilliseconds();
        const ASS_Image *images = ass_render_frame(renderer, track, milliseconds, nullptr);
        const double rendered = threadMilliseconds();
        blendAssImages(images, assFrame);
        took.render = rendered - start;
        took.blend = threadMilliseconds() - rendered;
        return took;
    };

    // Per round, the mean of each part of each side; medians over the rounds.
    struct Parts
    {
        std::vector<double> render, blend, total;

        void add(const Drawing &sum, int count)
        {
            render.push_back(sum.render / count);
            blend.push_back(sum.blend / count);
            total.push_back((sum.render + sum.blend) / count);
        }
    };
    Parts oursNew, assNew, oursCached, assCached;
    int unlike = 0;
    int next = 1;
    for (int round = 0; round < kRounds; ++round) {
        // Neither side always goes first, so neither always finds the caches
        // as the other left them.
        const bool oursFirst = round % 2 == 0;
        const auto both = [&](long long milliseconds, Drawing &ours, Drawing &theirs) {
            for (int turn = 0; turn < 2; ++turn) {
                const Drawing took = (turn == 0) == oursFirst ? drawOurs() : drawAss(milliseconds);
                Drawing &sum = (turn == 0) == oursFirst ? ours : theirs;
                sum.render += took.render;
                sum.blend += took.blend;
            }
            if (!alike(inkOf(oursFrame, background), inkOf(assFrame, background)))
                ++unlike;
        };
        Drawing ours, theirs;
        for (int i = 0; i < kSubtitlesPerRound; ++i, ++next) {
            item.text = std::string(kLine1) + "\n" + secondLine(next);
            both(next * 1000LL + 500, ours, theirs);
        }
        oursNew.add(ours, kSubtitlesPerRound);
        assNew.add(theirs, kSubtitlesPerRound);

        ours = Drawing();
        theirs = Drawing();
        for (int i = 0; i < kCachedPerRound; ++i)
            both((next - 1) * 1000LL + 500, ours, theirs);
        oursCached.add(ours, kCachedPerRound);
        assCached.add(theirs, kCachedPerRound);
    }

    ass_free_track(track);
    ass_renderer_done(renderer);
    ass_library_done(library);

    std::printf("1920x1080, two lines and a translation; ms of processor time per frame, median "
                "of %d rounds, order flipped each round\n",
                kRounds);
    std::printf("  %-30s %8s %8s %12s\n", "", "ours", "libass", "ours/libass");
    const auto row = [](const char *name, const std::vector<double> &ours,
                        const std::vector<double> &theirs) {
        const double o = median(ours);
        const double t = median(theirs);
        std::printf("  %-30s %8.3f %8.3f %12.2f\n", name, o, t, o / t);
    };
    std::printf("  a new subtitle\n");
    row("  render", oursNew.render, assNew.render);
    row("  blend", oursNew.blend, assNew.blend);
    row("  render + blend", oursNew.total, assNew.total);
    std::printf("  the same subtitle again\n");
    row("  render (from the caches)", oursCached.render, assCached.render);
    row("  blend", oursCached.blend, assCached.blend);
    row("  render + blend", oursCached.total, assCached.total);
    std::printf("render: ours the text picture (laid out, rasterised, composed), libass "
                "ass_render_frame;\nblend: onto the frame, ours ProcessVideo with the picture "
                "made (its cache check counted again), libass its images with our blend's sums\n");
    std::printf("libass font sizes %.2f (English lines) and %.2f (Chinese line) for ours at %d "
                "pixels to the em\n",
                lineSize, translationSize, QFontInfo(font).pixelSize());
    std::printf("text drawn: ours %ld pixels in %dx%d at (%d, %d), libass %ld pixels in %dx%d at "
                "(%d, %d); frames unlike: %d of %d\n",
                firstOurs.pixels, firstOurs.box.width(), firstOurs.box.height(), firstOurs.box.x(),
                firstOurs.box.y(), firstAss.pixels, firstAss.box.width(), firstAss.box.height(),
                firstAss.box.x(), firstAss.box.y(), unlike,
                kRounds * (kSubtitlesPerRound + kCachedPerRound));
    if (unlike > 0 || !alike(firstOurs, firstAss)) {
        std::fprintf(stderr, "the two sides did not draw alike text: the figures mean nothing\n");
        return 1;
    }
    std::printf("headline, render + blend of a new subtitle, ours/libass: %.2f\n",
                median(oursNew.total) / median(assNew.total));
    return 0;
}
