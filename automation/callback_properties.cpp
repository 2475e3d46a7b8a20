#include "callback_properties.h"

#include "baseclasses/hresult.h"

CCallbackProperties::CCallbackProperties(IVideoFilterOwner &owner) : m_owner(owner)
{
}

CCallbackProperties::~CCallbackProperties() = default;

STDMETHODIMP CCallbackProperties::QueryInterface(REFIID riid, void **ppv)
{
    return m_owner.OwningUnknown()->QueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CCallbackProperties::AddRef()
{
    return m_owner.OwningUnknown()->AddRef();
}

STDMETHODIMP_(ULONG) CCallbackProperties::Release()
{
    return m_owner.OwningUnknown()->Release();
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
    return m_owner.SetUserCallback(pUnk);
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
    *pVal = static_cast<double>(m_owner.GetCurrentMediaTime()) * 1e-7;
    return S_OK;
}

STDMETHODIMP CCallbackProperties::get_CurrentFramePosition(long *pVal)
{
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    m_owner.ComputeFramePosition(pVal);
    return S_OK;
}
