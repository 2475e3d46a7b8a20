#include "callback/callback_apc.h"

#include "baseclasses/hresult.h"

#include <utility>

namespace
{

// Serialises class registration, window creation, window destruction and class unregistration
// across marshallers on different threads: otherwise one marshaller could unregister the class
// between another's GetClassInfoA and CreateWindowExA.
CCritSec &WindowClassLock()
{
    static CCritSec s_cs;
    return s_cs;
}

// The module that holds the window procedure: the DLL, or the program when the core is linked in.
HINSTANCE CodeModule()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&CodeModule), &hModule);
    return hModule;
}

} // namespace

CCallbackApc::CCallbackApc(HINSTANCE hInstance)
    : CBaseObject("CCallbackApc"), m_hOwnerThread(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId())),
      m_dwOwnerThreadId(GetCurrentThreadId()), m_hInstance(hInstance != nullptr ? hInstance : CodeModule())
{
    CreateHiddenWindow();
}

CCallbackApc::~CCallbackApc()
{
    // Off the owner thread the window is already gone with its thread (Destroy).
    CAutoLock lock(&WindowClassLock());
    m_hwnd.Reset();
    // Fails harmlessly while another marshaller's window of the class exists.
    UnregisterClassA(APC_WINDOW_CLASS, m_hInstance);
}

void CCallbackApc::CreateHiddenWindow()
{
    CAutoLock lock(&WindowClassLock());
    WNDCLASSA wc{};
    if (!GetClassInfoA(m_hInstance, APC_WINDOW_CLASS, &wc))
    {
        wc = WNDCLASSA{};
        wc.lpfnWndProc = ApcWndProc;
        wc.hInstance = m_hInstance;
        wc.lpszClassName = APC_WINDOW_CLASS;
        // A failure shows as a window that cannot be created.
        RegisterClassA(&wc);
    }
    m_hwnd.Reset(CreateWindowExA(0, APC_WINDOW_CLASS, APC_WINDOW_TITLE, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, m_hInstance, nullptr));
    // Lets the window procedure tell our own messages from stray ones.
    if (m_hwnd)
        SetWindowLongPtrA(m_hwnd.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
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

LONG CCallbackApc::AddRef()
{
    return InterlockedIncrement(&m_cRef);
}

LONG CCallbackApc::Release()
{
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0)
        Destroy();
    return cRef;
}

bool CCallbackApc::OwnerThreadHasEnded() const
{
    return m_hOwnerThread && WaitForSingleObject(m_hOwnerThread.Get(), 0) == WAIT_OBJECT_0;
}

void CCallbackApc::Destroy()
{
    const bool bOnOwner = GetCurrentThreadId() == m_dwOwnerThreadId;
    const bool bOwnerEnded = !bOnOwner && OwnerThreadHasEnded();
    ComPtr<IZNTUserCallback> callback;
    ComPtr<IUnknown> bufferOwner;   // given back after the sample
    ComPtr<IMediaSample> sample;
    HWND hwndToClose = nullptr;
    bool bWatched = false;
    HANDLE hWait = nullptr;
    {
        CAutoLock lock(&m_cs);
        m_bNoRefs = true;
        // The end of the owner thread is being handled: its callback frees us when it is done.
        if (m_watch == Watch::Ending)
            return;
        if (bOwnerEnded)
            m_hwnd.Release();   // the system destroyed the window with its thread
        if (m_hwnd && !bOnOwner)
        {
            // Only the owner thread can destroy its window: give the client's objects back now and
            // let the owner's next dispatch, or the end of that thread, free the rest.
            callback = std::move(m_pCallback);
            sample = std::move(m_pSample);
            bufferOwner = std::move(m_pBufferOwner);
            StartWatchLocked();
            bWatched = m_watch == Watch::Watching;
            hwndToClose = m_hwnd.Get();
        }
        else if (m_watch == Watch::Watching)
        {
            m_watch = Watch::Cancelled;
            hWait = std::exchange(m_hThreadWait, nullptr);
        }
    }
    if (hwndToClose != nullptr)
    {
        // From here on the close message or the end of the owner thread frees the object.
        if (PostMessageA(hwndToClose, WM_APC_CLOSE, 0, reinterpret_cast<LPARAM>(this)) || bWatched)
            return;
        // The thread has just ended, and no wait on it could be registered.
        m_hwnd.Release();
    }
    // Waits for a callback of the wait that has started: it finds the watch cancelled and returns.
    if (hWait != nullptr)
        UnregisterWaitEx(hWait, INVALID_HANDLE_VALUE);
    delete this;
}

// Under m_cs. Registering the wait while holding m_cs keeps its callback (which takes m_cs first)
// from reading m_hThreadWait before it is stored.
void CCallbackApc::StartWatchLocked()
{
    if (m_watch != Watch::None || !m_hOwnerThread)
        return;
    if (RegisterWaitForSingleObject(&m_hThreadWait, m_hOwnerThread.Get(), OnOwnerThreadEnded, this, INFINITE,
                                    WT_EXECUTEONLYONCE))
        m_watch = Watch::Watching;
}

void CCallbackApc::CloseOnOwnerThread()
{
    // The owner thread runs this, so the wait on its end cannot fire now: take it back, then free.
    HANDLE hWait = nullptr;
    {
        CAutoLock lock(&m_cs);
        if (!m_bNoRefs)
            return;
        if (m_watch == Watch::Watching)
        {
            m_watch = Watch::Cancelled;
            hWait = std::exchange(m_hThreadWait, nullptr);
        }
    }
    if (hWait != nullptr)
        UnregisterWaitEx(hWait, INVALID_HANDLE_VALUE);
    delete this;
}

void CALLBACK CCallbackApc::OnOwnerThreadEnded(void *pContext, BOOLEAN)
{
    static_cast<CCallbackApc *>(pContext)->OwnerThreadEnded();
}

// On a thread-pool thread, once the owner thread has ended: its window, a call queued to it and a
// close message posted to it are gone with it.
void CCallbackApc::OwnerThreadEnded()
{
    HANDLE hWait = nullptr;
    {
        CAutoLock lock(&m_cs);
        if (m_watch != Watch::Watching)
            return;   // cancelled: the canceller waits for this callback to return
        m_watch = Watch::Ending;
        hWait = std::exchange(m_hThreadWait, nullptr);
        m_hwnd.Release();
    }
    // Not waiting for this very callback to return: it is the one running.
    UnregisterWaitEx(hWait, nullptr);
    // A call that can never run gives back its frame and reference (which may be the last).
    GiveUpPostedCall(false);
    bool bDelete = false;
    {
        CAutoLock lock(&m_cs);
        m_watch = Watch::Ended;
        bDelete = m_bNoRefs;
    }
    if (bDelete)
        delete this;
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
    if (GetCurrentThreadId() == m_dwOwnerThreadId)
        return CallDirect(pSample, lWidth, lHeight, lBitCount, lSize, bTopDown);
    return CallPosted(pSample, lWidth, lHeight, lBitCount, lSize, bTopDown, pBufferOwner);
}

HRESULT CCallbackApc::CallDirect(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                 LONG bTopDown)
{
    {
        CAutoLock lock(&m_cs);
        if (!m_bIdle || !m_hwnd)
            return VDCALBK_ERR_DROP;
        InterlockedIncrement(&m_cRef);
        // Nobody waits for a direct call: the flag alone marks it outstanding, no kernel call.
        m_bIdle = false;
    }
    const HRESULT hr = Deliver(pSample, lWidth, lHeight, lBitCount, lSize, bTopDown);
    {
        CAutoLock lock(&m_cs);
        m_bIdle = true;
    }
    Release();
    return hr;
}

HRESULT CCallbackApc::CallPosted(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                 LONG bTopDown, IUnknown *pBufferOwner)
{
    bool bDrop = false;
    HWND hwnd = nullptr;
    {
        CAutoLock lock(&m_cs);
        hwnd = m_hwnd.Get();
        bDrop = !m_bIdle || hwnd == nullptr;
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
            m_bPosted = true;
            m_bIdle = false;
            // Before the post: the call may end before our wait begins.
            m_bWaiting = true;
            // Once per marshaller: a call queued to an owner thread that ends unpumped is given back.
            StartWatchLocked();
            // One reference for the posted call, one that keeps this object for our own wait.
            InterlockedIncrement(&m_cRef);
            InterlockedIncrement(&m_cRef);
        }
    }
    if (bDrop)
    {
        // A call queued to an owner thread that has ended would keep every later frame out.
        GiveUpPostedCall(true);
        return VDCALBK_ERR_DROP;
    }

    HRESULT hr = VDCALBK_ERR_DROP;
    if (PostMessageA(hwnd, WM_APC_CALL, 0, reinterpret_cast<LPARAM>(this)))
    {
        hr = WaitForPostedCall();
    }
    else
    {
        // The message will never arrive: give the call up at once, so later frames are handed over.
        // Its signal then finds no waiter, and only wakes the next wait early.
        GiveUpPostedCall(false);
    }
    Release();
    return hr;
}

// At most 500 ms in all. A wake tells only that some posted call has ended: a call whose waiter
// gave up just before it ended signals afterwards, so each wake tests m_bIdle, the call's own state.
HRESULT CCallbackApc::WaitForPostedCall()
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        const DWORD elapsed = GetTickCount() - start;
        const DWORD remaining = elapsed < APC_CALL_TIMEOUT_MS ? APC_CALL_TIMEOUT_MS - elapsed : 0;
        const bool bSignalled = m_evIdle.Wait(remaining);
        CAutoLock lock(&m_cs);
        // A call that finished after the wait ran out still counts.
        if (m_bIdle)
            return m_hrResult;
        if (!bSignalled)
        {
            // Given up: the call's end will signal nobody.
            m_bWaiting = false;
            return VDCALBK_ERR_DROP;
        }
    }
}

// Ends a posted call on behalf of a message that will never be handled: any posted call, or with
// bOnlyIfLost one whose window (and so its owner thread) is gone. The owner thread's
// HandlePostedCall and this exclude each other through m_bPosted, so the call's reference is given
// back exactly once.
void CCallbackApc::GiveUpPostedCall(bool bOnlyIfLost)
{
    ComPtr<IUnknown> bufferOwner;   // given back after the sample
    ComPtr<IMediaSample> sample;
    bool bSignal = false;
    {
        CAutoLock lock(&m_cs);
        if (!m_bPosted || (bOnlyIfLost && IsWindow(m_hwnd.Get())))
            return;
        m_bPosted = false;
        sample = std::move(m_pSample);
        bufferOwner = std::move(m_pBufferOwner);
        // A Call still waiting for it counts the frame as dropped, not as a failure of the stream.
        m_hrResult = VDCALBK_ERR_DROP;
        m_bIdle = true;
        bSignal = std::exchange(m_bWaiting, false);
    }
    if (bSignal)
        m_evIdle.Set();
    sample = nullptr;
    Release();
}

void CCallbackApc::HandlePostedCall()
{
    ComPtr<IUnknown> bufferOwner;   // given back after the sample
    ComPtr<IMediaSample> sample;
    LONG lWidth = 0, lHeight = 0, lBitCount = 0, lSize = 0, bTopDown = 0;
    bool bDeliver = false;
    {
        CAutoLock lock(&m_cs);
        if (!m_bPosted)
            return;
        m_bPosted = false;
        // Without a callback, or after Shutdown cancelled the call, there is nothing to run.
        bDeliver = m_pCallback && m_pSample;
        sample = std::move(m_pSample);
        bufferOwner = std::move(m_pBufferOwner);
        lWidth = m_lWidth;
        lHeight = m_lHeight;
        lBitCount = m_lBitCount;
        lSize = m_lSize;
        bTopDown = m_bTopDown;
    }
    HRESULT hr = E_FAIL;
    if (bDeliver)
        hr = Deliver(sample.Get(), lWidth, lHeight, lBitCount, lSize, bTopDown);
    // The frame goes back before the waiting Call can return it downstream.
    sample = nullptr;
    bool bSignal = false;
    {
        CAutoLock lock(&m_cs);
        // Stored with m_bIdle, before the signal: the woken Call reads both under m_cs.
        m_hrResult = hr;
        m_bIdle = true;
        bSignal = std::exchange(m_bWaiting, false);
    }
    // Our reference, given back only below, keeps the object for the signal.
    if (bSignal)
        m_evIdle.Set();
    Release();
}

HRESULT CCallbackApc::Deliver(IMediaSample *pSample, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                              LONG bTopDown)
{
    // Our own reference: ReceiveProc may replace the callback or shut us down while it runs.
    ComPtr<IZNTUserCallback> callback;
    bool bWantsTime = false;
    {
        CAutoLock lock(&m_cs);
        callback = m_pCallback;
        bWantsTime = m_prtLastSampleStart != nullptr;
    }
    if (!callback)
        return S_OK;
    BYTE *pData = nullptr;
    RETURN_IF_FAILED(pSample->GetPointer(&pData));
    REFERENCE_TIME rtStart = 0, rtStop = 0;
    if (bWantsTime && SUCCEEDED(pSample->GetTime(&rtStart, &rtStop)))
    {
        // Under m_cs, so that DetachStartTime can close the target for good.
        CAutoLock lock(&m_cs);
        if (m_prtLastSampleStart != nullptr)
            m_prtLastSampleStart->store(rtStart);
    }
    return callback->ReceiveProc(static_cast<LONG>(reinterpret_cast<LONG_PTR>(pData)), lWidth, lHeight,
                                 lBitCount, lSize, bTopDown);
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
        pApc->HandlePostedCall();
    else
        pApc->CloseOnOwnerThread();
    return 0;
}
