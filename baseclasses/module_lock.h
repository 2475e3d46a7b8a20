// CModuleLock: keeps the module loaded (DllCanUnloadNow answers S_FALSE) while held, for code of the
// module that outlives every object of it: a window procedure left in a window's chain. Move-only;
// any thread.
#pragma once

#include <windows.h>

#include <atomic>

class CModuleLock
{
public:
    CModuleLock() { ++s_cLocks; }
    ~CModuleLock() { Unlock(); }
    CModuleLock(CModuleLock &&other) noexcept : m_bHeld(other.m_bHeld) { other.m_bHeld = false; }
    CModuleLock &operator=(CModuleLock &&other) noexcept
    {
        if (this != &other)
        {
            Unlock();
            m_bHeld = other.m_bHeld;
            other.m_bHeld = false;
        }
        return *this;
    }
    CModuleLock(const CModuleLock &) = delete;
    CModuleLock &operator=(const CModuleLock &) = delete;

    // Some lock of the module is held.
    static bool AnyHeld() { return s_cLocks.load() > 0; }

private:
    void Unlock()
    {
        if (m_bHeld)
            --s_cLocks;
        m_bHeld = false;
    }

    static std::atomic<LONG> s_cLocks;
    bool m_bHeld = true;
};
