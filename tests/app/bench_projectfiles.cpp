// Saves and reopens projects of 1,000, 5,000 and 10,000 subtitle items and
// prints, per size: the save time, the open time (until the subtitle row
// shows every item), and the open time less the row loader's own pacing (a
// 50 ms start and a 2 ms pause per item). The per-item open cost of the
// largest project is printed as a ratio to that of the smallest, measured in
// the same run.
//
// Built, not run by CTest. Run it headless in a scratch home:
//   tests/isolate.sh build/tests/bin/bench_projectfiles
#include "app/project/ProjectConfig.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "TestMainWindowServices.h"

namespace {

struct Figures
{
    int items = 0;
    double saveMs = 0;
    double openMs = 0;
    double openWorkMs = 0;
    double openCpuMs = 0;
};

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

void fillSubtitles(TrackLine *line, int count)
{
    line->removeAllTrackItems();
    line->SDKTracklist->ClearAllItem(true);
    // In order of start, so each item goes in at the end of the sorted list.
    for (int i = 0; i < count; ++i) {
        auto *item = new VESDKManager::CSubTitleItem(0);
        item->text = "Subtitle line number " + std::to_string(i);
        item->TimeLineStartPos = i * 2000000LL;
        item->TimeLineEndPos = i * 2000000LL + 1500000LL;
        line->SDKTracklist->AddItem(item);
    }
}

Figures measure(TimeLineWidget *timeline, const QString &folder, int count)
{
    Figures figures;
    figures.items = count;
    TrackLine *line = timeline->GetTrackLine4ID(TimeLineWidget::kSubtitleListId);
    fillSubtitles(line, count);

    ProjectConfig saved;
    saved.NewProject(folder, QString("Bench%1").arg(count));
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        if (!saved.SaveProject(false)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.lastError()));
            return figures;
        }
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    figures.saveMs = best;

    ProjectConfig opened;
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = processCpuMs();
    if (!opened.OpenProject(saved.descriptionFile())) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.lastError()));
        return figures;
    }
    // Waits in the event loop (asleep between the loader's steps), so the
    // process's processor time is the open's own work.
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!line->isLoading() && line->trackItems.size() >= count)
            wait.quit();
    });
    poll.start(20);
    wait.exec();
    figures.openCpuMs = processCpuMs() - cpuBefore;
    figures.openMs = clock.nsecsElapsed() / 1e6;
    const double pacing = count >= 11 ? 50.0 + 2.0 * count : 0.0;
    figures.openWorkMs = figures.openMs - pacing;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QTemporaryDir scratch;

    TestMainWindowServices services;
    auto *timeline = new TimeLineWidget(&services.window);
    timeline->setGeometry(0, 40, 1058, 204);
    timeline->resetLayout();
    services.timeLineWidget = timeline;
    services.window.show();

    std::printf("%8s %10s %12s %18s %14s %20s\n", "items", "save ms", "open ms", "open less pacing",
                "open cpu ms", "cpu per item (us)");
    QList<Figures> all;
    for (int count : {1000, 5000, 10000}) {
        const Figures figures = measure(timeline, scratch.path(), count);
        all << figures;
        std::printf("%8d %10.1f %12.1f %18.1f %14.1f %20.1f\n", figures.items, figures.saveMs,
                    figures.openMs, figures.openWorkMs, figures.openCpuMs,
                    figures.openCpuMs * 1000.0 / figures.items);
        std::fflush(stdout);
    }
    auto ratio = [&](double Figures::*field) {
        return (all.last().*field / all.last().items) / (all.first().*field / all.first().items);
    };
    std::printf("open per item, 10,000 against 1,000: %.2f less pacing, %.2f in processor time "
                "(at most 2.00 wanted)\n",
                ratio(&Figures::openWorkMs), ratio(&Figures::openCpuMs));
    std::printf("save of 10,000 items: %.1f ms (under 1000 ms wanted)\n", all.last().saveMs);
    return 0;
}
