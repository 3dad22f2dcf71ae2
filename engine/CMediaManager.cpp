/*
 * Keeps the process-wide track lists and the main video item. Lists are created and appended under
 * m_lock, and deletion only unlinks them. The searches walk the lists in creation order without
 * taking the lock themselves; Lock and Unlock expose that same lock so a caller can hold it across
 * a walk.
 */
#include "engine/CMediaManager.h"

#include "engine/CItemlist.h"
#include "engine/CVideoItemInterface.h"

namespace VESDKManager {

CMediaManagerInterface *CMediaManagerInterface::getInstance()
{
    // Created on first use and kept until the process ends.
    static CMediaManager *const manager = new CMediaManager;
    return manager;
}

CMediaManager::CMediaManager() = default;

CMediaManager::~CMediaManager() = default;

CItemlistInterface *CMediaManager::addTimeLine()
{
    // The list is allocated before the lock is taken, so the guarded section covers only the
    // append; the manager keeps the pointer.
    CItemlistInterface *list = new CItemlist;
    MyClsLockGuard guard(m_lock);
    m_lists.push_back(list);
    return list;
}

int CMediaManager::swapTimeLine(CItemlistInterface *, CItemlistInterface *)
{
    m_lock.Lock();
    return m_lock.Unlock();
}

CItemlistInterface *CMediaManager::SearchListByID(int id)
{
    for (CItemlistInterface *list : m_lists) {
        if (list && list->getListID() == id)
            return list;
    }
    return nullptr;
}

CItemlistInterface *CMediaManager::SearchList4Item(int itemId)
{
    for (CItemlistInterface *list : m_lists) {
        if (list && list->SearchItem(itemId))
            return list;
    }
    return nullptr;
}

CItemlistInterface *CMediaManager::SearchList4Index(int index)
{
    // A negative index never matches. Otherwise the index counts down along the lists: with three
    // lists, index 2 returns the third and index 3 returns null.
    if (index < 0)
        return nullptr;
    for (CItemlistInterface *list : m_lists) {
        if (index == 0)
            return list;
        --index;
    }
    return nullptr;
}

int CMediaManager::Lock()
{
    return m_lock.Lock();
}

int CMediaManager::Unlock()
{
    return m_lock.Unlock();
}

std::list<CItemlistInterface *> *CMediaManager::getTimeLineList()
{
    return &m_lists;
}

void CMediaManager::setMainVideoItem(CVideoItemInterface *item)
{
    m_mainVideoItem = item;
}

CVideoItemInterface *CMediaManager::getMainVideoItem()
{
    return m_mainVideoItem;
}

int CMediaManager::deleteTimeLine(CItemlistInterface *list)
{
    MyClsLockGuard guard(m_lock);
    // Unlinks every entry equal to the pointer, but does not free the list.
    m_lists.remove(list);
    return 0;
}

} // namespace VESDKManager
