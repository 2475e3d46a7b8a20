// CCritSec, a re-entrant critical section, and CAutoLock, its one guard.
#pragma once

#include <windows.h>

class CCritSec
{
public:
    CCritSec() { InitializeCriticalSection(&m_cs); }
    ~CCritSec() { DeleteCriticalSection(&m_cs); }
    CCritSec(const CCritSec &) = delete;
    CCritSec &operator=(const CCritSec &) = delete;

    void Lock() { EnterCriticalSection(&m_cs); }
    void Unlock() { LeaveCriticalSection(&m_cs); }
    // True when the calling thread holds the lock; for assertions and tests.
    bool IsHeldByCurrentThread() const
    {
        return m_cs.OwningThread == reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
    }

private:
    CRITICAL_SECTION m_cs;
};

class CAutoLock
{
public:
    [[nodiscard]] explicit CAutoLock(CCritSec *pLock) : m_pLock(pLock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock &) = delete;
    CAutoLock &operator=(const CAutoLock &) = delete;

private:
    CCritSec *m_pLock;
};
