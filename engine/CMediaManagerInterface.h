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

} // namespace VESDKManager
