/*
 * Declares the concrete timeline track: a vector of item pointers kept ordered by start time and
 * guarded by one lock, with atomic flags and times beside it. Editing calls (adding, deleting,
 * swapping, sorting and setting times) work on m_items, while the play calls (Init, Seek, NextTime
 * and the buffer getters) work from the items active at a given time. insertSorted and sortLocked
 * must only be called with m_lock already held.
 */
#pragma once

#include "engine/CItemlistInterface.h"
#include "engine/MyClsLock.h"

#include <atomic>
#include <utility>

namespace VESDKManager {

// The list state is split: the atomic fields can be read without the lock, while m_items needs
// m_lock.
class CItemlist : public CItemlistInterface
{
public:
    CItemlist();
    ~CItemlist() override;

    bool isInited() override;
    int getListID() override;
    void setListID(int id) override;
    std::vector<CItemBaseInterface *> *getItemList() override;
    bool isListDisabled() override;
    void SetListisDisabled(bool disabled) override;
    CItemBaseInterface *AddVideoItem(std::string path, MyUtilsDecoder::VACoderINFO *info,
                                     int64_t start) override;
    CItemBaseInterface *AddSubTitleItem(std::string text, int64_t start, int64_t end) override;
    int AddItems(std::vector<CItemBaseInterface *> items) override;
    CItemBaseInterface *AddItem(std::string json) override;
    int AddItem(CItemBaseInterface *item) override;
    int SwapItem(CItemBaseInterface *a, CItemBaseInterface *b) override;
    int DeleteItem(CItemBaseInterface *item, bool destroy) override;
    int DeleteItems(const std::vector<CItemBaseInterface *> &items, bool destroy) override;
    int ClearAllItem(bool destroy) override;
    CItemBaseInterface *SearchItem(int id) override;
    int SearchActiveItem(int a, int b) override;
    void SearchEmptyTimes(int64_t *start, int64_t *end) override;
    int SortListItems() override;
    int RankAmongEqualStarts(CItemBaseInterface *item) override;
    int PlaceAmongEqualStarts(CItemBaseInterface *item, int rank) override;
    int SetItemsTimes(const std::vector<ItemTimes> &times) override;
    uint64_t getRevision() override;
    void ItemTimesChanged() override;

    int Init(VDstData *format, int mode) override;
    int UnInit() override;
    int Seek(int64_t time) override;
    int NextTime(int64_t time) override;
    int GetAudioBuffer(uint8_t *buffer, int bytes) override;
    int GetVideoBuffer(uint8_t *frame, uint8_t *scratch) override;
    int GetVideoBufferOnStale(uint8_t *frame, bool *stale) override;
    bool GetVideoPlanesOnStale(YuvFrame &frame, bool *stale) override;
    int updateMaxTime() override;
    int64_t getMaxTime() override;
    int64_t getCurTime() override;

private:
    // Both expect the lock to be held.
    void insertSorted(CItemBaseInterface *item);
    void sortLocked();
    // The items that share the start `start`.
    std::pair<std::vector<CItemBaseInterface *>::iterator,
              std::vector<CItemBaseInterface *>::iterator>
    equalStarts(int64_t start);
    void seekLocked(int64_t time);
    void computeMaxTimeLocked();
    void drawActiveItems(uint8_t *frame, uint8_t *scratch, bool *stale);
    // Calls visit(item) on every item active at `now`, in order, readied
    // first; stops with false as soon as visit returns false.
    template <typename Visit> bool visitActiveItems(int64_t now, Visit visit);
    // Frees an item and makes sure the media manager does not keep it as its
    // main video item.
    static void destroyItem(CItemBaseInterface *item);

    std::atomic<int> m_listID;
    std::atomic<bool> m_inited{false};
    std::atomic<bool> m_disabled{false};
    // Ascending by start, with equal starts in the order they joined; getItemList hands out a raw
    // pointer to this vector, so walking it is only sound on the editing thread.
    std::vector<CItemBaseInterface *> m_items;
    // Callers compare two readings; a change means anything they worked out from the items must be
    // recomputed.
    std::atomic<uint64_t> m_revision{0};
    VDstData *m_format = nullptr;
    int m_mode = 0;
    // Atomic so getCurTime can be answered from another thread without taking m_lock.
    std::atomic<int64_t> m_curTime{0};
    // Atomic for the same reason as m_curTime, so getMaxTime needs no lock.
    std::atomic<int64_t> m_maxTime{0};
    // Guards m_items, and insertSorted and sortLocked rely on it being held.
    MyClsLock m_lock;
};

} // namespace VESDKManager
