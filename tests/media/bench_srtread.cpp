// Reading SRT files of 1,000, 10,000 and 100,000 cues: the parse alone, and
// the parse with one engine subtitle item per cue on the subtitle list (what
// a reader does before the timeline makes its widgets). Prints the times;
// run by hand, not by the test suite.

#include "MediaTestSupport.h"

#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CRenderInterface.h"
#include "engine/EngineUtils.h"
#include "media/SubtitleFileReader.h"
#include "media/SubtitleFileWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray makeSrt(int count)
{
    QVector<SubtitleEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const qint64 start = qint64(i) * 800000;
        entries.append({start,
                        start + 700000,
                        QStringLiteral("Subtitle line number %1\nsecond line").arg(i + 1),
                        {}});
    }
    return SubtitleFileWriter::withByteOrderMark(SubtitleFileWriter::srtText(entries, 0));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    using namespace VESDKManager;
    // The renderer exists in the program; its duration refresh runs on every
    // item added, so it is part of the measure.
    CRenderInterface::getInstance();
    CItemlistInterface *list = CMediaManagerInterface::getInstance()->addTimeLine();
    list->setListID(10001);

    std::printf("%10s %12s %12s %14s\n", "cues", "parse ms", "items ms", "total ms");
    for (int count : {1000, 10000, 100000}) {
        const QByteArray bytes = makeSrt(count);
        const int runs = count >= 100000 ? 3 : 7;
        QVector<double> parseTimes;
        QVector<double> itemTimes;
        for (int run = 0; run < runs; ++run) {
            list->ClearAllItem(true);
            QElapsedTimer timer;
            timer.start();
            const QVector<SubtitleCue> cues = SubtitleFileReader::parse(bytes);
            const qint64 parsed = timer.nsecsElapsed();
            {
                DurationRefreshBatch batch;
                for (const SubtitleCue &cue : cues)
                    list->AddSubTitleItem(cue.text.toUtf8().toStdString(), cue.start, cue.end);
            }
            const qint64 total = timer.nsecsElapsed();
            if (cues.size() != count || int(list->getItemList()->size()) != count) {
                std::fprintf(stderr, "read %d cues of %d\n", int(cues.size()), count);
                return 1;
            }
            parseTimes << parsed / 1e6;
            itemTimes << (total - parsed) / 1e6;
        }
        std::printf("%10d %12.2f %12.2f %14.2f\n", count, MediaTest::median(parseTimes),
                    MediaTest::median(itemTimes),
                    MediaTest::median(parseTimes) + MediaTest::median(itemTimes));
    }
    list->ClearAllItem(true);
    return 0;
}
