// CCallbackApc: carries each frame callback from the streaming thread to the thread that installed the
// callback (the owner thread), through a hidden window created there, and waits at most 500 ms for it.
// Entered by the owner thread (construction, the window procedure, direct calls), the streaming thread
// (Call) and whichever thread replaces the callback or destroys the filter (Shutdown, Release).
#pragma once

#include <windows.h>

#include <dshow.h>

#include <atomic>

#include "baseclasses/amevent.h"
#include "baseclasses/comptr.h"
#include "baseclasses/critsec.h"
#include "baseclasses/unique_handle.h"
#include "baseclasses/unknown.h"
#include "zntcallback.h"

// Posted to the hidden window with lParam the marshaller: run the queued call on the owner thread.
constexpr UINT WM_APC_CALL = WM_USER + 1000;
// Posted when the last reference went on another thread: only the owner thread can destroy the window.
constexpr UINT WM_APC_CLOSE = WM_USER + 1001;

constexpr char APC_WINDOW_CLASS[] = "CTransformPS APC class";
constexpr char APC_WINDOW_TITLE[] = "CTransformPS APC";
constexpr DWORD APC_CALL_TIMEOUT_MS = 500;

// Counted among the module's active objects: its window procedure lives in this module.
class CCallbackApc : public CBaseObject
{
public:
    explicit CCallbackApc(HINSTANCE hInstance);   // on the owner thread
    ~CCallbackApc() override;

    void SetCallback(IZNTUserCallback *pCallback, std::atomic<REFERENCE_TIME> *prtLastSampleStart);
    // pBufferOwner (the allocator of the sample's buffer, or null) is held with the sample while a
    // posted call keeps it: an allocator may free its buffers with its last reference even while a
    // sample is still out, and a late call must not hand the callback freed memory.
    HRESULT Call(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown,
                 IUnknown *pBufferOwner = nullptr);
    LONG AddRef();
    LONG Release();
    // Teardown by the filter when the callback is replaced outside a frame: gives up the filter's
    // reference, cancels a queued call (its callback is never called afterwards) and frees the object
    // as soon as no call runs or is queued; safe from any thread and from inside ReceiveProc.
    void Shutdown();
    // Stops all later writes of the start time (the filter is being destroyed); returns only when
    // no write can still happen.
    void DetachStartTime();

    static LRESULT CALLBACK ApcWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    HRESULT CallDirect(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                       LONG bTopDown);
    HRESULT CallPosted(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                       LONG bTopDown, IUnknown *pBufferOwner);
    HRESULT WaitForPostedCall();
    void HandlePostedCall();
    HRESULT Deliver(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                    LONG bTopDown);
    void GiveUpPostedCall(bool bOnlyIfLost);
    void Destroy();
    bool OwnerThreadHasEnded() const;
    void StartWatchLocked();
    void CloseOnOwnerThread();
    void OwnerThreadEnded();
    static void CALLBACK OnOwnerThreadEnded(void *pContext, BOOLEAN bTimedOut);
    void CreateHiddenWindow();

    ComPtr<IUnknown> m_pBufferOwner;   // declared first: released after m_pSample
    ComPtr<IMediaSample> m_pSample;
    ComPtr<IZNTUserCallback> m_pCallback;
    // Auto-reset: set when a posted call ends, and only while a Call waits for it (m_bWaiting), so a
    // posted frame costs no kernel call beyond the post, this signal and the wait. What Call tests is
    // m_bIdle: a waiter woken by a signal meant for an earlier call that it gave up tests and waits on.
    CAMEvent m_evIdle{FALSE};
    // Lock order: the filter's m_csCallback -> m_cs. The module's window-class lock is never taken
    // while m_cs is held. m_cs guards m_pSample, m_pBufferOwner, m_pCallback, the five call arguments, m_hrResult,
    // m_bPosted, m_bIdle, m_bWaiting and m_prtLastSampleStart. It is never held while ReceiveProc runs,
    // while Call waits, while m_evIdle is set (the woken waiter takes m_cs next) or while a reference is
    // given back.
    CCritSec m_cs;
    HRESULT m_hrResult = E_FAIL;
    LONG m_cRef = 1;
    LONG m_lWidth = 0;
    LONG m_lHeight = 0;
    LONG m_lBitCount = 0;
    LONG m_lSize = 0;
    LONG m_bTopDown = 0;
    UniqueWindow m_hwnd;   // changed under m_cs after construction: the owner thread's end takes it
    // The owner thread, opened while it certainly runs (construction), so no later thread that
    // happens to get its id is watched instead. When it ends without handling a queued call or the
    // close message, both are lost with its window: a thread-pool wait on it, started at the first
    // post (or at a last release off that thread), then gives back what they held.
    UniqueKernelHandle m_hOwnerThread;
    enum class Watch
    {
        None,   // no wait registered
        Watching,   // registered; whoever moves it on owns the wait's end
        Cancelled,   // taken back; the canceller unregisters it, waiting out a callback that started
        Ending,   // the owner thread has ended; its callback runs
        Ended   // that callback has finished
    };
    Watch m_watch = Watch::None;   // under m_cs
    HANDLE m_hThreadWait = nullptr;   // under m_cs
    bool m_bNoRefs = false;   // under m_cs: the last reference has gone; whoever ends the watch frees us
    DWORD m_dwOwnerThreadId;
    HINSTANCE m_hInstance;
    std::atomic<REFERENCE_TIME> *m_prtLastSampleStart = nullptr;
    // Set from the post until one party takes the call over: the owner thread's HandlePostedCall,
    // or GiveUpPostedCall when the message can never arrive. That party gives back the call's
    // reference; a WM_APC_CALL that finds it clear is not ours and is ignored.
    bool m_bPosted = false;
    // No call outstanding (neither posted nor running).
    bool m_bIdle = true;
    // A Call waits for the posted call; cleared by whoever takes on signalling m_evIdle, or by the
    // waiter itself when its wait has run out.
    bool m_bWaiting = false;
};
