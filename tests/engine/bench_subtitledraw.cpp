// Measures subtitle drawing on 1080p frames and, given a file name, writes one
// drawn frame as PNG for looking at. Not a test: it checks nothing.
//
//   bench_subtitledraw [frame.png]

#include "engine/CLibAssConvert.h"
#include "engine/CSubTitleItem.h"
#include "engine/VDstData.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>
#include <cstring>

using namespace VESDKManager;

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int W = 1920, H = 1080;

    ScriptInfo info;
    V4Style style;
    style.Fontsize = 60;
    std::vector<V4Style *> styles = {&style};
    CLibassConvert_Interface *holder = CLibassConvert_Interface::GetInstance();
    holder->setAssParams(1, &info, &styles);
    holder->setSubtitleShowMode(0);

    VDstData format;
    format.Width = W;
    format.Height = H;
    CSubTitleItem item(0);
    item.text = "The quick brown fox jumps over the lazy dog,\nand keeps running into the night.";
    item.transtate_text = "敏捷的棕色狐狸跳过了懒狗，一直跑进夜色里。";
    item.Init(&format, 0);

    const QImage background = videoLikeFrame(W, H);
    QImage frame = background.copy();
    item.ProcessVideo(frame.bits(), 0);
    if (argc > 1 && !frame.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    // Every frame of a shown subtitle: the cached image composited.
    const int frames = 300;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        std::memcpy(frame.bits(), background.constBits(), size_t(background.sizeInBytes()));
        item.ProcessVideo(frame.bits(), 0);
    }
    const double cached = double(timer.nsecsElapsed()) / 1e6 / frames;

    // The first frame of each new subtitle: laid out and rasterised afresh.
    const int rebuilds = 60;
    timer.restart();
    for (int i = 0; i < rebuilds; ++i) {
        item.text = "The quick brown fox jumps over the lazy dog,\nround " + std::to_string(i);
        std::memcpy(frame.bits(), background.constBits(), size_t(background.sizeInBytes()));
        item.ProcessVideo(frame.bits(), 0);
    }
    const double rebuilt = double(timer.nsecsElapsed()) / 1e6 / rebuilds;

    // The copy of the background into the frame, included in both figures above.
    timer.restart();
    for (int i = 0; i < frames; ++i)
        std::memcpy(frame.bits(), background.constBits(), size_t(background.sizeInBytes()));
    const double copy = double(timer.nsecsElapsed()) / 1e6 / frames;

    std::printf("1920x1080, two lines and a translation:\n");
    std::printf("  cached frame:   %.3f ms\n", cached - copy);
    std::printf("  new subtitle:   %.3f ms\n", rebuilt - copy);
    return 0;
}
