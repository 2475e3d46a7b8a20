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

// Returns once another thread holds the lock; the caller must not hold it itself.
inline void WaitUntilLockTaken(CCritSec &lock)
{
    while (lock.TryLock())
    {
        lock.Unlock();
        Sleep(1);
    }
}
