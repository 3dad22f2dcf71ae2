/*
 * Keeps one track's items in a vector sorted by TimeLineStartPos, where items with the same start
 * stay in the order they joined, and serves them to the timeline engine. The engine calls Init
 * with the output format, then Seek or NextTime to move the current time, then GetAudioBuffer and
 * the GetVideo calls. These visit the items active at that time in start order. Items are
 * initialised when first active and uninitialised when a seek leaves them. m_lock guards the
 * vector, and each change of membership or order raises m_revision. The list deletes items only
 * through destroyItem, which also clears the manager's main video item.
 */
#include "engine/CItemlist.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/CVideoItemInterface.h"
#include "engine/EngineUtils.h"
#include "engine/SDKUtils.h"
#include "engine/VDstData.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace VESDKManager {

namespace {

// List ids start at 100001 and count up per list, from any thread.
std::atomic<int32_t> g_listIdCounter{100000};

// Times are in microseconds: a media item without decoder info spans 4 s, a proposed free span is
// 5 s, and a free gap must exceed 1 s to be kept.
const int64_t kDefaultMediaSpan = 4000000;
const int64_t kProposedSpan = 5000000;
const int64_t kShortestGap = 1000000;

} // namespace

CItemlist::CItemlist() : m_listID(++g_listIdCounter) {}

CItemlist::~CItemlist()
{
    // Items outlive the list; they must not point back at it.
    MyClsLockGuard guard(m_lock);
    // Only an item still pointing at this list is detached; one already moved to another list
    // keeps its owner.
    for (CItemBaseInterface *item : m_items) {
        if (item && item->getOwnerList() == this)
            item->setOwnerList(nullptr);
    }
}

bool CItemlist::isInited()
{
    return m_inited;
}

int CItemlist::getListID()
{
    return m_listID;
}

void CItemlist::setListID(int id)
{
    m_listID = id;
}

std::vector<CItemBaseInterface *> *CItemlist::getItemList()
{
    return &m_items;
}

bool CItemlist::isListDisabled()
{
    return m_disabled;
}

void CItemlist::SetListisDisabled(bool disabled)
{
    m_disabled = disabled;
    const int64_t now = m_curTime;
    // Re-enabling seeks the items to the stored time so they match the timeline; a stored time of
    // 0 skips the seek.
    if (!disabled && now >= 1)
        Seek(now);
}

CItemBaseInterface *CItemlist::AddVideoItem(std::string path, MyUtilsDecoder::VACoderINFO *info,
                                            int64_t start)
{
    CVideoItemInterface *item = CVideoItemInterface::newInstance();
    if (!item)
        return nullptr;
    item->setMedia(path, info, 0);
    item->setOwnerList(this);
    // With a Duration of 3000000 and a start of 2000000, the item spans 2000000 to 5000000.
    const int64_t end = info ? start + info->Duration : start + kDefaultMediaSpan;
    // The owner is already set, so these setters re-sort and mark this list while the item is not
    // yet in it.
    item->setTimeLineEndPos(end);
    item->setTimeLineStartPos(start);
    {
        MyClsLockGuard guard(m_lock);
        insertSorted(item);
    }
    // The new item replaces any earlier main video item.
    CMediaManagerInterface::getInstance()->setMainVideoItem(item);
    // The refreshes above ran before the item was in the list.
    RefreshTimelineDuration();
    return item;
}

CItemBaseInterface *CItemlistInterface::NewSubTitleItem(std::string text, int64_t start,
                                                        int64_t end)
{
    CSubTitleItem *item = new CSubTitleItem(0);
    item->text = std::move(text);
    // Times set before the item joins a list: as a member, each would sort
    // the whole list again.
    item->TimeLineStartPos = start;
    item->TimeLineEndPos = end;
    return item;
}

CItemBaseInterface *CItemlist::AddSubTitleItem(std::string text, int64_t start, int64_t end)
{
    CItemBaseInterface *item = NewSubTitleItem(std::move(text), start, end);
    item->setOwnerList(this);
    {
        MyClsLockGuard guard(m_lock);
        insertSorted(item);
    }
    RefreshTimelineDuration();
    return item;
}

CItemBaseInterface *CItemlist::AddItem(std::string json)
{
    const int kind = SDKUtils::GetJson_MediaType(json);
    CItemBaseInterface *item = nullptr;
    CVideoItemInterface *mediaItem = nullptr;
    // Kind 2 makes a subtitle item and kind 0 a media item; any other kind returns null without
    // creating one.
    if (kind == 2) {
        item = new CSubTitleItem(0);
    } else if (kind == 0) {
        mediaItem = CVideoItemInterface::newInstance();
        item = mediaItem;
    }
    if (!item)
        return nullptr;
    // The item joins the list only once it has read its text: reading it
    // into a list would re-sort the whole list for an item not yet in it.
    if (!item->setItem4Json(json)) {
        // The rejected item never joined the list or became the main item, so deleting it touches
        // nothing else.
        destroyItem(item);
        return nullptr;
    }
    // Registered only once the item is readable, so a rejected text leaves the
    // earlier main video item in place.
    if (mediaItem)
        CMediaManagerInterface::getInstance()->setMainVideoItem(mediaItem);
    AddItem(item);
    return item;
}

int CItemlist::AddItem(CItemBaseInterface *item)
{
    if (!item)
        return 0;
    {
        MyClsLockGuard guard(m_lock);
        insertSorted(item);
        // The insert and the owner change happen under one lock, so no walk of this list sees the
        // item without its owner.
        item->setOwnerList(this);
    }
    RefreshTimelineDuration();
    return 0;
}

int CItemlist::AddItems(std::vector<CItemBaseInterface *> items)
{
    if (items.empty())
        return 0;
    const auto byStart = [](const CItemBaseInterface *a, const CItemBaseInterface *b) {
        return a->TimeLineStartPos < b->TimeLineStartPos;
    };
    // A file's cues come mostly in order; the check costs one walk.
    if (!std::is_sorted(items.begin(), items.end(), byStart))
        std::stable_sort(items.begin(), items.end(), byStart);
    for (CItemBaseInterface *item : items)
        item->setOwnerList(this);
    {
        MyClsLockGuard guard(m_lock);
        ++m_revision;
        // inplace_merge needs both halves sorted: the list is kept sorted, and the batch was
        // sorted above.
        const auto middle = m_items.insert(m_items.end(), items.begin(), items.end());
        // The list's own items come first among equal starts, as one by one.
        std::inplace_merge(m_items.begin(), middle, m_items.end(), byStart);
    }
    RefreshTimelineDuration();
    return 0;
}

int CItemlist::SwapItem(CItemBaseInterface *, CItemBaseInterface *)
{
    MyClsLockGuard guard(m_lock);
    return 0;
}

int CItemlist::DeleteItem(CItemBaseInterface *item, bool destroy)
{
    {
        MyClsLockGuard guard(m_lock);
        // remove drops every occurrence of the pointer; gone marks where the removed tail begins.
        const auto gone = std::remove(m_items.begin(), m_items.end(), item);
        if (gone != m_items.end()) {
            if (item)
                item->setOwnerList(nullptr);
            m_items.erase(gone, m_items.end());
            ++m_revision;
        }
        // With destroy set, the item is deleted even when it was not found in the list.
        if (item && destroy)
            destroyItem(item);
    }
    return RefreshTimelineDuration();
}

int CItemlist::DeleteItems(const std::vector<CItemBaseInterface *> &items, bool destroy)
{
    if (items.empty())
        return 0;
    {
        MyClsLockGuard guard(m_lock);
        // The set drops duplicates, so an item named twice is destroyed only once.
        const std::unordered_set<CItemBaseInterface *> gone(items.begin(), items.end());
        m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                     [&gone, this](CItemBaseInterface *item) {
                                         if (!gone.count(item))
                                             return false;
                                         if (item)
                                             item->setOwnerList(nullptr);
                                         return true;
                                     }),
                      m_items.end());
        ++m_revision;
        if (destroy) {
            for (CItemBaseInterface *item : gone)
                destroyItem(item);
        }
    }
    return RefreshTimelineDuration();
}

int CItemlist::ClearAllItem(bool destroy)
{
    {
        MyClsLockGuard guard(m_lock);
        // Deleted inside the lock, so no walk on another thread reaches a freed item through this
        // list.
        if (destroy) {
            for (CItemBaseInterface *item : m_items)
                destroyItem(item);
        }
        m_items.clear();
        ++m_revision;
    }
    return RefreshTimelineDuration();
}

CItemBaseInterface *CItemlist::SearchItem(int id)
{
    MyClsLockGuard guard(m_lock);
    for (CItemBaseInterface *item : m_items) {
        // Item ids are int64_t, so the int argument is widened before comparing.
        if (item && item->id == static_cast<int64_t>(id))
            return item;
    }
    return nullptr;
}

int CItemlist::SearchActiveItem(int, int)
{
    return 0;
}

void CItemlist::SearchEmptyTimes(int64_t *start, int64_t *end)
{
    if (!start || !end)
        return;
    MyClsLockGuard guard(m_lock);
    // Moves the window past the items in start order until it is free of them. For example, with
    // items at 0–3 s and 4–6 s and a request for 1–10 s: the first item holds the start, giving
    // 3–8 s. The second cuts the end to 4 s, a gap of exactly 1 s, which is too short, so the
    // result is 6–11 s.
    for (CItemBaseInterface *item : m_items) {
        if (!item)
            continue;
        const int64_t itemStart = item->TimeLineStartPos;
        const int64_t itemEnd = item->TimeLineEndPos;
        // An item ending before the window starts cannot overlap it.
        if (*start > itemEnd)
            continue;
        // The start lies inside the item, so the window moves to the item's end with a proposed 5
        // s span.
        if (itemStart <= *start && *start < itemEnd) {
            *start = itemEnd;
            *end = itemEnd + kProposedSpan;
            continue;
        }
        if (*end > itemStart)
            *end = itemStart;
        // The window is clipped to end at the item's start; a gap longer than 1 s is kept and the
        // walk goes on.
        if (*end - *start > kShortestGap)
            continue;
        *start = itemEnd;
        *end = itemEnd + kProposedSpan;
    }
}

int CItemlist::SortListItems()
{
    MyClsLockGuard guard(m_lock);
    sortLocked();
    return 0;
}

int CItemlist::RankAmongEqualStarts(CItemBaseInterface *item)
{
    if (!item)
        return -1;
    MyClsLockGuard guard(m_lock);
    // equalStarts needs the vector sorted by start, which every insert and sort keeps.
    const auto range = equalStarts(item->TimeLineStartPos);
    const auto at = std::find(range.first, range.second, item);
    // The position counts only items with the same start; -1 when the item is not among them.
    return at == range.second ? -1 : int(at - range.first);
}

int CItemlist::PlaceAmongEqualStarts(CItemBaseInterface *item, int rank)
{
    if (!item || rank < 0)
        return -1;
    MyClsLockGuard guard(m_lock);
    const auto range = equalStarts(item->TimeLineStartPos);
    const auto at = std::find(range.first, range.second, item);
    if (at == range.second)
        return -1;
    // Ranks past the end go to the last place. With equal starts A, B, C, placing A at rank 5
    // gives B, C, A, and placing C at rank 0 gives C, A, B.
    const auto wanted = range.first + std::min<ptrdiff_t>(rank, range.second - range.first - 1);
    // One rotation within the items of that start: the others keep their order.
    if (wanted < at)
        std::rotate(wanted, at, at + 1);
    else if (at < wanted)
        std::rotate(at, at + 1, wanted + 1);
    ++m_revision;
    return 0;
}

int CItemlist::SetItemsTimes(const std::vector<ItemTimes> &times)
{
    {
        // The manager's lock is taken before the list's, the same order sortOwnerList uses, and
        // all times change before a single sort.
        CMediaManagerLock lock;
        for (const ItemTimes &change : times) {
            if (!change.item)
                continue;
            change.item->beginParamChange();
            change.item->TimeLineStartPos = change.start;
            change.item->TimeLineEndPos = change.end;
            change.item->endParamChange();
        }
        MyClsLockGuard guard(m_lock);
        sortLocked();
    }
    return RefreshTimelineDuration();
}

uint64_t CItemlist::getRevision()
{
    // Readers compare it with a value they kept to learn whether the list changed.
    return m_revision;
}

void CItemlist::ItemTimesChanged()
{
    // A new end leaves the order alone but changes what readers derived from the items, so it is
    // signalled through the revision.
    ++m_revision;
}

int CItemlist::Init(VDstData *format, int mode)
{
    MyClsLockGuard guard(m_lock);
    m_curTime = 0;
    // Kept for items that are initialised later, when they first become active.
    m_format = format;
    m_mode = mode;
    m_inited = true;
    computeMaxTimeLocked();
    return 0;
}

int CItemlist::UnInit()
{
    MyClsLockGuard guard(m_lock);
    m_curTime = 0;
    m_inited = false;
    for (CItemBaseInterface *item : m_items)
        item->UnInit();
    return 0;
}

int CItemlist::Seek(int64_t time)
{
    MyClsLockGuard guard(m_lock);
    seekLocked(time);
    return 0;
}

int CItemlist::NextTime(int64_t time)
{
    MyClsLockGuard guard(m_lock);
    // Stored even while disabled, so re-enabling seeks here.
    m_curTime = time;
    if (m_disabled)
        return 0;
    for (CItemBaseInterface *item : m_items) {
        if (item->isActiveAt(time)) {
            if (!item->isInited())
                item->Init(m_format, m_mode);
            item->NextFrame();
        } else if (item->isInited() && item->TimeLineStartPos > time) {
            break;
        }
    }
    return 0;
}

template <typename Visit> bool CItemlist::visitActiveItems(int64_t now, Visit visit)
{
    // The list is in start order, so the first item starting after now ends the walk; none after
    // it can be active.
    for (CItemBaseInterface *item : m_items) {
        if (item->isActiveAt(now)) {
            if (!item->isInited())
                item->Init(m_format, m_mode);
            // A visitor returning false stops the walk, and the function then reports false.
            if (!visit(item))
                return false;
        } else if (item->TimeLineStartPos > now) {
            break;
        }
    }
    return true;
}

int CItemlist::GetAudioBuffer(uint8_t *buffer, int bytes)
{
    MyClsLockGuard guard(m_lock);
    const int64_t now = m_curTime;
    // Each active item gets the same buffer and time, in start order.
    visitActiveItems(now, [&](CItemBaseInterface *item) {
        item->ProcessAudio(buffer, bytes, now);
        return true;
    });
    return 0;
}

int CItemlist::GetVideoBuffer(uint8_t *frame, uint8_t *scratch)
{
    drawActiveItems(frame, scratch, nullptr);
    return 0;
}

int CItemlist::GetVideoBufferOnStale(uint8_t *frame, bool *stale)
{
    drawActiveItems(frame, nullptr, stale);
    return 0;
}

bool CItemlist::GetVideoPlanesOnStale(YuvFrame &frame, bool *stale)
{
    MyClsLockGuard guard(m_lock);
    const int64_t now = m_curTime;
    // Returns false as soon as an item cannot draw into planes; items before it may already have
    // drawn.
    return visitActiveItems(now, [&](CItemBaseInterface *item) {
        return item->ProcessPlanes(frame, now, stale) !=
               CItemBaseInterface::PlanesDrawn::Unsupported;
    });
}

void CItemlist::drawActiveItems(uint8_t *frame, uint8_t *scratch, bool *stale)
{
    // Locked although only the engine's thread draws: the editor may delete items
    // from the list at the same time.
    MyClsLockGuard guard(m_lock);
    const int64_t now = m_curTime;
    const int width = m_format ? m_format->Width : 0;
    const int height = m_format ? m_format->Height : 0;
    int active = 0;
    visitActiveItems(now, [&](CItemBaseInterface *item) {
        // The stale frame is handled once, before the first active item draws, and stays stale
        // when no item is active. The clear is 4 bytes a pixel: 8294400 bytes at 1920 by 1080.
        if (stale && *stale) {
            // A picture that fills the frame spares clearing it first.
            if (!item->coversFrame(now) && frame && width > 0 && height > 0)
                std::memset(frame, 0, size_t(width) * size_t(height) * 4);
            *stale = false;
        }
        // Without scratch, every item draws straight into the frame. With scratch, the first draws
        // into the frame and each later one into scratch, which is then blended onto the frame at
        // 0, 0 with rows of width * 4 bytes.
        if (!scratch || active == 0) {
            item->ProcessVideo(frame, now);
        } else {
            item->ProcessVideo(scratch, now);
            item->blendVideo(frame, width * 4, 0, 0, scratch, width * 4, height);
        }
        ++active;
        return true;
    });
}

int CItemlist::updateMaxTime()
{
    MyClsLockGuard guard(m_lock);
    computeMaxTimeLocked();
    return 0;
}

int64_t CItemlist::getMaxTime()
{
    // Only as fresh as the last Init or updateMaxTime.
    return m_maxTime;
}

int64_t CItemlist::getCurTime()
{
    return m_curTime;
}

void CItemlist::insertSorted(CItemBaseInterface *item)
{
    // After every item with the same or an earlier start, so that equal starts
    // keep the order in which they were added.
    ++m_revision;
    const int64_t start = item->TimeLineStartPos;
    // Items mostly arrive in order: a file's cues, a project's items.
    if (m_items.empty() || m_items.back()->TimeLineStartPos <= start) {
        m_items.push_back(item);
        return;
    }
    // upper_bound returns the first item starting later: with starts 0, 5, 5, 9, a new 5 goes
    // before the 9.
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), start,
                                     [](int64_t time, const CItemBaseInterface *other) {
                                         return time < other->TimeLineStartPos;
                                     });
    m_items.insert(at, item);
}

void CItemlist::sortLocked()
{
    const auto byStart = [](const CItemBaseInterface *a, const CItemBaseInterface *b) {
        return a->TimeLineStartPos < b->TimeLineStartPos;
    };
    // A new time seldom changes the order; the check costs one walk.
    if (!std::is_sorted(m_items.begin(), m_items.end(), byStart))
        std::stable_sort(m_items.begin(), m_items.end(), byStart);
    ++m_revision;
}

std::pair<std::vector<CItemBaseInterface *>::iterator, std::vector<CItemBaseInterface *>::iterator>
CItemlist::equalStarts(int64_t start)
{
    // equal_range compares both ways, item against time and time against item, so the functor
    // needs both overloads.
    struct ByStart
    {
        bool operator()(const CItemBaseInterface *item, int64_t time) const
        {
            return item->TimeLineStartPos < time;
        }
        bool operator()(int64_t time, const CItemBaseInterface *item) const
        {
            return time < item->TimeLineStartPos;
        }
    };
    return std::equal_range(m_items.begin(), m_items.end(), start, ByStart());
}

void CItemlist::seekLocked(int64_t time)
{
    m_curTime = time;
    for (CItemBaseInterface *item : m_items) {
        // An item at its end is uninitialised first, so the seek below starts it afresh.
        if (item->IsEOF())
            item->UnInit();
        if (item->isActiveAt(time)) {
            if (!item->isInited())
                item->Init(m_format, m_mode);
            // Position in the media: seeking to 13 s, an item starting at 10 s with a media offset
            // of 2 s gets 5 s.
            item->Seek(time - item->TimeLineStartPos + item->getMediaStartOffset());
        } else {
            // Inactive items are uninitialised; visitActiveItems and NextTime initialise them
            // again when they next become active.
            item->UnInit();
        }
    }
}

void CItemlist::computeMaxTimeLocked()
{
    // An empty list gives 0.
    int64_t largest = 0;
    for (CItemBaseInterface *item : m_items)
        largest = std::max<int64_t>(largest, item->TimeLineEndPos);
    m_maxTime = largest;
}

void CItemlist::destroyItem(CItemBaseInterface *item)
{
    if (!item)
        return;
    CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
    CVideoItemInterface *main = manager->getMainVideoItem();
    // Cleared first, so the manager never keeps a pointer to a deleted item.
    if (main && static_cast<CItemBaseInterface *>(main) == item)
        manager->setMainVideoItem(nullptr);
    // Deleted through the base's virtual destructor.
    delete item;
}

} // namespace VESDKManager
