// Whether a lock of the base classes is held, seen from outside: another thread's TryLock fails
// while any thread holds it. Snapshots, for tests that wait until a thread they started holds a
// lock, or that check what a callback of the code under test runs under.
#pragma once

#include "baseclasses/critsec.h"

#include <thread>

// True while some thread holds the lock, the caller included.
inline bool IsLockHeld(CCritSec &lock)
{
    bool bHeld = false;
    std::thread probe([&] {
        bHeld = !lock.TryLock();
        if (!bHeld)
            lock.Unlock();
    });
    probe.join();
    return bHeld;
}

// True once another thread holds the lock, false after dwTimeout ms; the caller must not hold it
// itself.
inline bool WaitUntilLockTaken(CCritSec &lock, DWORD dwTimeout = 30000)
{
    const DWORD start = GetTickCount();
    while (lock.TryLock())
    {
        lock.Unlock();
        if (GetTickCount() - start >= dwTimeout)
            return false;
        Sleep(1);
    }
    return true;
}
