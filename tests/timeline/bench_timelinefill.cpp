// Measures the subtitle row with many items (run by hand, not by ctest):
// adding them all (as the delayed loader does, without its timer pacing),
// one zoom step, one full repaint of a 1920 px wide view, a jump of the view
// to another part of the row (30 jumps spread over it, and the item widgets
// that exist after them), the longest step of the window while the view is
// zoomed out as far as the tool bar goes and jumps along the row there, and
// clearing the row until every widget is deleted. Prints the times, each figure's ratio to the
// 1,000-item run of the same process, and clearing against adding (at most 2 wanted).
// Then a pile: 50,000 subtitles that all start at 0 s, each 0.1 s shorter than
// the one before, so a 1,920 px view shows about 640 of them a few pixels
// each (the row lays out a screen either side as well); its fill (until every
// widget is made), the widgets the row then has, and a jump of the view along it.
#include "TimelineTestSupport.h"

#include "timeline/CTrackItem.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace TimelineTest;

namespace {

struct Figures
{
    double fillMs = 0;
    double zoomMs = 0;
    double repaintMs = 0;
    double renderMs = 0;
    double scrollMs = 0;
    int widgets = 0;
    double farOutMs = 0;
    double clearMs = 0;
    int paintedItems = 0;
};

// Counts the paint events the items of a line receive.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

Figures measure(int count)
{
    // The scroll area is 1920 px wide: the panel adds its 84 px header column.
    PanelFixture fixture(1920 + 84, 300);
    TimeLineWidget *panel = fixture.panel;
    TrackLine *line = fixture.subtitleLine();
    QList<QString> jsons;
    for (int i = 0; i < count; ++i) {
        const qint64 start = i * 2000000LL;
        jsons << subtitleJson(QString("Subtitle number %1").arg(i), start, start + 1500000);
    }
    panel->setTimelineLength(qint64(count) * 2000000LL + 3000000);
    if (!QTest::qWaitForWindowExposed(&fixture.services.window))
        std::fprintf(stderr, "the window was not shown\n");
    QApplication::processEvents();

    Figures figures;
    QElapsedTimer timer;
    timer.start();
    for (const QString &json : qAsConst(jsons))
        line->addItem4Json(json);
    line->updateAllItemsPos(true);
    figures.fillMs = timer.nsecsElapsed() / 1e6;
    QApplication::processEvents();

    std::vector<double> zooms;
    const int steps[] = {20, 30, 40, 30, 20, 30, 40};
    for (int pps : steps) {
        timer.restart();
        panel->setScale(pps);
        zooms.push_back(timer.nsecsElapsed() / 1e6);
        QApplication::processEvents();
    }
    figures.zoomMs = median(zooms);

    // A repaint through the window's backing store, as the screen gets it:
    // the panel, then the scrolled rows (a repaint of the panel does not reach
    // into its scroll area's content). The items that receive a paint event
    // are counted to show that they were drawn.
    PaintCounter counter;
    for (CTrackItem *item : qAsConst(line->trackItems)) {
        // Items never shown have nothing to paint yet.
        if (item->bgWidget)
            item->bgWidget->installEventFilter(&counter);
    }
    std::vector<double> paints;
    for (int i = 0; i < 9; ++i) {
        timer.restart();
        panel->repaint();
        panel->scrollContent->repaint();
        paints.push_back(timer.nsecsElapsed() / 1e6);
    }
    figures.repaintMs = median(paints);
    figures.paintedItems = counter.count / 9;
    // The same drawn into a picture (as a grab does), which also walks every
    // child once to deliver pending geometry events.
    std::vector<double> renders;
    QImage picture(panel->size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 9; ++i) {
        timer.restart();
        panel->render(&picture);
        renders.push_back(timer.nsecsElapsed() / 1e6);
    }
    figures.renderMs = median(renders);

    QScrollBar *bar = panel->scrollArea->horizontalScrollBar();
    std::vector<double> scrolls;
    const int jumps = 30;
    for (int i = 1; i <= jumps; ++i) {
        timer.restart();
        bar->setValue(int(qint64(bar->maximum()) * i / jumps));
        scrolls.push_back(timer.nsecsElapsed() / 1e6);
        QApplication::processEvents();
    }
    figures.scrollMs = median(scrolls);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    figures.widgets = line->findChildren<CTrackItem *>().size();

    // Zoomed out as far as the tool bar goes: every step the window takes,
    // the zoom, each jump and each turn of the event loop after them.
    const auto step = [&](const std::function<void()> &work) {
        timer.restart();
        work();
        figures.farOutMs = std::max(figures.farOutMs, timer.nsecsElapsed() / 1e6);
        for (int turn = 0; turn < 20; ++turn) {
            timer.restart();
            QApplication::processEvents();
            figures.farOutMs = std::max(figures.farOutMs, timer.nsecsElapsed() / 1e6);
        }
    };
    step([&] { panel->setScale(3); });
    for (int i = 0; i <= 10; ++i)
        step([&] { bar->setValue(int(qint64(bar->maximum()) * i / 10)); });
    step([&] { panel->setScale(30); });
    bar->setValue(0);
    QApplication::processEvents();
    // The widgets of the row's first and last subtitles (the last one's made
    // for it): the clear is done when both are gone.
    const QPointer<CTrackItem> first = line->getTrackItem4SDKItem(line->items().front());
    const QPointer<CTrackItem> last = line->getTrackItem4SDKItem(line->items().back());
    timer.restart();
    line->removeAllTrackItems();
    while (first || last) {
        QApplication::processEvents();
        // Outside an event loop, widgets deleted later go only when asked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    figures.clearMs = timer.nsecsElapsed() / 1e6;
    return figures;
}

struct PileFigures
{
    double fillMs = 0;
    double scrollMs = 0;
    int widgets = 0;
};

PileFigures measurePile(int count)
{
    PanelFixture fixture(1920 + 84, 300);
    TimeLineWidget *panel = fixture.panel;
    TrackLine *line = fixture.subtitleLine();
    QVector<TrackLine::Subtitle> pile;
    pile.reserve(count);
    for (int i = 0; i < count; ++i)
        pile.append({QString("Subtitle number %1").arg(i), 0, (count - i) * 100000LL});
    panel->setTimelineLength(qint64(count) * 100000LL + 3000000);
    if (!QTest::qWaitForWindowExposed(&fixture.services.window))
        std::fprintf(stderr, "the window was not shown\n");
    QApplication::processEvents();
    const auto settle = [line] {
        while (line->widgetsPending())
            QApplication::processEvents();
    };

    PileFigures figures;
    QElapsedTimer timer;
    timer.start();
    line->replaceWithSubtitles(pile);
    settle();
    figures.fillMs = timer.nsecsElapsed() / 1e6;
    figures.widgets = line->trackItems.size();
    QApplication::processEvents();

    // Jumps within the pile's first half, where every view shows a part of it.
    QScrollBar *bar = panel->scrollArea->horizontalScrollBar();
    std::vector<double> scrolls;
    const int jumps = 30;
    for (int i = 1; i <= jumps; ++i) {
        timer.restart();
        bar->setValue(int(qint64(bar->maximum()) * i / (2 * jumps)));
        settle();
        scrolls.push_back(timer.nsecsElapsed() / 1e6);
        QApplication::processEvents();
    }
    figures.scrollMs = median(scrolls);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    initResources();
    measure(200); // warm up fonts, style sheets and caches
    // "--pile" measures only the pile.
    const bool pileOnly = argc > 1 && QByteArray(argv[1]) == "--pile";
    const std::vector<int> counts =
        pileOnly ? std::vector<int>{} : std::vector<int>{1000, 5000, 10000, 100000};
    Figures reference;
    if (!pileOnly)
        std::printf("%6s %9s %8s %11s %9s %9s %9s %8s %9s %9s %10s %10s %11s %11s %11s\n", "items",
                    "fill ms", "zoom ms", "repaint ms", "painted", "render ms", "scroll ms",
                    "widgets", "far-out ms", "clear ms", "fill ratio", "zoom ratio", "paint ratio",
                    "scroll ratio", "clear/fill");
    for (int count : counts) {
        const Figures figures = measure(count);
        if (count == counts.front())
            reference = figures;
        std::printf("%6d %9.1f %8.2f %11.2f %9d %9.2f %9.2f %8d %9.1f %9.1f %10.2f %10.2f %11.2f "
                    "%11.2f %11.2f\n",
                    count, figures.fillMs, figures.zoomMs, figures.repaintMs, figures.paintedItems,
                    figures.renderMs, figures.scrollMs, figures.widgets, figures.farOutMs,
                    figures.clearMs, figures.fillMs / reference.fillMs,
                    figures.zoomMs / reference.zoomMs, figures.repaintMs / reference.repaintMs,
                    figures.scrollMs / reference.scrollMs, figures.clearMs / figures.fillMs);
        std::fflush(stdout);
    }
    std::printf("\n%6s %9s %8s %9s\n", "pile", "fill ms", "widgets", "scroll ms");
    for (int run = 0; run < 3; ++run) {
        const PileFigures pile = measurePile(50000);
        std::printf("%6d %9.1f %8d %9.2f\n", 50000, pile.fillMs, pile.widgets, pile.scrollMs);
        std::fflush(stdout);
    }
    return 0;
}
