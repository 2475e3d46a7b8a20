// CCritSec, a re-entrant critical section, CAutoLock, its guard, and CAutoTryLock, the guard that
// takes it only when it is free.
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
    // Takes the lock if it is free or already the caller's; never waits.
    bool TryLock() { return TryEnterCriticalSection(&m_cs) != FALSE; }
    void Unlock() { LeaveCriticalSection(&m_cs); }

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

class CAutoTryLock
{
public:
    [[nodiscard]] explicit CAutoTryLock(CCritSec *pLock) : m_pLock(pLock), m_bOwns(pLock->TryLock()) {}
    ~CAutoTryLock()
    {
        if (m_bOwns)
            m_pLock->Unlock();
    }
    CAutoTryLock(const CAutoTryLock &) = delete;
    CAutoTryLock &operator=(const CAutoTryLock &) = delete;

    bool Owns() const { return m_bOwns; }

private:
    CCritSec *m_pLock;
    bool m_bOwns;
};
