#pragma once

#include <pthread.h>

namespace VESDKManager {

// The engine's mutex: one plain (non-recursive) POSIX mutex.
class MyClsLock
{
public:
    MyClsLock();
    ~MyClsLock();
    MyClsLock(const MyClsLock &) = delete;
    MyClsLock &operator=(const MyClsLock &) = delete;

    int Lock();
    int Unlock();

private:
    pthread_mutex_t m_mutex;
};

// Holds a MyClsLock for the lifetime of a scope, so early returns unlock too.
class MyClsLockGuard
{
public:
    explicit MyClsLockGuard(MyClsLock &lock) : m_lock(lock) { m_lock.Lock(); }
    ~MyClsLockGuard() { m_lock.Unlock(); }
    MyClsLockGuard(const MyClsLockGuard &) = delete;
    MyClsLockGuard &operator=(const MyClsLockGuard &) = delete;

private:
    MyClsLock &m_lock;
};

} // namespace VESDKManager
