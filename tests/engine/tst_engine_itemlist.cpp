/*
 * Tests CItemlist, the list of timeline items, together with the manager singleton that holds the
 * lists. A list keeps its items sorted by start, with equal starts in the order they joined, and
 * it re-sorts when a start changes through setters, setItem4Json, setTimes4Json or SetItemsTimes.
 * A revision counter moves on each change to order or extent. RecordingItem writes every call the
 * list makes into a shared log, so the playback tests can compare exact call sequences. List ids,
 * the refresh callback and the main video item are process-wide, so the id test runs first and the
 * tests clear what they install.
 */
#include "engine/CItemlist.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/CVideoItemInterface.h"
#include "engine/EngineUtils.h"
#include "engine/VDstData.h"

#include <QtTest>

#include <cjson/cJSON.h>

using namespace VESDKManager;

namespace {

// An item that writes what the list asks of it into a shared log.
class RecordingItem : public CItemBaseInterface
{
public:
    // m_destroyed is optional; when it is given, the destructor sets it, so a test can tell
    // whether the list deleted the item.
    RecordingItem(QString name, QStringList *log, bool *destroyed = nullptr)
        : m_name(std::move(name)), m_log(log), m_destroyed(destroyed)
    {
        MediaType = 0;
    }
    ~RecordingItem() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    // The mode is logged so that tests see the mode the list passes on, which is the one given to
    // the list's Init.
    void Init(VDstData *, int mode) override
    {
        m_inited = true;
        record(QString("Init %1").arg(mode));
    }
    void UnInit() override
    {
        // UnInit is logged only after an Init, so releasing an item that was never started leaves
        // the log empty.
        if (m_inited)
            record("UnInit");
        m_inited = false;
    }
    void Seek(int64_t position) override { record(QString("Seek %1").arg(position)); }
    void NextFrame() override { record("NextFrame"); }
    // Writes the first letter of the name into byte 0, so a test can tell which item wrote the
    // buffer last.
    void ProcessVideo(uint8_t *frame, int64_t time) override
    {
        record(QString("Video %1").arg(time));
        if (frame)
            frame[0] = static_cast<uint8_t>(m_name.at(0).toLatin1());
    }
    void ProcessAudio(uint8_t *buffer, int bytes, int64_t time) override
    {
        record(QString("Audio %1 %2").arg(bytes).arg(time));
        if (buffer)
            buffer[0] = static_cast<uint8_t>(m_name.at(0).toLatin1());
    }
    // Only stride and height are logged; the tests check these against the list's format.
    void blendVideo(uint8_t *, int stride, int, int, uint8_t *, int, int height) override
    {
        record(QString("Blend %1 %2").arg(stride).arg(height));
    }
    // Tests set m_offset to move where the list seeks this item within its media.
    int64_t getMediaStartOffset() override { return m_offset; }

    int64_t m_offset = 0;

private:
    void record(const QString &what) { m_log->append(m_name + ": " + what); }

    QString m_name;
    QStringList *m_log;
    bool *m_destroyed;
};

RecordingItem *addRecording(CItemlist &list, const QString &name, int64_t start, int64_t end,
                            QStringList *log, bool *destroyed = nullptr)
{
    // The end is set before the start. The item is handed to the list through AddItem, and the
    // returned pointer stays valid until the list deletes it with destroy set or the test deletes
    // it.
    auto *item = new RecordingItem(name, log, destroyed);
    item->setTimeLineEndPos(end);
    item->setTimeLineStartPos(start);
    list.AddItem(item);
    return item;
}

QList<qint64> startsOf(CItemlistInterface &list)
{
    QList<qint64> starts;
    for (CItemBaseInterface *item : *list.getItemList())
        starts << item->TimeLineStartPos;
    return starts;
}

QStringList textsOf(CItemlistInterface &list)
{
    // Every item is cast to CSubTitleItem, so this must only be used on lists that hold subtitle
    // items.
    QStringList texts;
    for (CItemBaseInterface *item : *list.getItemList())
        texts << QString::fromStdString(static_cast<CSubTitleItem *>(item)->text);
    return texts;
}

std::string mediaItemJson(int64_t start, int64_t end, int kind = 0)
{
    CSubTitleItem base(0);
    base.MediaType = kind;
    base.TimeLineStartPos = start;
    base.TimeLineEndPos = end;
    cJSON *root = cJSON_CreateObject();
    // Calls the base class's printer explicitly, so only the base object with the chosen kind and
    // times is printed. It is then wrapped with a FileName member, as a media item text would be;
    // kind lets a test name kinds such as 1 or 3.
    cJSON_AddStringToObject(root, "CBaseContext", base.CItemBaseInterface::getItem4Json().c_str());
    cJSON_AddStringToObject(root, "FileName", "/media/clip.mp4");
    char *printed = cJSON_Print(root);
    std::string text(printed);
    cJSON_free(printed);
    cJSON_Delete(root);
    return text;
}

int g_refreshes = 0;
int countRefresh()
{
    // Returns the running count, so DeleteItem returning 1 and then ClearAllItem returning 2 shows
    // both pass the callback's result through.
    return ++g_refreshes;
}

} // namespace

// A flat list of start and end times, two entries for each item.
typedef QList<qint64> Spans;

class tst_EngineItemlist : public QObject
{
    Q_OBJECT

private slots:
    void listIdsStartAfter100000();
    void emptyTimes_data();
    void emptyTimes();
    void insertionKeepsStartOrder();
    void newStartResorts();
    void addSubTitleItem();
    void addVideoItem_data();
    void addVideoItem();
    void lastMediaItemIsMainVideo();
    void addItemRoutesByKind_data();
    void addItemRoutesByKind();
    void mediaTextNeverBecomesASubtitleLine();
    void addItemKeepsJsonOrder();
    void searchItem();
    void deleteItem();
    void equalStartsKeepTheirPlace();
    void itemsMadeElsewhereJoinInOneStep();
    void revisionFollowsEveryChange();
    void deleteItemNotInListStillDestroys();
    void deletingMainVideoClearsIt();
    void clearAllItem();
    void deleteAndClearRefreshDuration();
    void batchRefreshesOnceAtItsEnd();
    void maxTime();
    void seekInitialisesActiveItems();
    void nextTimeAdvancesActiveItems();
    void disabledListOnlyTakesTheTime();
    void reenablingSeeksOnlyAfterTheStart();
    void audioAndVideoWalks();
    void videoWalkWithScratchBlends();
    void uninitReleasesEveryItem();
    void managerSearches();
    void managerDeleteOnlyUnlinks();
    void subtitleListFoundById();
};

// List ids are counted program-wide from 100001; setListID overrides the counted value.
void tst_EngineItemlist::listIdsStartAfter100000()
{
    // Must stay the first test: no list exists before it in this program.
    CItemlist first;
    CItemlist second;
    QCOMPARE(first.getListID(), 100001);
    QCOMPARE(second.getListID(), 100002);
    second.setListID(10001);
    QCOMPARE(second.getListID(), 10001);
    QVERIFY(!first.isInited());
    QVERIFY(!first.isListDisabled());
    QVERIFY(first.getItemList()->empty());
}

void tst_EngineItemlist::emptyTimes_data()
{
    // SearchEmptyTimes rewrites the proposed start and end in place. A gap is used only if it is
    // longer than one second, and the span is then clipped to the gap. Otherwise the span is
    // placed at the latest end, where every such row shows a length of 5 s.
    QTest::addColumn<Spans>("items"); // start, end pairs, in the order they are added
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("freeStart");
    QTest::addColumn<qint64>("freeEnd");

    QTest::newRow("empty list") << Spans{} << qint64(1000000) << qint64(6000000) << qint64(1000000)
                                << qint64(6000000);
    // The gap from 2 s to 3 s is exactly 1000000, which is not enough, so the result is 5 s to 10
    // s, after the last item.
    QTest::newRow("gap of exactly one second is rejected")
        << Spans{0, 2000000, 3000000, 5000000} << qint64(1000000) << qint64(6000000)
        << qint64(5000000) << qint64(10000000);
    QTest::newRow("proposal at 0 inside the first item")
        << Spans{0, 2000000, 3000000, 5000000} << qint64(0) << qint64(5000000) << qint64(5000000)
        << qint64(10000000);
    // The 1.5 s gap after the first item is taken, and the 5 s proposal is clipped to 2 s to 3.5
    // s.
    QTest::newRow("gap of 1.5 s is taken, clipped")
        << Spans{0, 2000000, 3500000, 5000000} << qint64(0) << qint64(5000000) << qint64(2000000)
        << qint64(3500000);
    // One microsecond more than a second is enough, so the rule needs a gap strictly longer than
    // one second.
    QTest::newRow("gap one microsecond over a second is taken")
        << Spans{0, 2000000, 3000001, 5000000} << qint64(0) << qint64(5000000) << qint64(2000000)
        << qint64(3000001);
    QTest::newRow("proposal behind every item")
        << Spans{0, 2000000} << qint64(3000000) << qint64(8000000) << qint64(3000000)
        << qint64(8000000);
    // A start exactly at the last item's end still moves: the result is 2 s to 7 s, a 5 s span,
    // although only 0.5 s was proposed.
    QTest::newRow("proposal at an item's end moves behind it")
        << Spans{0, 2000000} << qint64(2000000) << qint64(2500000) << qint64(2000000)
        << qint64(7000000);
    QTest::newRow("room before the first item")
        << Spans{5000000, 6000000} << qint64(0) << qint64(5000000) << qint64(0) << qint64(5000000);
    QTest::newRow("clipped before the first item")
        << Spans{3000000, 6000000} << qint64(0) << qint64(5000000) << qint64(0) << qint64(3000000);
    // Only 0.9 s is free before the first item, under the one-second minimum, so the span goes to
    // 6 s to 11 s.
    QTest::newRow("too little room before the first item")
        << Spans{900000, 6000000} << qint64(0) << qint64(5000000) << qint64(6000000)
        << qint64(11000000);
    // The order in which items are added does not matter, because the list is sorted by start.
    QTest::newRow("items added out of order")
        << Spans{3000000, 5000000, 0, 2000000} << qint64(1000000) << qint64(6000000)
        << qint64(5000000) << qint64(10000000);
    // The 0.5 s gap between 4 s and 4.5 s is too short, so the span goes after the latest end, 9
    // s, even though a later-added item ends earlier.
    QTest::newRow("overlapping items")
        << Spans{0, 4000000, 1000000, 2000000, 4500000, 9000000} << qint64(0) << qint64(5000000)
        << qint64(9000000) << qint64(14000000);
}

void tst_EngineItemlist::emptyTimes()
{
    QFETCH(Spans, items);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, freeStart);
    QFETCH(qint64, freeEnd);

    CItemlist list;
    // Reads the pairs; an odd trailing entry would be ignored.
    for (int i = 0; i + 1 < items.size(); i += 2)
        list.AddSubTitleItem("s", items.at(i), items.at(i + 1));
    int64_t proposedStart = start;
    int64_t proposedEnd = end;
    list.SearchEmptyTimes(&proposedStart, &proposedEnd);
    QCOMPARE(proposedStart, freeStart);
    QCOMPARE(proposedEnd, freeEnd);
    // ClearAllItem(true) frees the items the list built; the other tests clear the same way.
    list.ClearAllItem(true);
}

void tst_EngineItemlist::insertionKeepsStartOrder()
{
    CItemlist list;
    list.AddSubTitleItem("c", 5000000, 6000000);
    list.AddSubTitleItem("a", 1000000, 2000000);
    list.AddSubTitleItem("d", 7000000, 8000000);
    list.AddSubTitleItem("b1", 3000000, 4000000);
    // b1 and b2 share the start 3 s. b2 stays after b1 although it ends earlier, so ties keep
    // their order of arrival and end times do not break them.
    list.AddSubTitleItem("b2", 3000000, 3500000);
    QCOMPARE(textsOf(list), (QStringList{"a", "b1", "b2", "c", "d"}));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::newStartResorts()
{
    CItemlist list;
    CItemBaseInterface *a = list.AddSubTitleItem("a", 1000000, 2000000);
    list.AddSubTitleItem("b", 3000000, 4000000);
    CItemBaseInterface *c = list.AddSubTitleItem("c", 5000000, 6000000);
    // Changing a start through the item's own setter re-sorts its owning list straight away: c
    // moves to the front, and below, a moves to the back.
    c->setTimeLineStartPos(0);
    QCOMPARE(textsOf(list), (QStringList{"c", "a", "b"}));
    a->setTimeLineStartPos(9000000);
    QCOMPARE(textsOf(list), (QStringList{"c", "b", "a"}));
    // Reading item JSON with a new start re-sorts as well.
    CSubTitleItem moved(0);
    moved.text = "a";
    moved.TimeLineStartPos = 1;
    moved.TimeLineEndPos = 2;
    QVERIFY(a->setItem4Json(moved.getItem4Json()));
    QCOMPARE(textsOf(list), (QStringList{"c", "a", "b"}));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::addSubTitleItem()
{
    CItemlist list;
    // The text is taken exactly as given, newline included; the item gets kind 2 and this list as
    // its owner.
    CItemBaseInterface *item = list.AddSubTitleItem("Hello\nworld", 1000000, 2500000);
    QVERIFY(item);
    QCOMPARE(item->MediaType, 2);
    QCOMPARE(item->getOwnerList(), static_cast<CItemlistInterface *>(&list));
    auto *subtitle = static_cast<CSubTitleItem *>(item);
    QCOMPARE(subtitle->text, std::string("Hello\nworld"));
    QVERIFY(subtitle->transtate_text.empty());
    QVERIFY(!subtitle->TestMode);
    QCOMPARE(item->TimeLineStartPos.load(), int64_t(1000000));
    QCOMPARE(item->TimeLineEndPos.load(), int64_t(2500000));
    QCOMPARE(list.getItemList()->size(), size_t(1));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::addVideoItem_data()
{
    QTest::addColumn<bool>("withInfo");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");

    // The end is the start plus the media Duration, even for 2.5 hours.
    QTest::newRow("2.5 hours at 0")
        << true << qint64(9000000000) << qint64(0) << qint64(9000000000);
    QTest::newRow("10 s at 3 s") << true << qint64(10000000) << qint64(3000000) << qint64(13000000);
    // Without media information, the item still gets 4 s: it runs from 2 s to 6 s.
    QTest::newRow("no media information: 4 s")
        << false << qint64(0) << qint64(2000000) << qint64(6000000);
}

void tst_EngineItemlist::addVideoItem()
{
    QFETCH(bool, withInfo);
    QFETCH(qint64, duration);
    QFETCH(qint64, start);
    QFETCH(qint64, end);

    CItemlist list;
    MyUtilsDecoder::VACoderINFO info;
    info.Duration = duration;
    info.bVideoStream = 1;
    info.Width = 320;
    info.Height = 240;
    CItemBaseInterface *item =
        list.AddVideoItem("/media/clip.mp4", withInfo ? &info : nullptr, start);
    QVERIFY(item);
    QCOMPARE(item->MediaType, 0);
    QCOMPARE(item->getFileName(), std::string("/media/clip.mp4"));
    QCOMPARE(item->TimeLineStartPos.load(), start);
    QCOMPARE(item->TimeLineEndPos.load(), end);
    QCOMPARE(item->getOwnerList(), static_cast<CItemlistInterface *>(&list));
    QCOMPARE(list.getItemList()->size(), size_t(1));
    if (withInfo)
        QCOMPARE(static_cast<CVideoItemInterface *>(item)->getMediaInfo()->Duration, duration);
    list.ClearAllItem(true);
}

void tst_EngineItemlist::lastMediaItemIsMainVideo()
{
    // The manager's main video item follows the media item added most recently, whether it came
    // through AddVideoItem or from a media text through AddItem.
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CItemlist list;
    CItemBaseInterface *first = list.AddVideoItem("/media/a.mp4", nullptr, 0);
    QCOMPARE(static_cast<CItemBaseInterface *>(manager->getMainVideoItem()), first);
    CItemBaseInterface *second = list.AddVideoItem("/media/b.mp4", nullptr, 4000000);
    QCOMPARE(static_cast<CItemBaseInterface *>(manager->getMainVideoItem()), second);
    CItemBaseInterface *third = list.AddItem(mediaItemJson(0, 1000000));
    QVERIFY(third);
    QCOMPARE(static_cast<CItemBaseInterface *>(manager->getMainVideoItem()), third);
    // Subtitle items do not touch it.
    list.AddSubTitleItem("s", 0, 1);
    QCOMPARE(static_cast<CItemBaseInterface *>(manager->getMainVideoItem()), third);
    list.ClearAllItem(true);
}

void tst_EngineItemlist::addItemRoutesByKind_data()
{
    // AddItem builds a subtitle item for kind 2 and a media item for kind 0; any other kind, or a
    // text it cannot trust, gives no item.
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("kind"); // -1: no item

    CSubTitleItem subtitle(0);
    subtitle.text = "from JSON";
    subtitle.TimeLineStartPos = 1000000;
    subtitle.TimeLineEndPos = 2000000;

    QTest::newRow("subtitle item") << QString::fromStdString(subtitle.getItem4Json()) << 2;
    QTest::newRow("media item") << QString::fromStdString(mediaItemJson(1000000, 2000000)) << 0;
    // Kinds 1 and 3 are refused even though the text is otherwise well formed.
    QTest::newRow("kind 1") << QString::fromStdString(mediaItemJson(0, 1, 1)) << -1;
    QTest::newRow("kind 3") << QString::fromStdString(mediaItemJson(0, 1, 3)) << -1;
    // A bare base object with no "CBaseContext" gives no item.
    QTest::newRow("base object alone") << R"({"MediaType": 2, "TimeLineStartPos": 0})" << -1;
    // The class would come from one key and the stored kind from the other.
    QTest::newRow("kind twice, media first")
        << R"({"CBaseContext": "{\"MediaType\": 0, \"MediaType\": 2}", "FileName": "/m.mp4"})"
        << -1;
    QTest::newRow("kind twice, subtitle first")
        << R"({"CBaseContext": "{\"MediaType\": 2, \"MediaType\": 0}", "text": "t"})" << -1;
    // A kind in each of two bases is refused even though the two values differ.
    QTest::newRow("kind in two bases")
        << R"({"CBaseContext": "{\"MediaType\": 0}", "CBaseContext": "{\"MediaType\": 2}"})" << -1;
    QTest::newRow("not JSON") << "{" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_EngineItemlist::addItemRoutesByKind()
{
    QFETCH(QString, json);
    QFETCH(int, kind);

    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    // Clears the main video item first, so the check below sees only what this row did.
    manager->setMainVideoItem(nullptr);
    CItemlist list;
    CItemBaseInterface *item = list.AddItem(json.toStdString());
    if (kind < 0) {
        QVERIFY(!item);
        QVERIFY(list.getItemList()->empty());
        QVERIFY(!manager->getMainVideoItem());
        return;
    }
    QVERIFY(item);
    QCOMPARE(item->MediaType, kind);
    QCOMPARE(item->TimeLineStartPos.load(), int64_t(1000000));
    QCOMPARE(item->TimeLineEndPos.load(), int64_t(2000000));
    QCOMPARE(item->getOwnerList(), static_cast<CItemlistInterface *>(&list));
    QCOMPARE(list.getItemList()->size(), size_t(1));
    if (kind == 2)
        QCOMPARE(static_cast<CSubTitleItem *>(item)->text, std::string("from JSON"));
    // Only a media item becomes the main video item; clearing the list then resets it to null.
    QCOMPARE(manager->getMainVideoItem() != nullptr, kind == 0);
    list.ClearAllItem(true);
    QVERIFY(!manager->getMainVideoItem());
}

void tst_EngineItemlist::addItemKeepsJsonOrder()
{
    // A project file lists items in any order; the list comes out sorted.
    CItemlist source;
    source.AddSubTitleItem("b", 2000000, 3000000);
    source.AddSubTitleItem("a", 0, 1000000);
    source.AddSubTitleItem("c", 4000000, 5000000);
    std::vector<std::string> saved;
    for (CItemBaseInterface *item : *source.getItemList())
        saved.push_back(item->getItem4Json());
    // Reversing makes the texts arrive in descending start order; AddItem still places each one by
    // its start.
    std::reverse(saved.begin(), saved.end());

    CItemlist restored;
    for (const std::string &json : saved)
        QVERIFY(restored.AddItem(json));
    QCOMPARE(textsOf(restored), (QStringList{"a", "b", "c"}));
    QCOMPARE(startsOf(restored), (QList<qint64>{0, 2000000, 4000000}));
    source.ClearAllItem(true);
    restored.ClearAllItem(true);
}

void tst_EngineItemlist::searchItem()
{
    CItemlist list;
    CItemBaseInterface *a = list.AddSubTitleItem("a", 0, 1);
    CItemBaseInterface *b = list.AddSubTitleItem("b", 2, 3);
    // SearchItem looks items up by id and gives null for an id no item has, including -1.
    QCOMPARE(list.SearchItem(static_cast<int>(b->id)), b);
    QCOMPARE(list.SearchItem(static_cast<int>(a->id)), a);
    QVERIFY(!list.SearchItem(-1));
    QVERIFY(!list.SearchItem(static_cast<int>(b->id) + 1000));
    // Only the return values of SearchActiveItem and SwapItem are checked here; after the swap the
    // texts still read a, b.
    QCOMPARE(list.SearchActiveItem(1, 2), 0);
    QCOMPARE(list.SwapItem(a, b), 0);
    QCOMPARE(textsOf(list), (QStringList{"a", "b"}));
    list.ClearAllItem(true);
}

// Items made off the list (a file's cues, read on a worker) join as if added
// one by one: after the list's own items of equal start, in their own order.
void tst_EngineItemlist::itemsMadeElsewhereJoinInOneStep()
{
    CItemlist list;
    list.AddSubTitleItem("own 1s", 1000, 2000);
    list.AddSubTitleItem("own 2s", 2000, 3000);
    // Recorded so the test can show that one AddItems call moves the revision.
    const uint64_t revision = list.getRevision();
    std::vector<CItemBaseInterface *> made;
    for (const auto &[text, start] : std::vector<std::pair<std::string, int64_t>>{
             {"new 2s", 2000}, {"new 0.5s", 500}, {"new 2s again", 2000}, {"new 9s", 9000}})
        made.push_back(CItemlistInterface::NewSubTitleItem(text, start, start + 700));
    QVERIFY(!made.front()->getOwnerList());
    // For start 2000, the two new items follow "own 2s" and keep their own order among themselves,
    // while "new 0.5s" goes to the front.
    QCOMPARE(list.AddItems(made), 0);
    QCOMPARE(textsOf(list), (QStringList{"new 0.5s", "own 1s", "own 2s", "new 2s", "new 2s again",
                                         "new 9s"}));
    QVERIFY(list.getRevision() != revision);
    for (CItemBaseInterface *item : made)
        QCOMPARE(item->getOwnerList(), static_cast<CItemlistInterface *>(&list));
    // The max time is the latest end, 9000 + 700 = 9700, and is refreshed only by updateMaxTime.
    list.updateMaxTime();
    QCOMPARE(list.getMaxTime(), int64_t(9700));
}

void tst_EngineItemlist::equalStartsKeepTheirPlace()
{
    CItemlist list;
    CItemBaseInterface *first = list.AddSubTitleItem("first", 1000, 2000);
    list.AddSubTitleItem("second", 1000, 3000);
    list.AddSubTitleItem("third", 1000, 4000);
    list.AddSubTitleItem("later", 5000, 6000);
    // The rank is the position among the items that share a start: 0 for first, 2 for the third of
    // the 1000 group, and 0 for "later", which is alone at its start.
    QCOMPARE(list.RankAmongEqualStarts(first), 0);
    QCOMPARE(list.RankAmongEqualStarts(list.getItemList()->at(2)), 2);
    QCOMPARE(list.RankAmongEqualStarts(list.getItemList()->back()), 0);
    // A new item of that start comes after the others; it can be put back
    // where one of them stood.
    CItemBaseInterface *again = list.AddSubTitleItem("again", 1000, 1500);
    QCOMPARE(textsOf(list), (QStringList{"first", "second", "third", "again", "later"}));
    QCOMPARE(list.PlaceAmongEqualStarts(again, 1), 0);
    QCOMPARE(textsOf(list), (QStringList{"first", "again", "second", "third", "later"}));
    // A place past the group's last member puts the item last in the group.
    QCOMPARE(list.PlaceAmongEqualStarts(again, 9), 0);
    QCOMPARE(textsOf(list), (QStringList{"first", "second", "third", "again", "later"}));
    QCOMPARE(list.PlaceAmongEqualStarts(again, 0), 0);
    QCOMPARE(textsOf(list), (QStringList{"again", "first", "second", "third", "later"}));
    QCOMPARE(list.RankAmongEqualStarts(first), 1);

    // Times set together sort once: the items that shared a start keep
    // their order past the one they moved beyond.
    std::vector<CItemlistInterface::ItemTimes> moved;
    for (CItemBaseInterface *item : *list.getItemList()) {
        if (item->TimeLineStartPos == 1000)
            moved.push_back({item, 8000, item->TimeLineEndPos + 7000});
    }
    // All four items at 1000 move to 8000 in one call. They end up after "later" at 5000 and keep
    // their order: again, first, second, third.
    list.SetItemsTimes(moved);
    QCOMPARE(textsOf(list), (QStringList{"later", "again", "first", "second", "third"}));
    QCOMPARE(startsOf(list), (QList<qint64>{5000, 8000, 8000, 8000, 8000}));

    CSubTitleItem stranger(0);
    // An item that is not in the list gives -1 from both calls.
    QCOMPARE(list.RankAmongEqualStarts(&stranger), -1);
    QCOMPARE(list.PlaceAmongEqualStarts(&stranger, 0), -1);
    list.ClearAllItem(true);
}

void tst_EngineItemlist::revisionFollowsEveryChange()
{
    CItemlist list;
    uint64_t seen = list.getRevision();
    // Compares the revision with the one seen last time and updates it, so each check covers only
    // the single step before it.
    const auto changed = [&] {
        const uint64_t now = list.getRevision();
        const bool moved = now != seen;
        seen = now;
        return moved;
    };
    auto *item = static_cast<CSubTitleItem *>(list.AddSubTitleItem("a", 0, 1000));
    QVERIFY(changed());
    // AddItem with a subtitle's text adds a second subtitle with the same times.
    CItemBaseInterface *other = list.AddItem(item->getItem4Json());
    QVERIFY(changed());
    item->setTimeLineEndPos(3000);
    QVERIFY(changed());
    item->setTimeLineStartPos(2000);
    QVERIFY(changed());
    // setTimes4Json takes other's times, which are the same as the item's old times, and this
    // still counts as a change.
    QVERIFY(item->setTimes4Json(other->getItem4Json()));
    QVERIFY(changed());
    list.SetItemsTimes({{item, 10, 20}});
    QVERIFY(changed());
    list.PlaceAmongEqualStarts(other, 0);
    QVERIFY(changed());
    // The words are no business of the list's order or extent.
    item->setText("b");
    QVERIFY(!changed());
    list.DeleteItem(other, true);
    QVERIFY(changed());
    list.ClearAllItem(true);
    QVERIFY(changed());
}

void tst_EngineItemlist::deleteItem()
{
    QStringList log;
    bool destroyed = false;
    CItemlist list;
    RecordingItem *kept = addRecording(list, "k", 0, 10, &log);
    RecordingItem *gone = addRecording(list, "g", 5, 10, &log, &destroyed);
    // An item held twice leaves with every entry.
    list.AddItem(gone);
    QCOMPARE(list.getItemList()->size(), size_t(3));

    // DeleteItem without destroy removes both entries of the item that was held twice and clears
    // its owner, but does not delete it.
    list.DeleteItem(gone, false);
    QVERIFY(!destroyed);
    QCOMPARE(list.getItemList()->size(), size_t(1));
    QVERIFY(!gone->getOwnerList());
    QCOMPARE(list.getItemList()->front(), static_cast<CItemBaseInterface *>(kept));

    // Null is ignored, and the list keeps its one item.
    list.DeleteItem(nullptr, true);
    QCOMPARE(list.getItemList()->size(), size_t(1));
    // gone was only unlinked, so the test frees it itself.
    delete gone;
    QVERIFY(destroyed);
    list.DeleteItem(kept, true);
    QVERIFY(list.getItemList()->empty());

    // Many at once, in one walk: every entry of each goes, the rest keep
    // their order, and with destroy each item is freed once.
    bool destroyedB = false;
    bool destroyedD = false;
    RecordingItem *a = addRecording(list, "a", 0, 10, &log);
    RecordingItem *b = addRecording(list, "b", 10, 20, &log, &destroyedB);
    RecordingItem *c = addRecording(list, "c", 20, 30, &log);
    RecordingItem *d = addRecording(list, "d", 30, 40, &log, &destroyedD);
    list.AddItem(b);
    // d is named twice and b is held twice, yet each is destroyed once; a and c keep their order.
    list.DeleteItems({d, b, d}, true);
    QVERIFY(destroyedB && destroyedD);
    QCOMPARE(list.getItemList()->size(), size_t(2));
    QCOMPARE(list.getItemList()->front(), static_cast<CItemBaseInterface *>(a));
    QCOMPARE(list.getItemList()->back(), static_cast<CItemBaseInterface *>(c));
    // c is unlinked without destroy and has no owner afterwards, while a still belongs to the
    // list; the test then frees c.
    list.DeleteItems({c}, false);
    QVERIFY(!c->getOwnerList());
    QCOMPARE(a->getOwnerList(), static_cast<CItemlistInterface *>(&list));
    delete c;
    list.ClearAllItem(true);
}

void tst_EngineItemlist::deleteItemNotInListStillDestroys()
{
    QStringList log;
    bool destroyed = false;
    CItemlist list;
    auto *stranger = new RecordingItem("s", &log, &destroyed);
    // With destroy set, an item that was never added is still deleted.
    list.DeleteItem(stranger, true);
    QVERIFY(destroyed);
}

void tst_EngineItemlist::deletingMainVideoClearsIt()
{
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CItemlist list;
    CItemBaseInterface *first = list.AddVideoItem("/media/a.mp4", nullptr, 0);
    CItemBaseInterface *second = list.AddVideoItem("/media/b.mp4", nullptr, 0);
    // Deleting another item leaves the main video item alone.
    list.DeleteItem(first, true);
    QCOMPARE(static_cast<CItemBaseInterface *>(manager->getMainVideoItem()), second);
    list.DeleteItem(second, true);
    // Deleting the main video item itself resets it to null.
    QVERIFY(!manager->getMainVideoItem());

    list.AddVideoItem("/media/c.mp4", nullptr, 0);
    QVERIFY(manager->getMainVideoItem());
    list.ClearAllItem(true);
    QVERIFY(!manager->getMainVideoItem());
}

void tst_EngineItemlist::clearAllItem()
{
    QStringList log;
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    CItemlist list;
    RecordingItem *first = addRecording(list, "a", 0, 10, &log, &firstDestroyed);
    addRecording(list, "b", 0, 10, &log, &secondDestroyed);

    // ClearAllItem(false) empties the list without deleting anything. Only first is added again,
    // so the later ClearAllItem(true) destroys first and never reaches second.
    list.ClearAllItem(false);
    QVERIFY(list.getItemList()->empty());
    QVERIFY(!firstDestroyed);
    list.AddItem(first);
    list.ClearAllItem(true);
    QVERIFY(firstDestroyed);
    QVERIFY(!secondDestroyed);
    QVERIFY(list.getItemList()->empty());
}

void tst_EngineItemlist::deleteAndClearRefreshDuration()
{
    CItemlist list;
    CItemBaseInterface *item = list.AddSubTitleItem("a", 0, 1);
    SetDurationRefreshFunction(countRefresh);
    g_refreshes = 0;
    // Each call calls the refresh callback once and returns its result: 1, then 2.
    QCOMPARE(list.DeleteItem(item, true), 1);
    QCOMPARE(list.ClearAllItem(true), 2);
    SetDurationRefreshFunction(nullptr);
}

void tst_EngineItemlist::batchRefreshesOnceAtItsEnd()
{
    CItemlist list;
    SetDurationRefreshFunction(countRefresh);
    g_refreshes = 0;
    {
        // Nested batches hold back the refresh. Nothing happens when the inner batch ends, and one
        // call covers all 100 additions when the outer batch ends.
        DurationRefreshBatch outer;
        {
            DurationRefreshBatch inner;
            for (int i = 0; i < 100; ++i)
                list.AddSubTitleItem("s", i * 1000000, i * 1000000 + 500000);
        }
        QCOMPARE(g_refreshes, 0);
    }
    QCOMPARE(g_refreshes, 1);
    {
        // A batch with no change in it makes no call.
        DurationRefreshBatch nothingAdded;
    }
    QCOMPARE(g_refreshes, 1);
    // Outside any batch, each addition refreshes at once.
    list.AddSubTitleItem("after", 0, 1);
    QCOMPARE(g_refreshes, 2);
    SetDurationRefreshFunction(nullptr);
    list.ClearAllItem(true);
}

void tst_EngineItemlist::maxTime()
{
    QStringList log;
    CItemlist list;
    VDstData format;
    list.Init(&format, 0);
    QCOMPARE(list.getMaxTime(), int64_t(0));
    QVERIFY(list.isInited());
    addRecording(list, "a", 0, 3000000, &log);
    addRecording(list, "b", 1000000, 9000000000LL, &log);
    addRecording(list, "c", 2000000, 4000000, &log);
    // Adding items leaves the max time at 0; only updateMaxTime raises it, here to the 9000000000
    // end.
    QCOMPARE(list.getMaxTime(), int64_t(0));
    list.updateMaxTime();
    QCOMPARE(list.getMaxTime(), int64_t(9000000000LL));

    CItemlist negative;
    addRecording(negative, "n", -5, -2, &log);
    negative.Init(&format, 0);
    // A list whose items all end below zero reports 0 after Init.
    QCOMPARE(negative.getMaxTime(), int64_t(0));
    list.ClearAllItem(true);
    negative.ClearAllItem(true);
}

void tst_EngineItemlist::seekInitialisesActiveItems()
{
    QStringList log;
    CItemlist list;
    VDstData format;
    list.Init(&format, 1);
    RecordingItem *a = addRecording(list, "a", 0, 2000000, &log);
    addRecording(list, "b", 1000000, 3000000, &log);
    addRecording(list, "c", 4000000, 5000000, &log);
    a->m_offset = 500000;

    // At 1.5 s, a and b are active and c is not. Each active item is started with the list's mode
    // 1 and sought to the time minus its start plus its offset: a gives 1500000 - 0 + 500000 =
    // 2000000, and b gives 1500000 - 1000000 = 500000.
    list.Seek(1500000);
    QCOMPARE(log, (QStringList{"a: Init 1", "a: Seek 2000000", "b: Init 1", "b: Seek 500000"}));
    QCOMPARE(list.getCurTime(), int64_t(1500000));

    log.clear();
    list.Seek(4000000);
    // At 4 s, a and b are no longer active and are released before c is started; c is sought to
    // 4000000 - 4000000 = 0.
    QCOMPARE(log, (QStringList{"a: UnInit", "b: UnInit", "c: Init 1", "c: Seek 0"}));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::nextTimeAdvancesActiveItems()
{
    QStringList log;
    CItemlist list;
    VDstData format;
    list.Init(&format, 0);
    addRecording(list, "a", 0, 1000000, &log);
    addRecording(list, "b", 500000, 2000000, &log);
    addRecording(list, "c", 3000000, 4000000, &log);

    list.NextTime(600000);
    // Items are started lazily on their first NextTime and then get NextFrame; c starts at 3 s and
    // gets nothing.
    QCOMPARE(log, (QStringList{"a: Init 0", "a: NextFrame", "b: Init 0", "b: NextFrame"}));
    log.clear();
    list.NextTime(1500000);
    // At 1.5 s, a is past its end and is not called at all; only b moves on.
    QCOMPARE(log, (QStringList{"b: NextFrame"}));
    QCOMPARE(list.getCurTime(), int64_t(1500000));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::disabledListOnlyTakesTheTime()
{
    QStringList log;
    CItemlist list;
    VDstData format;
    list.Init(&format, 0);
    addRecording(list, "a", 0, 1000000, &log);
    list.SetListisDisabled(true);
    QVERIFY(list.isListDisabled());
    // A disabled list calls none of its items but still records the new current time.
    list.NextTime(500000);
    QVERIFY(log.isEmpty());
    QCOMPARE(list.getCurTime(), int64_t(500000));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::reenablingSeeksOnlyAfterTheStart()
{
    QStringList log;
    CItemlist list;
    VDstData format;
    list.Init(&format, 0);
    addRecording(list, "a", 0, 1000000, &log);
    list.SetListisDisabled(true);
    // Enabling again at time 0 makes no calls.
    list.SetListisDisabled(false);
    QVERIFY(log.isEmpty());

    list.SetListisDisabled(true);
    list.NextTime(200000);
    list.SetListisDisabled(false);
    // Once the time has moved to 0.2 s while the list was disabled, enabling it again starts the
    // active item and seeks it to 200000.
    QCOMPARE(log, (QStringList{"a: Init 0", "a: Seek 200000"}));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::audioAndVideoWalks()
{
    QStringList log;
    CItemlist list;
    VDstData format;
    format.Width = 4;
    format.Height = 2;
    list.Init(&format, 0);
    addRecording(list, "a", 0, 1000000, &log);
    addRecording(list, "b", 0, 2000000, &log);
    addRecording(list, "c", 5000000, 6000000, &log);
    list.Seek(500000);
    log.clear();

    uint8_t audio[16] = {};
    list.GetAudioBuffer(audio, 16);
    // Each active item gets the byte count and the current time, in list order, and writes into
    // the same buffer; c is not active.
    QCOMPARE(log, (QStringList{"a: Audio 16 500000", "b: Audio 16 500000"}));
    QCOMPARE(audio[0], uint8_t('b')); // the last active item decides

    log.clear();
    uint8_t frame[32] = {};
    list.GetVideoBuffer(frame, nullptr);
    // With no scratch buffer, every active item renders straight into the frame, so b, the last
    // one, leaves its mark in byte 0.
    QCOMPARE(log, (QStringList{"a: Video 500000", "b: Video 500000"}));
    QCOMPARE(frame[0], uint8_t('b'));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::videoWalkWithScratchBlends()
{
    QStringList log;
    CItemlist list;
    VDstData format;
    format.Width = 4;
    format.Height = 2;
    list.Init(&format, 0);
    addRecording(list, "a", 0, 1000000, &log);
    addRecording(list, "b", 0, 2000000, &log);
    list.Seek(0);
    log.clear();

    uint8_t frame[32] = {};
    uint8_t scratch[32] = {};
    list.GetVideoBuffer(frame, scratch);
    // With a scratch buffer, the first active item renders into the frame and the later one into
    // scratch, and then it is blended. The stride of 16 is the width 4 times 4, and 2 is the
    // height.
    QCOMPARE(log, (QStringList{"a: Video 0", "b: Video 0", "b: Blend 16 2"}));
    QCOMPARE(frame[0], uint8_t('a'));
    QCOMPARE(scratch[0], uint8_t('b'));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::uninitReleasesEveryItem()
{
    QStringList log;
    CItemlist list;
    VDstData format;
    list.Init(&format, 0);
    addRecording(list, "a", 0, 1000000, &log);
    addRecording(list, "b", 0, 1000000, &log);
    list.Seek(100);
    log.clear();
    list.UnInit();
    // UnInit releases each started item, clears the list's inited mark and sets the current time
    // back to 0.
    QCOMPARE(log, (QStringList{"a: UnInit", "b: UnInit"}));
    QVERIFY(!list.isInited());
    QCOMPARE(list.getCurTime(), int64_t(0));
    list.ClearAllItem(true);
}

void tst_EngineItemlist::managerSearches()
{
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    // Other tests may leave lists in the singleton, so the positions are counted from the size at
    // the start.
    const int before = static_cast<int>(manager->getTimeLineList()->size());
    CItemlistInterface *a = manager->addTimeLine();
    CItemlistInterface *b = manager->addTimeLine();
    QVERIFY(a && b && a != b);
    QCOMPARE(manager->SearchList4Index(before), a);
    QCOMPARE(manager->SearchList4Index(before + 1), b);
    QVERIFY(!manager->SearchList4Index(before + 2));
    QVERIFY(!manager->SearchList4Index(-1));
    QCOMPARE(manager->SearchListByID(b->getListID()), b);

    // After b takes a's id, the lookup returns a, the list added earlier.
    b->setListID(a->getListID());
    QCOMPARE(manager->SearchListByID(a->getListID()), a);

    CItemBaseInterface *item = b->AddSubTitleItem("x", 0, 1);
    // SearchList4Item finds the list that owns the item with that id.
    QCOMPARE(manager->SearchList4Item(static_cast<int>(item->id)), b);
    QVERIFY(!manager->SearchList4Item(-5));

    QCOMPARE(manager->swapTimeLine(a, b), 0);
    QCOMPARE(manager->SearchList4Index(before), a);
    QCOMPARE(manager->Lock(), 0);
    QCOMPARE(manager->Unlock(), 0);
    b->ClearAllItem(true);
    manager->deleteTimeLine(a);
    manager->deleteTimeLine(b);
}

// A media item's text that also names the subtitle kind is refused, so its
// file path can never be written into the subtitle script.
void tst_EngineItemlist::mediaTextNeverBecomesASubtitleLine()
{
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CItemlistInterface *subtitles = manager->addTimeLine();
    // The list is given id 10001, and the exported script contains this list's line, so the
    // exporter reads it.
    subtitles->setListID(10001);
    subtitles->AddSubTitleItem("A real line", 0, 1000000);
    // The base names MediaType twice, 0 and then 2, and carries both a FileName and a text.
    const std::string crafted =
        R"({"CBaseContext": "{\"MediaType\": 0, \"TimeLineEndPos\": 3000000, )"
        R"(\"MediaType\": 2}", "FileName": "/private/holiday.mp4", "text": "x"})";
    QVERIFY(!subtitles->AddItem(crafted));
    QCOMPARE(subtitles->getItemList()->size(), size_t(1));
    const QString script =
        QString::fromStdString(CLibassConvert_Interface::GetInstance()->ExporttoAssText());
    QVERIFY(script.contains("A real line"));
    QVERIFY(!script.contains("holiday"));
    subtitles->ClearAllItem(true);
    manager->deleteTimeLine(subtitles);
}

void tst_EngineItemlist::managerDeleteOnlyUnlinks()
{
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CItemlistInterface *list = manager->addTimeLine();
    list->setListID(4242);
    CItemBaseInterface *item = list->AddSubTitleItem("kept", 0, 1);
    QCOMPARE(manager->SearchListByID(4242), list);
    // deleteTimeLine only removes the list from the manager's lookup; the test goes on using the
    // list.
    QCOMPARE(manager->deleteTimeLine(list), 0);
    QVERIFY(!manager->SearchListByID(4242));
    // The list itself lives on with its items.
    QCOMPARE(list->getListID(), 4242);
    QCOMPARE(list->SearchItem(static_cast<int>(item->id)), item);
    list->ClearAllItem(true);
}

void tst_EngineItemlist::subtitleListFoundById()
{
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CItemlistInterface *video = manager->addTimeLine();
    CItemlistInterface *subtitles = manager->addTimeLine();
    video->setListID(100);
    subtitles->setListID(10001);
    subtitles->AddSubTitleItem("line", 0, 1000000);
    // Lookup by id finds each list whatever order they were added in.
    QCOMPARE(manager->SearchListByID(10001), subtitles);
    QCOMPARE(manager->SearchListByID(100), video);
    QCOMPARE(manager->SearchListByID(10001)->getItemList()->size(), size_t(1));
    subtitles->ClearAllItem(true);
    manager->deleteTimeLine(video);
    manager->deleteTimeLine(subtitles);
}

// Builds a main() with a QCoreApplication and no GUI; the .moc include is needed for the Q_OBJECT
// class in this file.
QTEST_GUILESS_MAIN(tst_EngineItemlist)
#include "tst_engine_itemlist.moc"
