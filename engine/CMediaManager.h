/*
 * The concrete media manager: the track lists are guarded by one lock, and the main video item is
 * held apart from that lock.
 */
#pragma once

#include "engine/CMediaManagerInterface.h"
#include "engine/MyClsLock.h"

#include <atomic>

namespace VESDKManager {

class CMediaManager : public CMediaManagerInterface
{
public:
    CMediaManager();
    ~CMediaManager();

    CItemlistInterface *addTimeLine() override;
    int swapTimeLine(CItemlistInterface *a, CItemlistInterface *b) override;
    CItemlistInterface *SearchListByID(int id) override;
    CItemlistInterface *SearchList4Item(int itemId) override;
    CItemlistInterface *SearchList4Index(int index) override;
    int Lock() override;
    int Unlock() override;
    std::list<CItemlistInterface *> *getTimeLineList() override;
    void setMainVideoItem(CVideoItemInterface *item) override;
    CVideoItemInterface *getMainVideoItem() override;
    int deleteTimeLine(CItemlistInterface *list) override;

private:
    // The lists in creation order, not owned by any one entry; only m_lock guards them.
    std::list<CItemlistInterface *> m_lists;
    MyClsLock m_lock;
    // Atomic, so the main video item can be set and read without taking m_lock.
    std::atomic<CVideoItemInterface *> m_mainVideoItem{nullptr};
};

} // namespace VESDKManager
