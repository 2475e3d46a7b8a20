#include "callback_properties.h"

#include "callback/callback_apc.h"
#include "filter/video_callback_filter.h"
#include "baseclasses/module.h"

#include <new>

CCallbackProperties::CCallbackProperties(CVideoCallbackFilter *pFilter) : m_pFilter(pFilter)
{
}

CCallbackProperties::~CCallbackProperties() = default;

STDMETHODIMP CCallbackProperties::QueryInterface(REFIID riid, void **ppv)
{
    return m_pFilter->GetOwner()->QueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CCallbackProperties::AddRef()
{
    return m_pFilter->GetOwner()->AddRef();
}

STDMETHODIMP_(ULONG) CCallbackProperties::Release()
{
    return m_pFilter->GetOwner()->Release();
}

STDMETHODIMP CCallbackProperties::GetTypeInfoCount(UINT *pctinfo)
{
    return m_dispatch.GetTypeInfoCount(pctinfo);
}

STDMETHODIMP CCallbackProperties::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo)
{
    return m_dispatch.GetTypeInfo(iTInfo, lcid, ppTInfo);
}

STDMETHODIMP CCallbackProperties::GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                                                DISPID *rgDispId)
{
    return m_dispatch.GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
}

STDMETHODIMP CCallbackProperties::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                         DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                                         UINT *puArgErr)
{
    return m_dispatch.Invoke(this, dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo,
                             puArgErr);
}

void CCallbackProperties::ReleaseTypeInfo()
{
    m_dispatch.ReleaseTypeInfo();
}

STDMETHODIMP CCallbackProperties::put_ReceiveProcObj(IUnknown *pUnk)
{
    CVideoCallbackFilter &filter = *m_pFilter;
    CAutoLock lock(&filter.m_csCallback);
    if (filter.m_bInTransform)
    {
        // Only a ReceiveProc on the streaming thread itself gets here (the frame step holds the
        // lock): the frame step installs the replacement when it ends.
        filter.m_bReplacePending = TRUE;
        filter.m_pPendingCallback = nullptr;
        if (pUnk != nullptr)
            RETURN_IF_FAILED(pUnk->QueryInterface(IID_IZNTUserCallback, filter.m_pPendingCallback.PutVoid()));
        return S_OK;
    }

    if (filter.m_pApc)
    {
        // After this a queued call never reaches the old callback; a running one may finish.
        filter.m_pApc.Detach()->Shutdown();   // Shutdown gives up the filter's reference
    }
    filter.m_pUserCallback = nullptr;
    if (pUnk == nullptr)
        return S_OK;
    RETURN_IF_FAILED(pUnk->QueryInterface(IID_IZNTUserCallback, filter.m_pUserCallback.PutVoid()));
    // Created on this thread, which thereby receives every later call.
    auto *pApc = new (std::nothrow) CCallbackApc(g_hModule);
    if (pApc == nullptr)
    {
        filter.m_pUserCallback = nullptr;
        return E_OUTOFMEMORY;
    }
    filter.m_pApc.Attach(pApc);   // created with one reference
    pApc->SetCallback(filter.m_pUserCallback.Get(), &filter.m_rtLastSampleStart);
    return S_OK;
}

STDMETHODIMP CCallbackProperties::get_InputPalette(VARIANT *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CCallbackProperties::put_OutputPalette(VARIANT)
{
    return E_NOTIMPL;
}

STDMETHODIMP CCallbackProperties::get_OutputPalette(VARIANT *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CCallbackProperties::get_CurrentPosition(double *pVal)
{
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    *pVal = static_cast<double>(m_pFilter->GetCurrentMediaTime()) * 1e-7;
    return S_OK;
}

STDMETHODIMP CCallbackProperties::get_CurrentFramePosition(long *pVal)
{
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    m_pFilter->ComputeFramePosition(pVal);
    return S_OK;
}
