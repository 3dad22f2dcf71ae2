#pragma once

#include <list>

namespace VESDKManager {

class CItemlistInterface;
class CVideoItemInterface;

// The root of the timeline model: the track lists in creation order and the
// media item the project is built on (the main video item).
class CMediaManagerInterface
{
public:
    // The one manager of the process, created on first use, never destroyed.
    static CMediaManagerInterface *getInstance();

    virtual CItemlistInterface *addTimeLine() = 0;
    virtual int swapTimeLine(CItemlistInterface *a, CItemlistInterface *b) = 0;
    virtual CItemlistInterface *SearchListByID(int id) = 0;
    virtual CItemlistInterface *SearchList4Item(int itemId) = 0;
    virtual CItemlistInterface *SearchList4Index(int index) = 0;
    virtual int Lock() = 0;
    virtual int Unlock() = 0;
    // The lists themselves; walk them on the thread that adds lists, or under Lock.
    virtual std::list<CItemlistInterface *> *getTimeLineList() = 0;
    virtual void setMainVideoItem(CVideoItemInterface *item) = 0;
    virtual CVideoItemInterface *getMainVideoItem() = 0;
    virtual int deleteTimeLine(CItemlistInterface *list) = 0;

protected:
    ~CMediaManagerInterface() = default;
};

// Holds the media manager's lock for a scope. The timeline engine holds it
// while it walks the track lists (audio, seeking, time advance, frames); the
// item setters the editor uses take it for their writes. It is not recursive:
// nothing that runs under it sets an item or refreshes the duration.
class CMediaManagerLock
{
public:
    explicit CMediaManagerLock(CMediaManagerInterface *manager = CMediaManagerInterface::getInstance())
        : m_manager(manager)
    {
        m_manager->Lock();
    }
    ~CMediaManagerLock() { m_manager->Unlock(); }
    CMediaManagerLock(const CMediaManagerLock &) = delete;
    CMediaManagerLock &operator=(const CMediaManagerLock &) = delete;

private:
    CMediaManagerInterface *m_manager;
};

} // namespace VESDKManager
