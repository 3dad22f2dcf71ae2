// Imports an SRT file of 100,000 cues into the subtitle row of a window, as
// the import menu does, until the row holds every item (a widget for those in
// view) and the loading cover is gone. Prints the longest stall of the interface thread (how late a
// 10 ms timer fires, at most 100 ms wanted) and the total time against the
// shared reader core (SrtFormat) reading the same file, its best of three
// runs (at most 20 times wanted). The order flips each round; medians are
// printed. Not a test: run
// by hand, headless in a scratch home:
//
//   tests/isolate.sh build/tests/bin/bench_subtitleimport [cues] [rounds]
#include "MediaTestSupport.h"

#include "common/SrtFormat.h"
#include "engine/CItemlistInterface.h"
#include "engine/CRenderInterface.h"
#include "timeline/CTrackItem.h"
#include "timeline/TrackLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QString srtTime(qint64 ms)
{
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                             ms / 1000 % 60, ms % 1000);
}

QByteArray makeSrt(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        const qint64 start = qint64(i) * 800;
        text += QString("%1\n%2 --> %3\nSubtitle line number %1\nsecond line\n\n")
                    .arg(i + 1)
                    .arg(srtTime(start), srtTime(start + 700));
    }
    return text.toUtf8();
}

struct Import
{
    double totalMs = 0;
    // The import call itself: reading the file and filling the engine.
    double callMs = 0;
    double longestStallMs = 0;
};

// Both sides start from an empty row, its widgets deleted.
void emptyRow(MediaTest::MediaFixture &fixture)
{
    TrackLine *line = fixture.subtitleLine();
    const QPointer<CTrackItem> last = line->trackItems.isEmpty() ? nullptr : line->trackItems.last();
    line->removeAllTrackItems();
    while (last) {
        QCoreApplication::processEvents();
        // Outside an event loop, widgets deleted later go only when asked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

Import importOnce(MediaTest::MediaFixture &fixture, const QString &path, int count)
{
    TrackLine *line = fixture.subtitleLine();

    Import result;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.longestStallMs =
            std::max(result.longestStallMs, sinceTick.nsecsElapsed() / 1e6 - 10.0);
        sinceTick.restart();
    });
    ticker.start(10);
    // The timer runs in step before the import begins.
    QEventLoop settle;
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();
    result.longestStallMs = 0;

    clock.start();
    sinceTick.restart();
    fixture.media.importSubtitle(path);
    result.callMs = clock.nsecsElapsed() / 1e6;
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!line->isLoading() && line->itemCount() >= count)
            wait.quit();
    });
    poll.start(1);
    wait.exec();
    result.totalMs = clock.nsecsElapsed() / 1e6;
    // The last tick may be due: a stall at the very end counts as well.
    result.longestStallMs =
        std::max(result.longestStallMs, sinceTick.nsecsElapsed() / 1e6 - 10.0);
    if (int(line->SDKTracklist->getItemList()->size()) != count)
        std::fprintf(stderr, "the row holds %zu items, not %d\n",
                     line->SDKTracklist->getItemList()->size(), count);
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TimelineTest::initResources();
    const int count = argc > 1 ? std::max(11, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    // The renderer exists in the program: its length follows the row.
    VESDKManager::CRenderInterface::getInstance();
    QTemporaryDir scratch;
    const QString path = scratch.filePath("cues.srt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(makeSrt(count)) < 0)
        return 1;
    file.close();

    MediaTest::MediaFixture fixture(scratch.filePath("project"));
    fixture.panel.services.window.resize(1106, 676);
    fixture.panel.services.window.show();

    std::vector<double> readerTimes;
    std::vector<double> importTimes;
    std::vector<double> stalls;
    std::vector<double> calls;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            emptyRow(fixture);
            if ((round + turn) % 2 == 0) {
                // The reader's best of three: its time swings with the state of
                // the heap, and the lower figure is the stricter reference.
                double best = 1e300;
                for (int run = 0; run < 3; ++run) {
                    QElapsedTimer clock;
                    clock.start();
                    SrtDocument document;
                    QString error;
                    if (!SrtFormat::readFile(path, &document, &error))
                        std::fprintf(stderr, "the reader failed: %s\n", qPrintable(error));
                    best = std::min(best, clock.nsecsElapsed() / 1e6);
                }
                readerTimes.push_back(best);
                continue;
            }
            const Import import = importOnce(fixture, path, count);
            importTimes.push_back(import.totalMs);
            calls.push_back(import.callMs);
            stalls.push_back(import.longestStallMs);
        }
        std::printf("round %d: reader %.1f ms, import %.1f ms (read and engine %.1f ms), "
                    "longest stall %.1f ms\n",
                    round + 1, readerTimes.back(), importTimes.back(), calls.back(),
                    stalls.back());
        std::fflush(stdout);
    }
    const double reader = median(readerTimes);
    const double import = median(importTimes);
    std::printf(
        "\n%d cues: reader %.1f ms | import until the row holds all %.1f ms | longest stall "
        "%.1f ms (median), %.1f ms (worst)\n",
        count, reader, import, median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    std::printf("import / reader = %.2f (at most 20 wanted); longest stall at most 100 ms wanted\n",
                import / reader);
    return 0;
}
