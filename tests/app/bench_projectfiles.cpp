// Opens saved projects of 1,000 and 10,000 subtitles until the subtitle row
// holds every item and the loading cover is gone (the loader's own pauses
// counted), against the bare data cost in the same run: parsing the same
// project.tlconf with cJSON and adding the same items to a fresh engine list.
// The order flips each round; medians are printed, with the ratios to the
// bare cost and the 10,000 against 1,000 ratio.
//
// Then saves projects of 10,000 and 100,000 subtitles as the save command
// and the auto-save do (in the background, from the request until it is
// reported) and as closing the window does (at once), in turns that flip
// each round; prints the medians, the 100,000 against 10,000 ratio (at most
// 11 wanted) and the longest stall of the interface thread while saving
// 10,000 (how late a 10 ms timer fires; at most 100 ms wanted).
//
// Built, not run by CTest. Run it headless in a scratch home:
//   tests/isolate.sh build/tests/bin/bench_projectfiles [rounds] [saves-only]
#include "app/project/ProjectConfig.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlist.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"

#include "BenchmarkSupport.h"
#include "StallTicker.h"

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

// The subtitle row holds `count` subtitles of two lines, some with markup.
void fillRow(TrackLine *line, int count)
{
    line->removeAllTrackItems();
    line->SDKTracklist->ClearAllItem(true);
    for (int i = 0; i < count; ++i) {
        std::string text = "Subtitle line number " + std::to_string(i) + "\nsecond line, déjà vu";
        if (i % 3 == 0)
            text = "<i>" + text + "</i>";
        line->SDKTracklist->AddSubTitleItem(text, i * 2000000LL, i * 2000000LL + 1500000LL);
    }
}

struct Save
{
    double wallMs = 0;
    double cpuMs = 0;
    // The interface thread's share: the request, or the whole save at once.
    double requestMs = 0;
    double longestStallMs = 0;
};

// One save of the project as it stands, with a 10 ms timer on the interface
// thread that notes how late it fires.
Save saveOnce(ProjectConfig &project, bool background)
{
    Save result;
    StallTicker stalls;
    stalls.restart();
    bool saved = false;
    QString error;
    QElapsedTimer clock;
    clock.start();
    const double cpu = processCpuMs();
    if (background) {
        QEventLoop wait;
        project.SaveProjectInBackground(&wait, [&](bool written, const QString &why) {
            saved = written;
            error = why;
            wait.quit();
        });
        result.requestMs = clock.nsecsElapsed() / 1e6;
        if (project.isSaving())
            wait.exec();
    } else {
        saved = project.SaveProject(false);
        error = project.lastError();
        result.requestMs = clock.nsecsElapsed() / 1e6;
    }
    result.wallMs = clock.nsecsElapsed() / 1e6;
    result.cpuMs = processCpuMs() - cpu;
    result.longestStallMs = stalls.longestMs();
    if (!saved)
        std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
    return result;
}

void benchmarkSaves(TrackLine *line, const QString &folder, int rounds)
{
    const int counts[] = {10000, 100000};
    const char *const ways[] = {"background", "at once"};
    // [count][way]
    std::vector<Save> saves[2][2];
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int i = (round + turn) % 2;
            fillRow(line, counts[i]);
            ProjectConfig project;
            project.NewProject(folder, QString("Saved%1").arg(counts[i]));
            for (int way = 0; way < 2; ++way) {
                const int w = (round + way) % 2;
                saves[i][w].push_back(saveOnce(project, w == 0));
            }
        }
    }
    line->SDKTracklist->ClearAllItem(true);

    auto medianOf = [&](int i, int w, double Save::*field) {
        std::vector<double> values;
        for (const Save &save : saves[i][w])
            values.push_back(save.*field);
        return BenchmarkSupport::median(values);
    };
    std::printf("\n%8s %11s %10s %11s %12s %17s\n", "items", "save", "save ms", "save cpu ms",
                "request ms", "longest stall ms");
    for (int i = 0; i < 2; ++i) {
        for (int w = 0; w < 2; ++w) {
            std::printf("%8d %11s %10.1f %11.1f %12.1f %17.1f\n", counts[i], ways[w],
                        medianOf(i, w, &Save::wallMs), medianOf(i, w, &Save::cpuMs),
                        medianOf(i, w, &Save::requestMs), medianOf(i, w, &Save::longestStallMs));
        }
    }
    for (int w = 0; w < 2; ++w) {
        std::printf("%s: 100,000 / 10,000 = %.2f (%.2f on the processor)\n", ways[w],
                    medianOf(1, w, &Save::wallMs) / medianOf(0, w, &Save::wallMs),
                    medianOf(1, w, &Save::cpuMs) / medianOf(0, w, &Save::cpuMs));
    }
    double worst = 0;
    for (const Save &save : saves[0][0])
        worst = std::max(worst, save.longestStallMs);
    std::printf("saving 10,000 in the background: longest stall %.1f ms median, %.1f ms worst "
                "(at most 100 ms wanted); 100,000 / 10,000 at most 11 wanted\n",
                medianOf(0, 0, &Save::longestStallMs), worst);
    std::fflush(stdout);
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
        QObject::connect(line, &TrackLine::delayedLoadFinished, &wait, check, Qt::QueuedConnection);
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

    std::printf("machine load %s\n", qPrintable(BenchmarkSupport::machineLoad()));
    const bool savesOnly = argc > 2 && QByteArray(argv[2]) == "saves-only";
    if (savesOnly) {
        benchmarkSaves(line, scratch.path(), rounds);
        std::printf("machine load %s\n", qPrintable(BenchmarkSupport::machineLoad()));
        return 0;
    }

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
        openMedians[i] = BenchmarkSupport::median(open);
        std::printf("%8d %14.1f %14.1f %12.2f %14.1f %12.2f\n", counts[i],
                    BenchmarkSupport::median(open), BenchmarkSupport::median(bare),
                    BenchmarkSupport::median(open) / BenchmarkSupport::median(bare),
                    BenchmarkSupport::median(openCpu),
                    BenchmarkSupport::median(openCpu) / BenchmarkSupport::median(bareCpu));
        std::fflush(stdout);
    }
    std::printf("\n10,000 open / bare: see the table (at most 10 wanted); 10,000 open / 1,000 "
                "open = %.2f (at most 12 wanted)\n",
                openMedians[1] / openMedians[0]);
    line->removeAllTrackItems();
    benchmarkSaves(line, scratch.path(), rounds);
    std::printf("machine load %s\n", qPrintable(BenchmarkSupport::machineLoad()));
    return 0;
}
