#include "callback/callback_apc.h"

#include "baseclasses/hresult.h"
#include "baseclasses/module_lock.h"

#include <cstring>
#include <new>
#include <utility>

namespace
{
// The frame's buffer, and its start when wanted: S_OK with the start, S_FALSE without it, or the
// error of GetPointer.
HRESULT FrameOf(IMediaSample *pSample, bool bWantsTime, BYTE **ppData, REFERENCE_TIME *prtStart)
{
    RETURN_IF_FAILED(pSample->GetPointer(ppData));
    RETURN_HR_IF(E_POINTER, *ppData == nullptr);   // a failed sample, not a picture at address 0
    REFERENCE_TIME rtStop = 0;
    return bWantsTime && SUCCEEDED(pSample->GetTime(prtStart, &rtStop)) ? S_OK : S_FALSE;
}
}   // namespace

CCallbackApc::CCallbackApc(HINSTANCE hInstance)
    : CBaseObject("CCallbackApc"), m_lifetime(*this),
      m_hInstance(hInstance != nullptr ? hInstance : ApcCodeModule())
{
    // Without its event a posted call's end cannot be waited for, without the owner thread's handle
    // that thread's end cannot be seen: either way no call could be made.
    m_hrCreate = m_evIdle && m_lifetime.CanWatchOwnerThread()
                     ? CreateApcWindow(m_hInstance, ApcWndProc, reinterpret_cast<LONG_PTR>(this), &m_hwnd)
                     : E_OUTOFMEMORY;
}

CCallbackApc::~CCallbackApc()
{
    // Off the owner thread the window is already forgotten: gone with its thread (ForgetWindow).
    DestroyApcWindow(m_hwnd, m_hInstance);
}

void CCallbackApc::Free()
{
    delete this;
}

void CCallbackApc::SetCallback(IZNTUserCallback *pCallback, std::atomic<REFERENCE_TIME> *prtLastSampleStart)
{
    ComPtr<IZNTUserCallback> callback(pCallback);
    CAutoLock lock(&m_cs);
    m_prtLastSampleStart = prtLastSampleStart;
    if (pCallback == m_pCallback.Get())
        return;
    // The old callback is released when `callback` goes, after the lock.
    m_pCallback.Swap(callback);
}

void CCallbackApc::ForgetWindow()
{
    CAutoLock lock(&m_cs);
    m_hwnd.Release();
}

HWND CCallbackApc::HandBackForClose()
{
    ComPtr<IZNTUserCallback> callback;
    ComPtr<IUnknown> bufferOwner;   // given back after the sample
    ComPtr<IMediaSample> sample;
    CAutoLock lock(&m_cs);
    if (!m_hwnd)
        return nullptr;
    callback = std::move(m_pCallback);
    sample = std::move(m_pSample);
    bufferOwner = std::move(m_pBufferOwner);
    m_bQueuedCopy = false;
    return m_hwnd.Get();
}

bool CCallbackApc::PostClose(HWND hwnd)
{
    return PostMessageA(hwnd, WM_APC_CLOSE, 0, reinterpret_cast<LPARAM>(this)) != FALSE;
}

void CCallbackApc::Shutdown()
{
    // A call queued to an owner thread that has ended can never run: take it back now.
    GiveUpPostedCall(true);
    ComPtr<IZNTUserCallback> callback;
    ComPtr<IUnknown> bufferOwner;   // given back after the sample
    ComPtr<IMediaSample> sample;
    {
        CAutoLock lock(&m_cs);
        callback = std::move(m_pCallback);
        m_prtLastSampleStart = nullptr;
        // Cancels a queued call; its message keeps the call's reference until it is handled.
        sample = std::move(m_pSample);
        bufferOwner = std::move(m_pBufferOwner);
        m_bQueuedCopy = false;
    }
    callback = nullptr;
    sample = nullptr;
    Release();
}

void CCallbackApc::DetachStartTime()
{
    // Deliver writes under m_cs, so once we have held it no write is in progress or to come.
    CAutoLock lock(&m_cs);
    m_prtLastSampleStart = nullptr;
}

HRESULT CCallbackApc::Call(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                           LONG bTopDown, IUnknown *pBufferOwner)
{
    if (m_lifetime.OnOwnerThread())
        return CallDirect(pSample, lWidth, lHeight, lBitCount, lSize, bTopDown);
    return CallPosted(pSample, lWidth, lHeight, lBitCount, lSize, bTopDown, pBufferOwner);
}

HRESULT CCallbackApc::CallDirect(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                 LONG bTopDown)
{
    CApcReference call;   // ReceiveProc may shut us down while it runs
    // Our own reference: ReceiveProc may replace the callback while it runs.
    ComPtr<IZNTUserCallback> callback;
    bool bWantsTime = false;
    {
        CAutoLock lock(&m_cs);
        if (!m_bIdle || !m_hwnd)
            return VDCALBK_ERR_DROP;
        call = CApcReference(m_lifetime);
        // Nobody waits for a direct call: the flag alone marks it outstanding, no kernel call.
        m_bIdle = false;
        callback = m_pCallback;
        bWantsTime = m_prtLastSampleStart != nullptr;
    }
    HRESULT hr = S_OK;
    if (callback)
    {
        BYTE *pData = nullptr;
        REFERENCE_TIME rtStart = 0;
        hr = FrameOf(pSample, bWantsTime, &pData, &rtStart);
        if (SUCCEEDED(hr))
            hr = Deliver(callback.Get(), pData, hr == S_OK ? &rtStart : nullptr, lWidth, lHeight, lBitCount,
                         lSize, bTopDown);
    }
    {
        CAutoLock lock(&m_cs);
        m_bIdle = true;
    }
    return hr;
}

HRESULT CCallbackApc::CallPosted(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                 LONG bTopDown, IUnknown *pBufferOwner)
{
    CApcReference waiting;   // keeps us for our own wait, which may outlast every other reference
    bool bDrop = false;
    HWND hwnd = nullptr;
    {
        CAutoLock lock(&m_cs);
        hwnd = m_hwnd.Get();
        // A call that no watch on the owner thread covers is not made: with no memory for the watch
        // now, the frame is dropped rather than lost for good with its thread.
        bDrop = !m_bIdle || hwnd == nullptr || !m_lifetime.WatchOwnerThread();
        if (!bDrop)
        {
            m_pSample = pSample;
            m_pBufferOwner = pBufferOwner;
            m_lWidth = lWidth;
            m_lHeight = lHeight;
            m_lBitCount = lBitCount;
            m_lSize = lSize;
            m_bTopDown = bTopDown;
            m_hrResult = E_FAIL;
            // Idle, so no call holds m_postedCall: taking it releases nothing under the lock.
            m_postedCall = CApcReference(m_lifetime);
            m_bIdle = false;
            // Before the post: the call may end before our wait begins.
            m_bWaiting = true;
            waiting = CApcReference(m_lifetime);
        }
    }
    if (bDrop)
    {
        // A call queued to an owner thread that has ended would keep every later frame out.
        GiveUpPostedCall(true);
        return VDCALBK_ERR_DROP;
    }

    if (PostMessageA(hwnd, WM_APC_CALL, 0, reinterpret_cast<LPARAM>(this)))
        return WaitForPostedCall(pSample);
    // The message will never arrive: give the call up at once, so later frames are handed over.
    // Its signal then finds no waiter, and only wakes the next wait early.
    GiveUpPostedCall(false);
    return VDCALBK_ERR_DROP;
}

// At most 500 ms in all. A wake tells only that some posted call has ended: a call whose waiter
// gave up just before it ended signals afterwards, so each wake tests m_bIdle, the call's own state.
HRESULT CCallbackApc::WaitForPostedCall(IMediaSample *pSample)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        const DWORD elapsed = GetTickCount() - start;
        const DWORD remaining = elapsed < APC_CALL_TIMEOUT_MS ? APC_CALL_TIMEOUT_MS - elapsed : 0;
        const bool bSignalled = m_evIdle.Wait(remaining);
        if (!bSignalled)
            break;
        CAutoLock lock(&m_cs);
        if (m_bIdle)
            return m_hrResult;
    }
    // Asked outside m_cs: the sample is the upstream's object. Still ours until we return.
    BYTE *pData = nullptr;
    REFERENCE_TIME rtStart = 0;
    const HRESULT hrFrame = FrameOf(pSample, true, &pData, &rtStart);
    const LONG cbData = pSample->GetSize();
    ComPtr<IUnknown> bufferOwner;   // given back after the sample, after the lock
    ComPtr<IMediaSample> sample;
    CAutoLock lock(&m_cs);
    // A call that finished after the wait ran out still counts.
    if (m_bIdle)
        return m_hrResult;
    // Given up: the call's end will signal nobody.
    m_bWaiting = false;
    // Not yet taken by the owner thread: it must not keep the upstream's buffer past our bound.
    if (m_postedCall && m_pSample.Get() == pSample)
    {
        CopyQueuedFrameLocked(SUCCEEDED(hrFrame) ? pData : nullptr, cbData,
                              hrFrame == S_OK ? &rtStart : nullptr);
        sample = std::move(m_pSample);
        bufferOwner = std::move(m_pBufferOwner);
    }
    return VDCALBK_ERR_DROP;
}

// The queued call is to carry a copy of its frame instead of the sample, which the caller takes
// back. Without memory for the copy, or a frame to copy, the call is cancelled: its message then
// finds nothing and ends it.
void CCallbackApc::CopyQueuedFrameLocked(BYTE *pData, LONG cbData, const REFERENCE_TIME *prtStart)
{
    const bool bFrame = pData != nullptr && cbData > 0;
    if (bFrame && cbData > m_cbCopyCapacity)
    {
        m_pCopy.reset(new (std::nothrow) BYTE[static_cast<size_t>(cbData)]);
        m_cbCopyCapacity = m_pCopy ? cbData : 0;
    }
    m_bQueuedCopy = bFrame && m_pCopy != nullptr;
    if (m_bQueuedCopy)
        std::memcpy(m_pCopy.get(), pData, static_cast<size_t>(cbData));
    m_bCopyTimed = prtStart != nullptr;
    m_rtCopyStart = prtStart != nullptr ? *prtStart : 0;
}

// Ends a posted call on behalf of a message that will never be handled: any posted call, or with
// bOnlyIfLost one whose window (and so its owner thread) is gone. The owner thread's
// HandlePostedCall and this exclude each other by taking m_postedCall under m_cs, so the call's
// reference is given back exactly once.
void CCallbackApc::GiveUpPostedCall(bool bOnlyIfLost)
{
    CApcReference call;   // given back last
    ComPtr<IUnknown> bufferOwner;   // given back after the sample
    ComPtr<IMediaSample> sample;
    bool bSignal = false;
    {
        CAutoLock lock(&m_cs);
        if (!m_postedCall || (bOnlyIfLost && IsWindow(m_hwnd.Get())))
            return;
        call = std::move(m_postedCall);
        sample = std::move(m_pSample);
        bufferOwner = std::move(m_pBufferOwner);
        m_bQueuedCopy = false;
        // A Call still waiting for it counts the frame as dropped, not as a failure of the stream.
        m_hrResult = VDCALBK_ERR_DROP;
        m_bIdle = true;
        bSignal = std::exchange(m_bWaiting, false);
    }
    // The frame goes back before the waiting Call can return it downstream.
    sample = nullptr;
    bufferOwner = nullptr;
    if (bSignal)
        m_evIdle.Set();
}

// The owner thread's end while the call it ran was inside ReceiveProc (ExitThread, TerminateThread):
// nothing of that call can run any more, so what it held goes back here.
void CCallbackApc::GiveUpRunningCall()
{
    CApcReference call;   // given back last
    ComPtr<IZNTUserCallback> callback;
    ComPtr<IUnknown> bufferOwner;   // given back after the sample
    ComPtr<IMediaSample> sample;
    bool bSignal = false;
    {
        CAutoLock lock(&m_cs);
        if (!m_runningCall)
            return;
        call = std::move(m_runningCall);
        callback = std::move(m_pRunningCallback);
        sample = std::move(m_pRunningSample);
        bufferOwner = std::move(m_pRunningBufferOwner);
        m_hrResult = VDCALBK_ERR_DROP;
        m_bIdle = true;
        bSignal = std::exchange(m_bWaiting, false);
    }
    // The client's object first: once the upstream has its buffer back, nothing of the client is held.
    callback = nullptr;
    sample = nullptr;
    if (bSignal)
        m_evIdle.Set();
}

void CCallbackApc::GiveUpLostCall()
{
    GiveUpPostedCall(false);
    GiveUpRunningCall();
}

void CCallbackApc::HandlePostedCall()
{
    IZNTUserCallback *pCallback = nullptr;
    IMediaSample *pSample = nullptr;
    BYTE *pCopy = nullptr;
    bool bCopyTimed = false, bWantsTime = false;
    REFERENCE_TIME rtStart = 0;
    LONG lWidth = 0, lHeight = 0, lBitCount = 0, lSize = 0, bTopDown = 0;
    {
        CAutoLock lock(&m_cs);
        if (!m_postedCall)
            return;
        // Held by the object while the call runs (GiveUpRunningCall); the running call keeps it.
        m_runningCall = std::move(m_postedCall);
        m_pRunningSample = std::move(m_pSample);
        m_pRunningBufferOwner = std::move(m_pBufferOwner);
        m_pRunningCallback = m_pCallback;   // ReceiveProc may replace the callback while it runs
        pCallback = m_pRunningCallback.Get();
        pSample = m_pRunningSample.Get();
        if (std::exchange(m_bQueuedCopy, false))
            pCopy = m_pCopy.get();
        bCopyTimed = m_bCopyTimed;
        rtStart = m_rtCopyStart;
        bWantsTime = m_prtLastSampleStart != nullptr;
        lWidth = m_lWidth;
        lHeight = m_lHeight;
        lBitCount = m_lBitCount;
        lSize = m_lSize;
        bTopDown = m_bTopDown;
    }
    // Without a callback, or after Shutdown cancelled the call, there is nothing to run.
    HRESULT hr = E_FAIL;
    if (pCallback != nullptr && pCopy != nullptr)
    {
        hr = Deliver(pCallback, pCopy, bCopyTimed ? &rtStart : nullptr, lWidth, lHeight, lBitCount, lSize,
                     bTopDown);
    }
    else if (pCallback != nullptr && pSample != nullptr)
    {
        BYTE *pData = nullptr;
        hr = FrameOf(pSample, bWantsTime, &pData, &rtStart);
        if (SUCCEEDED(hr))
            hr = Deliver(pCallback, pData, hr == S_OK ? &rtStart : nullptr, lWidth, lHeight, lBitCount, lSize,
                         bTopDown);
    }
    {
        // The frame goes back before the waiting Call can return it downstream.
        ComPtr<IUnknown> bufferOwner;   // given back after the sample
        ComPtr<IMediaSample> sample;
        ComPtr<IZNTUserCallback> callback;
        CAutoLock lock(&m_cs);
        bufferOwner = std::move(m_pRunningBufferOwner);
        sample = std::move(m_pRunningSample);
        callback = std::move(m_pRunningCallback);
    }
    // Giving the call back may free the marshaller, the module's last object: the module stays in
    // use until we return. Taken only now: a thread that ends inside ReceiveProc must not keep it.
    const CModuleLock running;
    CApcReference call;   // given back last: it keeps the object for the signal
    bool bSignal = false;
    {
        CAutoLock lock(&m_cs);
        call = std::move(m_runningCall);
        // Stored with m_bIdle, before the signal: the woken Call reads both under m_cs.
        m_hrResult = hr;
        m_bIdle = true;
        bSignal = std::exchange(m_bWaiting, false);
    }
    if (bSignal)
        m_evIdle.Set();
}

HRESULT CCallbackApc::Deliver(IZNTUserCallback *pCallback, BYTE *pData, const REFERENCE_TIME *prtStart,
                              LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown)
{
    if (prtStart != nullptr)
    {
        // Under m_cs, so that DetachStartTime can close the target for good.
        CAutoLock lock(&m_cs);
        if (m_prtLastSampleStart != nullptr)
            m_prtLastSampleStart->store(*prtStart);
    }
    return pCallback->ReceiveProc(reinterpret_cast<LONG_PTR>(pData), lWidth, lHeight, lBitCount, lSize,
                                  bTopDown);
}

LRESULT CALLBACK CCallbackApc::ApcWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_APC_CALL && uMsg != WM_APC_CLOSE)
        return DefWindowProcA(hwnd, uMsg, wParam, lParam);
    // Only the marshaller that owns this window is acted on; anything else is a stray message.
    if (lParam == 0 || GetWindowLongPtrA(hwnd, GWLP_USERDATA) != lParam)
        return 0;
    auto *pApc = reinterpret_cast<CCallbackApc *>(lParam);
    if (uMsg == WM_APC_CALL)
    {
        pApc->HandlePostedCall();
    }
    else
    {
        // May free the marshaller, the module's last object: the module stays in use until we return.
        const CModuleLock running;
        pApc->m_lifetime.CloseMessageArrived();
    }
    return 0;
}
