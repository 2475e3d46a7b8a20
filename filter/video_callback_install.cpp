// Installing and replacing the client's callback of CVideoCallbackFilter, on any client thread
// (through the IZNTCallback object), under m_csCallback, which the frame step holds throughout.
#include "video_callback_filter.h"

#include "baseclasses/module.h"
#include "callback/callback_apc.h"

#include <new>

HRESULT CVideoCallbackFilter::SetUserCallback(IUnknown *pUnk)
{
    CAutoLock lock(&m_csCallback);
    if (m_bInTransform)
    {
        // Only a ReceiveProc on the streaming thread itself gets here (the frame step holds the
        // lock): the frame step installs the replacement when it ends.
        m_bReplacePending = TRUE;
        m_pPendingCallback = nullptr;
        if (pUnk != nullptr)
            RETURN_IF_FAILED(pUnk->QueryInterface(IID_IZNTUserCallback, m_pPendingCallback.PutVoid()));
        return S_OK;
    }

    if (m_pApc)
    {
        // After this a queued call never reaches the old callback; a running one may finish.
        m_pApc.Detach()->Shutdown();   // Shutdown gives up the filter's reference
    }
    m_pUserCallback = nullptr;
    if (pUnk == nullptr)
        return S_OK;
    RETURN_IF_FAILED(pUnk->QueryInterface(IID_IZNTUserCallback, m_pUserCallback.PutVoid()));
    // Created on this thread, which thereby receives every later call.
    auto *pApc = new (std::nothrow) CCallbackApc(g_hModule);
    if (pApc == nullptr)
    {
        m_pUserCallback = nullptr;
        return E_OUTOFMEMORY;
    }
    m_pApc.Attach(pApc);   // created with one reference
    pApc->SetCallback(m_pUserCallback.Get(), &m_rtLastSampleStart);
    return S_OK;
}
