/*
 * Wraps one pthread mutex created with default attributes. Lock and Unlock pass back the pthread
 * return codes, which are zero on success.
 */
#include "engine/MyClsLock.h"

namespace VESDKManager {

MyClsLock::MyClsLock()
{
    pthread_mutex_init(&m_mutex, nullptr);
}

MyClsLock::~MyClsLock()
{
    pthread_mutex_destroy(&m_mutex);
}

int MyClsLock::Lock()
{
    return pthread_mutex_lock(&m_mutex);
}

int MyClsLock::Unlock()
{
    return pthread_mutex_unlock(&m_mutex);
}

} // namespace VESDKManager
