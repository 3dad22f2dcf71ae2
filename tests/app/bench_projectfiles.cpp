// Opens saved projects of 1,000 and 10,000 subtitles until the subtitle row
// holds every item and the loading cover is gone (the loader's own pauses
// counted), against the bare data cost in the same run: parsing the same
// project.tlconf with cJSON and adding the same items to a fresh engine list.
// The order flips each round; medians are printed, with the ratios to the
// bare cost and the 10,000 against 1,000 ratio. Also prints the save time.
//
// Built, not run by CTest. Run it headless in a scratch home:
//   tests/isolate.sh build/tests/bin/bench_projectfiles [rounds]
#include "app/project/ProjectConfig.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlist.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "TestMainWindowServices.h"

namespace {

struct Times
{
    double wallMs = 0;
    double cpuMs = 0;
};

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

template <typename Work> Times measure(Work work)
{
    QElapsedTimer clock;
    clock.start();
    const double cpu = processCpuMs();
    work();
    return {clock.nsecsElapsed() / 1e6, processCpuMs() - cpu};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A saved project of `count` subtitles; returns its description file.
QString saveProject(TrackLine *line, const QString &folder, int count)
{
    line->removeAllTrackItems();
    line->SDKTracklist->ClearAllItem(true);
    for (int i = 0; i < count; ++i) {
        line->SDKTracklist->AddSubTitleItem("Subtitle line number " + std::to_string(i),
                                            i * 2000000LL, i * 2000000LL + 1500000LL);
    }
    ProjectConfig saved;
    saved.NewProject(folder, QString("Bench%1").arg(count));
    QElapsedTimer clock;
    clock.start();
    if (!saved.SaveProject(false)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.lastError()));
        return QString();
    }
    std::printf("save of %d items: %.1f ms\n", count, clock.nsecsElapsed() / 1e6);
    line->SDKTracklist->ClearAllItem(true);
    return saved.descriptionFile();
}

// Until the row shows every item and its cover is gone. The wait sleeps in
// the event loop between the loader's steps, as the program does.
Times openProject(TrackLine *line, const QString &description, int count)
{
    return measure([&] {
        ProjectConfig opened;
        if (!opened.OpenProject(description)) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.lastError()));
            return;
        }
        QEventLoop wait;
        auto check = [&] {
            if (!line->isLoading() && line->itemCount() >= count)
                wait.quit();
        };
        QObject::connect(line, &TrackLine::delayedLoadFinished, &wait, check,
                         Qt::QueuedConnection);
        QTimer::singleShot(0, &wait, check);
        wait.exec();
    });
}

// The data alone: the file parsed, each item read into a fresh engine list.
Times bareCost(const QString &description, int count)
{
    const QString tracks = QFileInfo(description).absolutePath() + "/project/project.tlconf";
    return measure([&] {
        QFile file(tracks);
        file.open(QIODevice::ReadOnly);
        const QByteArray text = file.readAll();
        cJSON *root = cJSON_ParseWithLength(text.constData(), size_t(text.size()));
        VESDKManager::CItemlist list;
        for (const cJSON *track = root ? root->child : nullptr; track; track = track->next) {
            const cJSON *items = cJSON_GetObjectItemCaseSensitive(track, "ItemList");
            for (const cJSON *entry = items ? items->child : nullptr; entry; entry = entry->next) {
                const cJSON *item = cJSON_GetObjectItemCaseSensitive(entry, "Item");
                if (cJSON_IsString(item))
                    list.AddItem(std::string(item->valuestring));
            }
        }
        cJSON_Delete(root);
        if (int(list.getItemList()->size()) != count)
            std::fprintf(stderr, "the bare read found %zu items\n", list.getItemList()->size());
        list.ClearAllItem(true);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir scratch;

    TestMainWindowServices services;
    auto *timeline = new TimeLineWidget(&services.window);
    timeline->setGeometry(0, 40, 1058, 204);
    timeline->resetLayout();
    services.timeLineWidget = timeline;
    services.window.resize(1106, 676);
    services.window.show();
    TrackLine *line = timeline->GetTrackLine4ID(TimeLineWidget::kSubtitleListId);

    const int counts[] = {1000, 10000};
    QString descriptions[2];
    for (int i = 0; i < 2; ++i)
        descriptions[i] = saveProject(line, scratch.path(), counts[i]);
    std::printf("\n%8s %14s %14s %12s %14s %12s\n", "items", "open ms", "bare ms", "open/bare",
                "open cpu ms", "cpu/bare");
    double openMedians[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        std::vector<double> open, openCpu, bare, bareCpu;
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((round + turn) % 2 == 0) {
                    const Times t = openProject(line, descriptions[i], counts[i]);
                    open.push_back(t.wallMs);
                    openCpu.push_back(t.cpuMs);
                    // The next open starts from an empty row.
                    line->removeAllTrackItems();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                } else {
                    const Times t = bareCost(descriptions[i], counts[i]);
                    bare.push_back(t.wallMs);
                    bareCpu.push_back(t.cpuMs);
                }
            }
        }
        openMedians[i] = median(open);
        std::printf("%8d %14.1f %14.1f %12.2f %14.1f %12.2f\n", counts[i], median(open),
                    median(bare), median(open) / median(bare), median(openCpu),
                    median(openCpu) / median(bareCpu));
        std::fflush(stdout);
    }
    std::printf("\n10,000 open / bare: see the table (at most 10 wanted); 10,000 open / 1,000 "
                "open = %.2f (at most 12 wanted)\n",
                openMedians[1] / openMedians[0]);
    line->removeAllTrackItems();
    return 0;
}
