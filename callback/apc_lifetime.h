// CApcLifetime: when a marshaller is freed, and CApcReference, one reference held by a scope. The
// marshaller's life crosses threads: references go on any thread, but its window belongs to its owner
// thread, which alone can destroy it and takes it along when it ends. Entered by every thread that
// holds a reference, the owner thread (the close message) and a thread-pool thread (that thread's end).
#pragma once

#include <windows.h>

#include "baseclasses/critsec.h"
#include "baseclasses/unique_handle.h"

#include <utility>

// What the lifetime asks of the object whose life it is. None of these is called under the lifetime's lock.
class IApcLifetimeOwner
{
public:
    // The owner's window is gone without being destroyed by us (its thread has ended, or the close
    // message could not be posted): forget it.
    virtual void ForgetWindow() = 0;
    // The owner thread has ended: give back a posted call, which can never run now.
    virtual void GiveUpLostCall() = 0;
    // The last reference has gone on another thread than the owner: give back the client's objects
    // now and answer the window to send the close message to; null when no window is left.
    virtual HWND HandBackForClose() = 0;
    virtual bool PostClose(HWND hwnd) = 0;
    // The one way the object is freed.
    virtual void Free() = 0;

protected:
    ~IApcLifetimeOwner() = default;
};

// Invariants:
// - The object is freed exactly once, in DropHold, when its last hold goes. The holds: the references
//   together, while m_cRef is above 0, a hold that passes to the close message when the last one goes
//   off the owner thread, until that message is handled or the owner thread's end shows it lost; and
//   the callback of the wait on the owner thread's end, while it runs.
// - The last reference going on the owner thread, or where no window is left, lets go at once; on any
//   other thread the client's objects go back at once and the close message takes the rest to the owner.
// - The wait on the owner thread's end is registered at most once (at the first posted call, or at a
//   last release off the owner thread) and unregistered exactly once: by its callback, without waiting,
//   or by the thread that frees, which takes it out under m_cs and waits for a callback that has
//   started: that callback finds it taken and returns.
// - A last release off the owner thread whose close message cannot be posted lets the close hold go
//   itself only when no callback of the wait is to come or running: one that is lets it go instead.
// - m_cs guards m_cHolds, m_watch, m_wait and m_bClosePending; it comes after the marshaller's own
//   lock, and nothing but registering the wait is done while it is held.
class CApcLifetime
{
public:
    // On the owner thread, with one reference.
    explicit CApcLifetime(IApcLifetimeOwner &owner);
    CApcLifetime(const CApcLifetime &) = delete;
    CApcLifetime &operator=(const CApcLifetime &) = delete;

    LONG AddRef() { return InterlockedIncrement(&m_cRef); }
    // The new count; the object may be gone once it is 0.
    LONG Release();

    bool OnOwnerThread() const { return GetCurrentThreadId() == m_dwOwnerThreadId; }
    // Without the owner thread's handle its end cannot be watched.
    bool CanWatchOwnerThread() const { return static_cast<bool>(m_hOwnerThread); }
    // From the first posted call on: a call queued to an owner thread that ends unpumped is lost with
    // it, and the end of that thread gives it back (IApcLifetimeOwner::GiveUpLostCall). False when
    // no watch could be made: a call posted then would be lost for good with its thread.
    bool WatchOwnerThread();
    // WM_APC_CLOSE reached the owner's window; one not asked for is ignored.
    void CloseMessageArrived();

private:
    void LastReferenceGone();
    bool OwnerThreadHasEnded() const;
    void StartWatchLocked() REQUIRES(m_cs);
    void DropHold();
    static void CALLBACK OnOwnerThreadEnded(PTP_CALLBACK_INSTANCE, void *pContext, PTP_WAIT, TP_WAIT_RESULT);

    IApcLifetimeOwner &m_owner;
    LONG m_cRef = 1;
    DWORD m_dwOwnerThreadId;
    // Opened while the owner thread certainly runs, so no later thread that gets its id is watched.
    UniqueKernelHandle m_hOwnerThread;
    CCritSec m_cs;
    int m_cHolds GUARDED_BY(m_cs) = 1;   // the references
    enum class Watch
    {
        None,   // not registered (yet)
        Registered,   // m_wait holds it
        Firing,   // its callback runs
        Done   // its callback has run, or the wait was taken back
    };
    Watch m_watch GUARDED_BY(m_cs) = Watch::None;
    UniqueThreadpoolWait m_wait GUARDED_BY(m_cs);   // set while Registered
    bool m_bClosePending GUARDED_BY(m_cs) = false;
};

// One reference, given back when the scope (or whoever it is moved to) ends: a call's hold on the
// marshaller, so that ReceiveProc or a teardown on another thread cannot free it under the call.
class CApcReference
{
public:
    CApcReference() = default;
    explicit CApcReference(CApcLifetime &lifetime) : m_pLifetime(&lifetime) { lifetime.AddRef(); }
    CApcReference(CApcReference &&other) noexcept : m_pLifetime(other.m_pLifetime)
    {
        other.m_pLifetime = nullptr;
    }
    CApcReference &operator=(CApcReference &&other) noexcept
    {
        CApcReference moved(std::move(other));
        std::swap(m_pLifetime, moved.m_pLifetime);
        return *this;
    }
    CApcReference(const CApcReference &) = delete;
    CApcReference &operator=(const CApcReference &) = delete;
    ~CApcReference()
    {
        if (m_pLifetime != nullptr)
            m_pLifetime->Release();
    }

    explicit operator bool() const { return m_pLifetime != nullptr; }

private:
    CApcLifetime *m_pLifetime = nullptr;
};
