// CCritSec, a re-entrant critical section, CAutoLock, its guard, and CAutoTryLock, the guard that
// takes it only when it is free.
#pragma once

#include <windows.h>

#include <atomic>
#include <cassert>

#include "thread_annotations.h"

class CAPABILITY("mutex") CCritSec
{
public:
    CCritSec() { InitializeCriticalSection(&m_cs); }
    ~CCritSec() { DeleteCriticalSection(&m_cs); }
    CCritSec(const CCritSec &) = delete;
    CCritSec &operator=(const CCritSec &) = delete;

    void Lock() ACQUIRE()
    {
        EnterCriticalSection(&m_cs);
        TookIt();
    }
    // Takes the lock if it is free or already the caller's; never waits.
    bool TryLock() TRY_ACQUIRE(true)
    {
        if (TryEnterCriticalSection(&m_cs) == FALSE)
            return false;
        TookIt();
        return true;
    }
    void Unlock() RELEASE()
    {
        if (--m_cDepth == 0)
            m_dwHolder.store(0, std::memory_order_relaxed);
        LeaveCriticalSection(&m_cs);
    }

    // From the holder's own record: only the holding thread ever sees its own id there.
    bool IsHeldByThisThread() const
    {
        return m_dwHolder.load(std::memory_order_relaxed) == GetCurrentThreadId();
    }
    // For code that holds the lock under another name (a pin's lock is its filter's): what the
    // analysis takes on trust, checked in debug builds.
    void AssertHeld() const ASSERT_CAPABILITY(this) { assert(IsHeldByThisThread()); }

private:
    void TookIt()
    {
        if (m_cDepth++ == 0)
            m_dwHolder.store(GetCurrentThreadId(), std::memory_order_relaxed);
    }

    CRITICAL_SECTION m_cs;
    std::atomic<DWORD> m_dwHolder{0};   // the holding thread, 0 while free
    LONG m_cDepth = 0;                  // how often the holder has taken it; the holder's alone
};

class SCOPED_CAPABILITY CAutoLock
{
public:
    [[nodiscard]] explicit CAutoLock(CCritSec *pLock) ACQUIRE(pLock) : m_pLock(pLock) { m_pLock->Lock(); }
    ~CAutoLock() RELEASE() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock &) = delete;
    CAutoLock &operator=(const CAutoLock &) = delete;

private:
    CCritSec *m_pLock;
};

// Not a scoped capability: the analysis cannot follow a scoped try-lock, so code that runs under
// it asserts the lock (CCritSec::AssertHeld) once Owns() is true.
class CAutoTryLock
{
public:
    [[nodiscard]] explicit CAutoTryLock(CCritSec *pLock) : m_pLock(pLock), m_bOwns(pLock->TryLock()) {}
    ~CAutoTryLock() NO_THREAD_SAFETY_ANALYSIS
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
