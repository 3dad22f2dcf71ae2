#include "engine/CItemlist.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/VDstData.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace VESDKManager;

namespace {

// Counts the frames drawn into it; lives for as long as the test.
class CountingItem : public CItemBaseInterface
{
public:
    void Init(VDstData *, int) override { m_inited = true; }
    void UnInit() override { m_inited = false; }
    void ProcessVideo(uint8_t *frame, int64_t) override
    {
        if (frame)
            ++frame[0];
        ++drawn;
    }
    void ProcessAudio(uint8_t *buffer, int, int64_t) override
    {
        if (buffer)
            buffer[0] = 1;
    }
    std::atomic<int> drawn{0};
};

} // namespace

class tst_EngineThreads : public QObject
{
    Q_OBJECT

private slots:
    void walkingWhileTheEditorAddsAndDeletes();
};

void tst_EngineThreads::walkingWhileTheEditorAddsAndDeletes()
{
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CItemlistInterface *list = manager->addTimeLine();
    list->setListID(10001);
    VDstData format;
    format.Width = 2;
    format.Height = 2;
    list->Init(&format, 0);

    // One item that stays for the whole run, so the walker always finds work.
    CountingItem *resident = new CountingItem;
    resident->setTimeLineEndPos(1000000000);
    list->AddItem(resident);

    std::atomic<bool> stop{false};
    std::atomic<long> walks{0};
    // The engine's side: the per-frame walks of the timeline, under the
    // manager's lock where the timeline engine takes it.
    std::thread walker([&] {
        uint8_t frame[16] = {};
        uint8_t audio[64] = {};
        int64_t time = 0;
        while (!stop) {
            manager->Lock();
            list->Seek(time);
            list->GetAudioBuffer(audio, sizeof audio);
            list->NextTime(time + 100000);
            list->updateMaxTime();
            manager->Unlock();
            list->GetVideoBuffer(frame, nullptr);
            time = (time + 100000) % 20000000;
            ++walks;
        }
    });

    // The editor's side: subtitles added out of order, moved, read from JSON
    // and deleted, while the walker runs.
    const int rounds = 3000;
    int64_t expectedLeft = 0;
    for (int round = 0; round < rounds; ++round) {
        const int64_t start = ((round * 7919) % 200) * 100000;
        CItemBaseInterface *a = list->AddSubTitleItem("a", start, start + 500000);
        CItemBaseInterface *b = list->AddItem(a->getItem4Json());
        QVERIFY(b);
        b->setTimeLineStartPos(start / 2);
        if (round % 3 == 0) {
            ++expectedLeft;
            list->DeleteItem(b, true);
        } else {
            list->DeleteItem(a, true);
            list->DeleteItem(b, true);
        }
    }
    // Let the walker see the final list at least once.
    const long seen = walks;
    while (walks < seen + 2)
        std::this_thread::yield();
    stop = true;
    walker.join();

    std::vector<CItemBaseInterface *> *items = list->getItemList();
    QCOMPARE(static_cast<int64_t>(items->size()), expectedLeft + 1);
    int64_t previous = INT64_MIN;
    for (CItemBaseInterface *item : *items) {
        QVERIFY(item->TimeLineStartPos >= previous);
        previous = item->TimeLineStartPos;
    }
    QVERIFY(resident->drawn > 0);
    QVERIFY(walks > 0);
    list->UnInit();
    list->ClearAllItem(true);
    manager->deleteTimeLine(list);
}

QTEST_GUILESS_MAIN(tst_EngineThreads)
#include "tst_engine_threads.moc"
