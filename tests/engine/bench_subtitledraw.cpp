// Measures subtitle drawing on 1080p frames against libass drawing the same
// text in the same style, in one run: each subtitle shown for the first time
// (laid out and rasterised) and one already shown (cached). Both sides keep
// their glyph caches between subtitles, as they do while a video plays, and
// both blend their result onto the frame. Figures are processor time of the
// drawing thread, medians over interleaved rounds, so a busy machine spoils
// them less. Not a test: it checks nothing.
//
//   bench_subtitledraw [frame.png]

#include "engine/CLibAssConvert.h"
#include "engine/CSubTitleItem.h"
#include "engine/VDstData.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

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
inline int divide255(int x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// libass's pictures blended onto an ARGB frame, as a player of its output does:
// empty stretches of the coverage skipped eight pixels at a time.
void blendAssImages(const ASS_Image *image, QImage &frame)
{
    for (; image; image = image->next) {
        const uint32_t colour = image->color;
        const int opacity = 255 - int(colour & 0xff);
        const int red = int(colour >> 24);
        const int green = int((colour >> 16) & 0xff);
        const int blue = int((colour >> 8) & 0xff);
        const QRect placed(image->dst_x, image->dst_y, image->w, image->h);
        const QRect shared = placed.intersected(frame.rect());
        for (int row = shared.top(); row <= shared.bottom(); ++row) {
            const unsigned char *coverage = image->bitmap + (row - placed.top()) * image->stride +
                                            (shared.left() - placed.left());
            auto *out = reinterpret_cast<QRgb *>(frame.scanLine(row)) + shared.left();
            const int width = shared.width();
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
                const int k = divide255(coverage[x] * opacity);
                const QRgb d = out[x];
                out[x] = qRgb(divide255(red * k + qRed(d) * (255 - k)),
                              divide255(green * k + qGreen(d) * (255 - k)),
                              divide255(blue * k + qBlue(d) * (255 - k)));
            }
        }
    }
}

// The same style for libass: its font size and border are pixels, and the
// Qt point size at 96 dots per inch is 4/3 pixels; the 2-pixel pen reaches
// 1 pixel out, the first shadow pass lies 3 pixels away.
std::string assScript(int subtitles)
{
    std::string script = "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n"
                         "ScaledBorderAndShadow: yes\nWrapStyle: 0\n\n"
                         "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                         "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                         "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                         "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                         "Style: Default,Arial,80,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,"
                         "0,0,0,0,100,100,0,0,1,1,3,2,10,10,108,1\n\n"
                         "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                         "MarginV, Effect, Text\n";
    for (int i = 0; i < subtitles; ++i) {
        char times[64];
        std::snprintf(times, sizeof(times), "0:%02d:%02d.00,0:%02d:%02d.90", i / 60, i % 60, i / 60,
                      i % 60);
        script += std::string("Dialogue: 0,") + times + ",Default,,0,0,0,," + kLine1 + "\\N" +
                  secondLine(i) + "\\N" + kTranslation + "\n";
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

    const int subtitles = kRounds * kSubtitlesPerRound + 1;
    ASS_Library *library = ass_library_init();
    ASS_Renderer *renderer = ass_renderer_init(library);
    ass_set_frame_size(renderer, kWidth, kHeight);
    ass_set_storage_size(renderer, kWidth, kHeight);
    ass_set_fonts(renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_FONTCONFIG, nullptr, 1);
    std::string script = assScript(subtitles);
    ASS_Track *track = ass_read_memory(library, &script[0], script.size(), nullptr);
    if (!track) {
        std::fprintf(stderr, "libass did not read the script\n");
        return 1;
    }

    const QImage background = videoLikeFrame(kWidth, kHeight);
    QImage frame = background.copy();
    item.text = std::string(kLine1) + "\n" + secondLine(0);
    item.ProcessVideo(frame.bits(), 0);
    if (argc > 1 && !frame.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // Warm both sides up on the first subtitle (fonts found, caches made).
    ass_render_frame(renderer, track, 500, nullptr);

    std::vector<double> oursNew, assNew, oursCached, assCached;
    int next = 1;
    for (int round = 0; round < kRounds; ++round) {
        double ours = 0;
        double theirs = 0;
        for (int i = 0; i < kSubtitlesPerRound; ++i, ++next) {
            std::memcpy(frame.bits(), background.constBits(), size_t(background.sizeInBytes()));
            item.text = std::string(kLine1) + "\n" + secondLine(next);
            double start = threadMilliseconds();
            item.ProcessVideo(frame.bits(), 0);
            ours += threadMilliseconds() - start;

            std::memcpy(frame.bits(), background.constBits(), size_t(background.sizeInBytes()));
            start = threadMilliseconds();
            blendAssImages(ass_render_frame(renderer, track, next * 1000LL + 500, nullptr), frame);
            theirs += threadMilliseconds() - start;
        }
        oursNew.push_back(ours / kSubtitlesPerRound);
        assNew.push_back(theirs / kSubtitlesPerRound);

        ours = 0;
        theirs = 0;
        for (int i = 0; i < kCachedPerRound; ++i) {
            std::memcpy(frame.bits(), background.constBits(), size_t(background.sizeInBytes()));
            double start = threadMilliseconds();
            item.ProcessVideo(frame.bits(), 0);
            ours += threadMilliseconds() - start;

            std::memcpy(frame.bits(), background.constBits(), size_t(background.sizeInBytes()));
            start = threadMilliseconds();
            blendAssImages(ass_render_frame(renderer, track, (next - 1) * 1000LL + 500, nullptr),
                           frame);
            theirs += threadMilliseconds() - start;
        }
        oursCached.push_back(ours / kCachedPerRound);
        assCached.push_back(theirs / kCachedPerRound);
    }

    ass_free_track(track);
    ass_renderer_done(renderer);
    ass_library_done(library);

    const double newOurs = median(oursNew);
    const double newAss = median(assNew);
    const double cachedOurs = median(oursCached);
    const double cachedAss = median(assCached);
    std::printf("1920x1080, two lines and a translation, ms of processor time per frame "
                "(median of %d rounds):\n",
                kRounds);
    std::printf("  %-14s %8s %8s %8s\n", "", "ours", "libass", "ours/libass");
    std::printf("  %-14s %8.3f %8.3f %8.2f\n", "new subtitle", newOurs, newAss, newOurs / newAss);
    std::printf("  %-14s %8.3f %8.3f %8.2f\n", "cached frame", cachedOurs, cachedAss,
                cachedOurs / cachedAss);
    return 0;
}
