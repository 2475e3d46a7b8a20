// CCallbackApc: carries each frame callback from the streaming thread to the thread that installed the
// callback (the owner thread), through a hidden window created there, and waits at most 500 ms for it.
// Entered by the owner thread (construction, the window procedure, direct calls), the streaming thread
// (Call) and whichever thread replaces the callback or destroys the filter (Shutdown, Release).
// The window class is apc_window_class.*, when the object is freed apc_lifetime.*.
#pragma once

#include <windows.h>

#include <dshow.h>

#include <atomic>
#include <memory>

#include "baseclasses/amevent.h"
#include "baseclasses/comptr.h"
#include "baseclasses/critsec.h"
#include "baseclasses/unique_handle.h"
#include "baseclasses/unknown.h"
#include "callback/apc_lifetime.h"
#include "callback/apc_window_class.h"
#include "zntcallback.h"

// Posted to the hidden window with lParam the marshaller: run the queued call on the owner thread.
constexpr UINT WM_APC_CALL = WM_USER + 1000;
// Posted when the last reference went on another thread: only the owner thread can destroy the window.
constexpr UINT WM_APC_CLOSE = WM_USER + 1001;

constexpr DWORD APC_CALL_TIMEOUT_MS = 500;

// Counted among the module's active objects: its window procedure lives in this module. When it is
// freed is CApcLifetime's to decide (callback/apc_lifetime.h).
class CCallbackApc : public CBaseObject, private IApcLifetimeOwner
{
public:
    explicit CCallbackApc(HINSTANCE hInstance);   // on the owner thread
    ~CCallbackApc() override;
    // Whether the hidden window and the event were made; without them no call can ever be made.
    HRESULT Created() const { return m_hrCreate; }

    void SetCallback(IZNTUserCallback *pCallback, std::atomic<REFERENCE_TIME> *prtLastSampleStart);
    // pBufferOwner (the allocator of the sample's buffer, or null) is held with the sample while a
    // posted call keeps it: an allocator may free its buffers with its last reference even while a
    // sample is still out, and a late call must not hand the callback freed memory.
    HRESULT Call(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown,
                 IUnknown *pBufferOwner = nullptr);
    LONG AddRef() { return m_lifetime.AddRef(); }
    LONG Release() { return m_lifetime.Release(); }
    // Teardown by the filter when the callback is replaced outside a frame: gives up the filter's
    // reference and cancels a queued call, whose callback is then never called; safe from any thread
    // and from inside ReceiveProc.
    void Shutdown();
    // Stops all later writes of the start time (the filter is being destroyed); returns only when
    // no write can still happen.
    void DetachStartTime();

    static LRESULT CALLBACK ApcWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    // IApcLifetimeOwner
    void ForgetWindow() override;
    void GiveUpLostCall() override;
    HWND HandBackForClose() override;
    bool PostClose(HWND hwnd) override;
    void Free() override;

    HRESULT CallDirect(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                       LONG bTopDown);
    HRESULT CallPosted(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                       LONG bTopDown, IUnknown *pBufferOwner);
    HRESULT WaitForPostedCall(IMediaSample *pSample);
    void CopyQueuedFrameLocked(BYTE *pData, LONG cbData, const REFERENCE_TIME *prtStart) REQUIRES(m_cs);
    void HandlePostedCall();
    HRESULT Deliver(IZNTUserCallback *pCallback, BYTE *pData, const REFERENCE_TIME *prtStart, LONG lWidth,
                    LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown);
    void GiveUpPostedCall(bool bOnlyIfLost);
    void GiveUpRunningCall();

    CApcLifetime m_lifetime;
    HRESULT m_hrCreate = S_OK;
    ComPtr<IUnknown> m_pBufferOwner GUARDED_BY(m_cs);   // declared first: released after m_pSample
    ComPtr<IMediaSample> m_pSample GUARDED_BY(m_cs);
    ComPtr<IZNTUserCallback> m_pCallback GUARDED_BY(m_cs);
    // A queued call whose wait ran out carries a copy of its frame instead of the sample: the
    // upstream gets its buffer back (it may have no other), and the late call still sees that frame.
    // Kept for later timeouts, grown only for a larger frame; used by one call at a time, since at
    // most one is outstanding.
    std::unique_ptr<BYTE[]> m_pCopy GUARDED_BY(m_cs);
    LONG m_cbCopyCapacity GUARDED_BY(m_cs) = 0;
    bool m_bQueuedCopy GUARDED_BY(m_cs) = false;     // the queued call delivers m_pCopy
    bool m_bCopyTimed GUARDED_BY(m_cs) = false;      // m_rtCopyStart holds the copied frame's start
    REFERENCE_TIME m_rtCopyStart GUARDED_BY(m_cs) = 0;
    // What the posted call that runs holds, in the object rather than on the owner thread's stack:
    // should that thread end inside ReceiveProc, the end of the thread gives them back.
    CApcReference m_runningCall GUARDED_BY(m_cs);
    ComPtr<IUnknown> m_pRunningBufferOwner GUARDED_BY(m_cs);   // released after m_pRunningSample
    ComPtr<IMediaSample> m_pRunningSample GUARDED_BY(m_cs);
    ComPtr<IZNTUserCallback> m_pRunningCallback GUARDED_BY(m_cs);
    // Auto-reset: set when a posted call ends, and only while a Call waits for it (m_bWaiting), so a
    // posted frame costs no kernel call beyond the post, this signal and the wait. What Call tests is
    // m_bIdle: a waiter woken by a signal meant for an earlier call that it gave up tests and waits on.
    CAMEvent m_evIdle{FALSE};
    // Lock order: the filter's m_csCallback -> m_cs -> the lifetime's lock. The window-class lock is
    // never taken while m_cs is held. m_cs guards m_pSample, m_pBufferOwner, m_pCallback, the five
    // call arguments, m_hrResult, m_postedCall, m_bIdle, m_bWaiting, m_hwnd, m_prtLastSampleStart, the
    // copy and the running call's members.
    // It is never held while ReceiveProc runs, while Call waits, while m_evIdle is set (the woken
    // waiter takes m_cs next) or while a reference is given back.
    CCritSec m_cs;
    HRESULT m_hrResult GUARDED_BY(m_cs) = E_FAIL;
    LONG m_lWidth GUARDED_BY(m_cs) = 0;
    LONG m_lHeight GUARDED_BY(m_cs) = 0;
    LONG m_lBitCount GUARDED_BY(m_cs) = 0;
    LONG m_lSize GUARDED_BY(m_cs) = 0;
    LONG m_bTopDown GUARDED_BY(m_cs) = 0;
    HINSTANCE m_hInstance;
    UniqueWindow m_hwnd GUARDED_BY(m_cs);   // forgotten, not destroyed, once the owner thread has ended
    std::atomic<REFERENCE_TIME> *m_prtLastSampleStart GUARDED_BY(m_cs) = nullptr;
    // The posted call's reference, from the post until one party takes the call over: the owner
    // thread's HandlePostedCall, or GiveUpPostedCall when the message can never arrive. A
    // WM_APC_CALL that finds it empty is not ours and is ignored.
    CApcReference m_postedCall GUARDED_BY(m_cs);
    // No call outstanding (neither posted nor running).
    bool m_bIdle GUARDED_BY(m_cs) = true;
    // A Call waits for the posted call; cleared by whoever takes on signalling m_evIdle, or by the
    // waiter itself when its wait has run out.
    bool m_bWaiting GUARDED_BY(m_cs) = false;
};
