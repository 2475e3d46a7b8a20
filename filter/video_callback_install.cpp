// Installing and replacing the client's callback of CVideoCallbackFilter, on any client thread
// (through the IZNTCallback object), under m_csCallback, which the frame step holds throughout.
#include "video_callback_filter.h"

#include "baseclasses/module.h"
#include "callback/callback_apc.h"

#include <new>
#include <utility>

HRESULT CVideoCallbackFilter::SetUserCallback(IUnknown *pUnk)
{
    CAutoLock lock(&m_csCallback);
    // The lock is re-entrant, and the object's QueryInterface may set a callback itself: the object
    // is queried into a local first, and this call, which ends last, replaces what that one set.
    ComPtr<IZNTUserCallback> callback;
    if (m_bInTransform)
    {
        // Only a ReceiveProc on the streaming thread itself gets here (the frame step holds the
        // lock): the frame step installs the replacement when it ends.
        m_bReplacePending = TRUE;
        m_pPendingCallback = nullptr;
        const HRESULT hr =
            pUnk != nullptr ? pUnk->QueryInterface(IID_IZNTUserCallback, callback.PutVoid()) : S_OK;
        m_pPendingCallback = std::move(callback);
        return FAILED(hr) ? hr : S_OK;
    }

    const auto dropCallback = [this]() REQUIRES(m_csCallback) {
        if (m_pApc)
        {
            // After this a queued call never reaches the old callback; a running one may finish.
            m_pApc.Detach()->Shutdown();   // Shutdown gives up the filter's reference
        }
        m_pUserCallback = nullptr;
    };
    if (pUnk == nullptr)
    {
        dropCallback();
        return S_OK;
    }
    // Made first, on this thread, which thereby receives every later call: a marshaller that cannot
    // be made (no memory, no window) leaves the installed callback as it was.
    ComPtr<CCallbackApc> apc;
    apc.Attach(new (std::nothrow) CCallbackApc(g_hModule));   // created with one reference
    RETURN_HR_IF(E_OUTOFMEMORY, !apc);
    RETURN_IF_FAILED(apc->Created());
    dropCallback();
    const HRESULT hr = pUnk->QueryInterface(IID_IZNTUserCallback, callback.PutVoid());
    dropCallback();
    RETURN_IF_FAILED(hr);
    m_pUserCallback = std::move(callback);
    m_pApc.Attach(apc.Detach());
    m_pApc->SetCallback(m_pUserCallback.Get(), &m_rtLastSampleStart);
    return S_OK;
}
