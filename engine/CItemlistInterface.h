#pragma once

#include "engine/VACoderINFO.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VESDKManager {

class CItemBaseInterface;
struct VDstData;
struct YuvFrame;

// One track of the timeline: items kept in ascending order of start time, an
// id, a disabled flag and the play state the timeline engine drives. Items
// that share a start keep the order in which they joined, so the list can be
// searched by start with a binary search.
class CItemlistInterface
{
public:
    // New times for one item of the list.
    struct ItemTimes
    {
        CItemBaseInterface *item = nullptr;
        int64_t start = 0;
        int64_t end = 0;
    };

    virtual ~CItemlistInterface() = default;

    virtual bool isInited() = 0;
    virtual int getListID() = 0;
    virtual void setListID(int id) = 0;
    // The list itself; walk it on the thread that edits the list.
    virtual std::vector<CItemBaseInterface *> *getItemList() = 0;
    virtual bool isListDisabled() = 0;
    virtual void SetListisDisabled(bool disabled) = 0;
    virtual CItemBaseInterface *AddVideoItem(std::string path, MyUtilsDecoder::VACoderINFO *info,
                                             int64_t start) = 0;
    virtual CItemBaseInterface *AddSubTitleItem(std::string text, int64_t start, int64_t end) = 0;
    // A subtitle item of no list yet. Any thread may make one (a file's cues
    // are made where the file is read); AddItems hands it to a list.
    static CItemBaseInterface *NewSubTitleItem(std::string text, int64_t start, int64_t end);
    // Takes items that belong to no list, in one step: they stand after the
    // list's own items of equal start, and keep their order among themselves.
    virtual int AddItems(std::vector<CItemBaseInterface *> items) = 0;
    // Makes a media or subtitle item from its item JSON; null for any other kind
    // or a text the item does not accept.
    virtual CItemBaseInterface *AddItem(std::string json) = 0;
    virtual int AddItem(CItemBaseInterface *item) = 0;
    virtual int SwapItem(CItemBaseInterface *a, CItemBaseInterface *b) = 0;
    virtual int DeleteItem(CItemBaseInterface *item, bool destroy) = 0;
    // DeleteItem for many items at once, in one walk of the list.
    virtual int DeleteItems(const std::vector<CItemBaseInterface *> &items, bool destroy) = 0;
    virtual int ClearAllItem(bool destroy) = 0;
    virtual CItemBaseInterface *SearchItem(int id) = 0;
    virtual int SearchActiveItem(int a, int b) = 0;
    // Moves the proposed span [*start, *end] into the first free gap longer than
    // one second, or behind the items it meets.
    virtual void SearchEmptyTimes(int64_t *start, int64_t *end) = 0;
    virtual int SortListItems() = 0;
    // How many of the items that share the item's start stand before it; -1
    // when the item is not in the list.
    virtual int RankAmongEqualStarts(CItemBaseInterface *item) = 0;
    // Moves an item of the list to stand after `rank` of the items that share
    // its start (after all of them when there are fewer).
    virtual int PlaceAmongEqualStarts(CItemBaseInterface *item, int rank) = 0;
    // Sets the times of several items and sorts the list once, so items that
    // shared a start and moved together keep their order.
    virtual int SetItemsTimes(const std::vector<ItemTimes> &times) = 0;
    // Changes whenever an item joins or leaves the list, the order changes or
    // an item's times change: what is worked out from the items holds while
    // it stays the same.
    virtual uint64_t getRevision() = 0;
    // Told by an item of the list whose end changed.
    virtual void ItemTimesChanged() = 0;

    // The play state, driven by the timeline engine.
    virtual int Init(VDstData *format, int mode) = 0;
    virtual int UnInit() = 0;
    virtual int Seek(int64_t time) = 0;
    virtual int NextTime(int64_t time) = 0;
    virtual int GetAudioBuffer(uint8_t *buffer, int bytes) = 0;
    virtual int GetVideoBuffer(uint8_t *frame, uint8_t *scratch) = 0;
    // GetVideoBuffer onto a frame that still holds an earlier picture while
    // *stale is true: the first item to draw either covers the whole frame or
    // the frame is cleared before it draws; *stale is false from then on.
    virtual int GetVideoBufferOnStale(uint8_t *frame, bool *stale) = 0;
    // The same into 4:2:0 planes; false as soon as an item can draw only into
    // 32-bit frames (the planes may then be half drawn).
    virtual bool GetVideoPlanesOnStale(YuvFrame &frame, bool *stale) = 0;
    virtual int updateMaxTime() = 0;
    virtual int64_t getMaxTime() = 0;
    virtual int64_t getCurTime() = 0;
};

} // namespace VESDKManager
