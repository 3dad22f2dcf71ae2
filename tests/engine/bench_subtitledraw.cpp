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
// less.
// Nothing cold is timed, as a cold start weighs on whichever side meets it
// more: before the timed rounds both sides draw a whole round of other
// subtitles untimed (fonts loaded, glyph caches primed), and the heap is
// touched ahead, so that new cache entries on either side land on pages
// already in place.
// Every frame of each side must equal a fresh drawing of its own text (ours by
// a new subtitle item, libass's by a second renderer with caches of its own),
// so a side that showed a stale picture fails the run; and the two sides must
// have drawn about as much text in about the same place, so neither does less
// work. Not a test: it checks no speed.
//
//   bench_subtitledraw [ours.png [libass.png]]
//   bench_subtitledraw --self-check    shows that a stale frame of either side
//                                      is caught, and times nothing

#include "BenchmarkSupport.h"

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
#include <cstdlib>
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
// More than both sides allocate over a run (libass's caches grow by about
// 200 KiB with each new subtitle).
const size_t kHeapAhead = size_t(192) << 20;

const char kLine1[] = "The quick brown fox jumps over the lazy dog,";
const char kTranslation[] = "敏捷的棕色狐狸跳过了懒狗，一直跑进夜色里。";

std::string secondLine(int index)
{
    return "and keeps running into night number " + std::to_string(index) + ".";
}

// Our subtitle `index` (its translation aside), and libass's moment that
// shows the same subtitle in the script.
std::string subtitleText(int index)
{
    return std::string(kLine1) + "\n" + secondLine(index);
}

long long shownAt(int index)
{
    return index * 1000LL + 500;
}

double threadMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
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

// A libass renderer on its own track of the script, with caches of its own.
class AssRenderer
{
public:
    AssRenderer(ASS_Library *library, std::string script) : m_renderer(ass_renderer_init(library))
    {
        if (!m_renderer)
            return;
        ass_set_frame_size(m_renderer, kWidth, kHeight);
        ass_set_storage_size(m_renderer, kWidth, kHeight);
        ass_set_fonts(m_renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_FONTCONFIG, nullptr, 1);
        m_track = ass_read_memory(library, &script[0], script.size(), nullptr);
    }
    ~AssRenderer()
    {
        if (m_track)
            ass_free_track(m_track);
        if (m_renderer)
            ass_renderer_done(m_renderer);
    }
    AssRenderer(const AssRenderer &) = delete;
    AssRenderer &operator=(const AssRenderer &) = delete;

    bool isValid() const { return m_renderer && m_track; }
    // Caches of at most this many glyphs and megabytes of pictures.
    void limitCaches(int glyphs, int megabytes)
    {
        ass_set_cache_limits(m_renderer, glyphs, megabytes);
    }
    // Valid until the next call.
    const ASS_Image *render(int subtitle)
    {
        return ass_render_frame(m_renderer, m_track, shownAt(subtitle), nullptr);
    }

private:
    ASS_Renderer *m_renderer;
    ASS_Track *m_track = nullptr;
};

// What one side took for one frame, in milliseconds, render and blend, and
// the pages of memory it touched for the first time meanwhile.
struct Drawing
{
    double render = 0;
    double blend = 0;
    long firstTouches = 0;

    Drawing &operator+=(const Drawing &other)
    {
        render += other.render;
        blend += other.blend;
        firstTouches += other.firstTouches;
        return *this;
    }
};

// Frames that failed a check, by check.
struct Faults
{
    int checked = 0;
    int oursNotFresh = 0;   // ours differs from a fresh drawing of its text
    int libassNotFresh = 0; // libass's differs from a fresh libass drawing
    int unlike = 0;         // the two sides' ink differs in amount or place

    bool any() const { return oursNotFresh || libassNotFresh || unlike; }
    Faults since(const Faults &before) const
    {
        return {checked - before.checked, oursNotFresh - before.oursNotFresh,
                libassNotFresh - before.libassNotFresh, unlike - before.unlike};
    }
};

// Both sides drawing onto their own copy of one background, and what checks
// their frames.
class SubtitleBench
{
public:
    SubtitleBench(VDstData *format, ASS_Library *library, const std::string &script,
                  const QImage &background)
        : m_format(format), m_background(background), m_ours(background.copy()),
          m_libass(background.copy()), m_timed(library, script), m_fresh(library, script)
    {
        m_item.transtate_text = kTranslation;
        m_item.Init(format, 0);
        // The checking renderer's memory stays small whatever the run's length.
        m_fresh.limitCaches(256, 4);
    }

    bool isValid() const { return m_timed.isValid() && m_fresh.isValid(); }
    const QImage &ours() const { return m_ours; }
    const QImage &libass() const { return m_libass; }
    const Faults &faults() const { return m_faults; }

    // Draws `subtitle` onto a clean frame, timed.
    Drawing drawOurs(int subtitle)
    {
        Drawing took;
        m_item.text = subtitleText(subtitle);
        clean(m_ours);
        const long faults = BenchmarkSupport::pageFaults();
        const double start = threadMilliseconds();
        m_item.ProcessTextToCacheImage2(nullptr);
        const double rendered = threadMilliseconds();
        m_item.ProcessVideo(m_ours.bits(), 0);
        took.render = rendered - start;
        took.blend = threadMilliseconds() - rendered;
        took.firstTouches = BenchmarkSupport::pageFaults() - faults;
        return took;
    }
    Drawing drawLibass(int subtitle)
    {
        Drawing took;
        clean(m_libass);
        const long faults = BenchmarkSupport::pageFaults();
        const double start = threadMilliseconds();
        const ASS_Image *images = m_timed.render(subtitle);
        const double rendered = threadMilliseconds();
        blendAssImages(images, m_libass);
        took.render = rendered - start;
        took.blend = threadMilliseconds() - rendered;
        took.firstTouches = BenchmarkSupport::pageFaults() - faults;
        return took;
    }

    // Checks the frames both sides hold now against what `subtitle` looks
    // like; false when a check failed.
    bool check(int subtitle)
    {
        ++m_faults.checked;
        QImage fresh = m_background.copy();
        CSubTitleItem item(0);
        item.text = subtitleText(subtitle);
        item.transtate_text = kTranslation;
        item.Init(m_format, 0);
        item.ProcessVideo(fresh.bits(), 0);
        const bool oursFresh = m_ours == fresh;

        clean(fresh);
        blendAssImages(m_fresh.render(subtitle), fresh);
        const bool libassFresh = m_libass == fresh;

        const bool sameInk = alike(inkOf(m_ours, m_background), inkOf(m_libass, m_background));
        m_faults.oursNotFresh += !oursFresh;
        m_faults.libassNotFresh += !libassFresh;
        m_faults.unlike += !sameInk;
        return oursFresh && libassFresh && sameInk;
    }

private:
    void clean(QImage &frame) const
    {
        std::memcpy(frame.bits(), m_background.constBits(), size_t(m_background.sizeInBytes()));
    }

    VDstData *m_format;
    const QImage m_background;
    QImage m_ours;
    QImage m_libass;
    CSubTitleItem m_item{0};
    AssRenderer m_timed;
    // Only ever asked for the frame being checked, so its caches know
    // nothing the timed renderer could have kept by mistake.
    AssRenderer m_fresh;
    Faults m_faults;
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

struct RoundTimes
{
    Drawing oursNew, libassNew, oursCached, libassCached;
};

// One round: kSubtitlesPerRound new subtitles from `next` on, then the last
// of them kCachedPerRound times more, every frame checked.
RoundTimes runRound(SubtitleBench &bench, int &next, bool oursFirst)
{
    RoundTimes times;
    const auto both = [&](int subtitle, Drawing &ours, Drawing &libass) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst)
                ours += bench.drawOurs(subtitle);
            else
                libass += bench.drawLibass(subtitle);
        }
        bench.check(subtitle);
    };
    for (int i = 0; i < kSubtitlesPerRound; ++i, ++next)
        both(next, times.oursNew, times.libassNew);
    for (int i = 0; i < kCachedPerRound; ++i)
        both(next - 1, times.oursCached, times.libassCached);
    return times;
}

// Draws a few subtitles three ways: as the benchmark does, then with ours and
// then libass's showing the previous subtitle's picture at one frame. Only the
// stale frame may fail, and only its side's check against a fresh drawing;
// whether the comparison of ink and place saw it is printed beside.
int selfCheck(SubtitleBench &bench, int &next)
{
    const int frames = 4;
    const int staleFrame = 2;
    bool sound = true;
    for (int run = 0; run < 3; ++run) {
        const Faults before = bench.faults();
        for (int i = 0; i < frames; ++i, ++next) {
            const bool stale = i == staleFrame;
            bench.drawOurs(stale && run == 1 ? next - 1 : next);
            bench.drawLibass(stale && run == 2 ? next - 1 : next);
            bench.check(next);
        }
        const Faults found = bench.faults().since(before);
        std::printf("%-32s checked %d frames: ours unlike a fresh drawing %d, libass's %d, "
                    "ink or place unlike %d\n",
                    run == 0   ? "every frame drawn afresh:"
                    : run == 1 ? "ours stale at one frame:"
                               : "libass stale at one frame:",
                    found.checked, found.oursNotFresh, found.libassNotFresh, found.unlike);
        if (run == 0) {
            sound = sound && !found.any();
            std::printf("  %s\n", found.any() ? "FAILED: a sound run was flagged" : "passed");
        } else {
            const int caught = run == 1 ? found.oursNotFresh : found.libassNotFresh;
            const int other = run == 1 ? found.libassNotFresh : found.oursNotFresh;
            sound = sound && caught == 1 && other == 0;
            std::printf("  stale frame %s by the fresh drawing, %s by ink and place\n",
                        caught == 1 && other == 0 ? "caught" : "MISSED",
                        found.unlike ? "seen" : "not seen");
        }
    }
    return sound ? 0 : 1;
}

// The timed rounds after a warm-up round; prints the figures, or why they
// mean nothing.
int benchmark(SubtitleBench &bench, int &next)
{
    using BenchmarkSupport::median;
    runRound(bench, next, true);
    const Faults warmUp = bench.faults();

    Parts oursNew, libassNew, oursCached, libassCached;
    long oursTouches = 0;
    long libassTouches = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Neither side always goes first, so neither always finds the caches
        // as the other left them.
        const RoundTimes times = runRound(bench, next, round % 2 == 0);
        oursNew.add(times.oursNew, kSubtitlesPerRound);
        libassNew.add(times.libassNew, kSubtitlesPerRound);
        oursCached.add(times.oursCached, kCachedPerRound);
        libassCached.add(times.libassCached, kCachedPerRound);
        oursTouches += times.oursNew.firstTouches + times.oursCached.firstTouches;
        libassTouches += times.libassNew.firstTouches + times.libassCached.firstTouches;
    }

    std::printf("1920x1080, two lines and a translation; ms of processor time per frame, median "
                "of %d rounds after a round untimed, order flipped each round\n",
                kRounds);
    std::printf("  %-30s %8s %8s %12s\n", "", "ours", "libass", "ours/libass");
    const auto row = [](const char *name, const std::vector<double> &ours,
                        const std::vector<double> &libass) {
        const double o = BenchmarkSupport::median(ours);
        const double t = BenchmarkSupport::median(libass);
        std::printf("  %-30s %8.3f %8.3f %12.2f\n", name, o, t, o / t);
    };
    std::printf("  a new subtitle\n");
    row("  render", oursNew.render, libassNew.render);
    row("  blend", oursNew.blend, libassNew.blend);
    row("  render + blend", oursNew.total, libassNew.total);
    std::printf("  the same subtitle again\n");
    row("  render (from the caches)", oursCached.render, libassCached.render);
    row("  blend", oursCached.blend, libassCached.blend);
    row("  render + blend", oursCached.total, libassCached.total);
    std::printf("render: ours the text picture (laid out, rasterised, composed), libass "
                "ass_render_frame;\nblend: onto the frame, ours ProcessVideo with the picture "
                "made (its cache check counted again), libass its images with our blend's sums\n");
    std::printf("pages of memory touched for the first time while timed: ours %ld, libass %ld\n",
                oursTouches, libassTouches);
    std::printf("render + blend of a new subtitle, ours/libass, round by round:");
    for (int round = 0; round < kRounds; ++round)
        std::printf(" %.2f", oursNew.total[size_t(round)] / libassNew.total[size_t(round)]);
    std::printf("\n");

    const Faults &faults = bench.faults();
    std::printf("frames checked: %d (%d of them warming up); unlike a fresh drawing of their "
                "text: ours %d, libass %d; ink unlike the other side's: %d\n",
                faults.checked, warmUp.checked, faults.oursNotFresh, faults.libassNotFresh,
                faults.unlike);
    if (faults.any()) {
        std::fprintf(stderr, "a side drew a stale or different picture: the figures mean "
                             "nothing\n");
        return 1;
    }
    std::printf("headline, render + blend of a new subtitle, ours/libass: %.2f\n",
                median(oursNew.total) / median(libassNew.total));
    return 0;
}

// Touches `bytes` of the heap once and hands them back to it, where they stay:
// what either side allocates later comes from pages already in place. What a
// page's first touch costs is the machine's (tens of microseconds in some
// virtual machines, more while the kernel reclaims memory) and libass's caches
// take new pages with every new subtitle, so without this the figures follow
// the state of the machine, not the drawing.
void touchHeapAhead(size_t bytes)
{
    // Volatile, or the compiler drops a block that nothing reads.
    volatile char *block = static_cast<volatile char *>(std::malloc(bytes));
    if (!block)
        return;
    for (size_t i = 0; i < bytes; i += 4096)
        block[i] = 1;
    std::free(const_cast<char *>(block));
}

} // namespace

int main(int argc, char **argv)
{
    // Large blocks from the heap and kept there, for both sides alike: else
    // whichever side frees a big block first decides whether the other pays
    // page faults for its next one, and the figures follow that, not the drawing.
    // The block touched ahead stays under both limits: taken from the heap, it
    // stays there.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    touchHeapAhead(kHeapAhead);
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const bool selfChecking = argc > 1 && std::strcmp(argv[1], "--self-check") == 0;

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

    // Ours draws before libass is set up: libass gets its sizes from the fonts
    // ours draws with (its font aliases installed by then).
    const QImage background = videoLikeFrame(kWidth, kHeight);
    {
        CSubTitleItem first(0);
        first.text = subtitleText(0);
        first.transtate_text = kTranslation;
        first.Init(&format, 0);
        QImage frame = background.copy();
        first.ProcessVideo(frame.bits(), 0);
    }
    const QFont font(QString::fromStdString(style.Fontname), style.Fontsize);
    const double lineSize = assSizeOf(QString::fromUtf8(kLine1), font);
    const double translationSize = assSizeOf(QString::fromUtf8(kTranslation), font);

    // Subtitle 0 loads the fonts on both sides; the warm-up round and the
    // timed rounds follow.
    const int subtitles = 1 + (kRounds + 1) * kSubtitlesPerRound;
    ASS_Library *library = ass_library_init();
    int status = 1;
    {
        SubtitleBench bench(&format, library, assScript(subtitles, lineSize, translationSize),
                            background);
        const auto save = [](const QImage &frame, const char *path) {
            if (frame.save(QString::fromLocal8Bit(path), "PNG"))
                return true;
            std::fprintf(stderr, "cannot write %s\n", path);
            return false;
        };
        int next = 0;
        if (!bench.isValid()) {
            std::fprintf(stderr, "libass did not read the script\n");
        } else if (selfChecking) {
            status = selfCheck(bench, next);
        } else {
            bench.drawOurs(next);
            bench.drawLibass(next);
            bench.check(next++);
            const Ink ours = inkOf(bench.ours(), background);
            const Ink libass = inkOf(bench.libass(), background);
            std::printf("libass font sizes %.2f (English lines) and %.2f (Chinese line) for ours "
                        "at %d pixels to the em\n",
                        lineSize, translationSize, QFontInfo(font).pixelSize());
            std::printf("text drawn: ours %ld pixels in %dx%d at (%d, %d), libass %ld pixels in "
                        "%dx%d at (%d, %d)\n",
                        ours.pixels, ours.box.width(), ours.box.height(), ours.box.x(),
                        ours.box.y(), libass.pixels, libass.box.width(), libass.box.height(),
                        libass.box.x(), libass.box.y());
            if ((argc <= 1 || save(bench.ours(), argv[1])) &&
                (argc <= 2 || save(bench.libass(), argv[2])))
                status = benchmark(bench, next);
        }
    }
    ass_library_done(library);
    return status;
}
