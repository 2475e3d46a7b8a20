#include "callback/apc_lifetime.h"

#include "baseclasses/module_lock.h"
#include "callback/apc_window_class.h"

#include <utility>

CApcLifetime::CApcLifetime(IApcLifetimeOwner &owner)
    : m_owner(owner), m_dwOwnerThreadId(GetCurrentThreadId()),
      m_hOwnerThread(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()))
{
}

LONG CApcLifetime::Release()
{
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0)
        LastReferenceGone();
    return cRef;
}

bool CApcLifetime::OwnerThreadHasEnded() const
{
    return m_hOwnerThread && WaitForSingleObject(m_hOwnerThread.Get(), 0) == WAIT_OBJECT_0;
}

void CApcLifetime::LastReferenceGone()
{
    HWND hwndClose = nullptr;
    if (!OnOwnerThread())
    {
        // The system destroyed the window with its thread.
        if (OwnerThreadHasEnded())
            m_owner.ForgetWindow();
        hwndClose = m_owner.HandBackForClose();
    }
    if (hwndClose == nullptr)
    {
        DropHold();
        return;
    }
    bool bWatched = false;
    {
        CAutoLock lock(&m_cs);
        // Should the owner thread end before it dispatches the close message, its end frees us.
        StartWatchLocked();
        // A callback still to come, or running, reads m_bClosePending before it is done.
        bWatched = m_watch == Watch::Registered || m_watch == Watch::Firing;
        // The references' hold passes to the close message.
        m_bClosePending = true;
    }
    // From here on the close message or the owner thread's end may free us at any moment.
    if (m_owner.PostClose(hwndClose) || bWatched)
        return;
    // The thread has just ended, and nothing watches it: nobody else can let the close hold go.
    m_owner.ForgetWindow();
    {
        CAutoLock lock(&m_cs);
        m_bClosePending = false;
    }
    DropHold();
}

bool CApcLifetime::WatchOwnerThread()
{
    CAutoLock lock(&m_cs);
    StartWatchLocked();
    return m_watch != Watch::None;
}

// Registered under m_cs, so the callback (which takes m_cs first) never finds the wait not yet stored.
// The pool holds the module while the callback may run: its last steps free the marshaller, after
// which the module may be unloaded by a host that sees no object left.
void CApcLifetime::StartWatchLocked()
{
    if (m_watch != Watch::None || !m_hOwnerThread)
        return;
    TP_CALLBACK_ENVIRON environment;
    InitializeThreadpoolEnvironment(&environment);
    SetThreadpoolCallbackLibrary(&environment, ApcCodeModule());
    UniqueThreadpoolWait wait(CreateThreadpoolWait(OnOwnerThreadEnded, this, &environment));
    DestroyThreadpoolEnvironment(&environment);
    if (!wait)
        return;   // tried again at the next post
    SetThreadpoolWait(wait.Get(), m_hOwnerThread.Get(), nullptr);
    m_wait = std::move(wait);
    m_watch = Watch::Registered;
}

void CApcLifetime::CloseMessageArrived()
{
    {
        CAutoLock lock(&m_cs);
        if (!std::exchange(m_bClosePending, false))
            return;
    }
    // On the owner thread, which is running: the wait on its end cannot fire now.
    DropHold();
}

void CApcLifetime::DropHold()
{
    UniqueThreadpoolWait wait;
    {
        CAutoLock lock(&m_cs);
        if (--m_cHolds != 0)
            return;
        wait = std::move(m_wait);
        m_watch = Watch::Done;
    }
    // Waits for a callback of the wait that has started: it finds no wait and returns.
    wait.Reset();
    m_owner.Free();
}

// On a thread-pool thread, once the owner thread has ended: its window, a call queued to it and a
// close message posted to it are gone with it.
void CALLBACK CApcLifetime::OnOwnerThreadEnded(PTP_CALLBACK_INSTANCE, void *pContext, PTP_WAIT,
                                               TP_WAIT_RESULT)
{
    // Its last steps free the marshaller: DllCanUnloadNow waits for the callback's end too (the pool's
    // hold on the module is what keeps the code mapped for its last instructions).
    const CModuleLock running;
    auto *pThis = static_cast<CApcLifetime *>(pContext);
    UniqueThreadpoolWaitNoWait wait;
    {
        CAutoLock lock(&pThis->m_cs);
        if (pThis->m_watch != Watch::Registered)
            return;   // taken back: the taker waits for this return
        pThis->m_watch = Watch::Firing;
        wait = UniqueThreadpoolWaitNoWait(pThis->m_wait.Release());
        ++pThis->m_cHolds;
    }
    // First, so that later frames are dropped at once instead of posted to a window that is gone.
    pThis->m_owner.ForgetWindow();
    // Not waiting for this very callback to return: it is the one running.
    wait.Reset();
    pThis->m_owner.GiveUpLostCall();
    bool bCloseLost = false;
    {
        CAutoLock lock(&pThis->m_cs);
        bCloseLost = std::exchange(pThis->m_bClosePending, false);
        pThis->m_watch = Watch::Done;
    }
    if (bCloseLost)
        pThis->DropHold();
    pThis->DropHold();
}
