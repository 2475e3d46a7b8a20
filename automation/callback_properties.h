// CCallbackProperties: the filter's IZNTCallback / IZNTCallback1 object. Lives inside the filter,
// delegates its IUnknown to the filter's owner and forwards every member to the filter. Any client
// thread calls it; only put_ReceiveProcObj takes a lock (the filter's m_csCallback, in the filter).
#pragma once

#include "automation/dispatch_helper.h"
#include "automation/filter_owner.h"
#include "zntcallback.h"

class CCallbackProperties : public IZNTCallback
{
public:
    explicit CCallbackProperties(IVideoFilterOwner &owner);
    CCallbackProperties(const CCallbackProperties &) = delete;
    CCallbackProperties &operator=(const CCallbackProperties &) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT *pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                               DISPID *rgDispId) override;
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS *pDispParams,
                        VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override;

    // IZNTCallback1
    STDMETHODIMP put_ReceiveProcObj(IUnknown *pUnk) override;
    STDMETHODIMP get_InputPalette(VARIANT *pVal) override;
    STDMETHODIMP put_OutputPalette(VARIANT newVal) override;
    STDMETHODIMP get_OutputPalette(VARIANT *pVal) override;

    // IZNTCallback
    STDMETHODIMP get_CurrentPosition(double *pVal) override;
    STDMETHODIMP get_CurrentFramePosition(long *pVal) override;

    virtual ~CCallbackProperties();

    // The filter's destructor gives up the cached type information here.
    void ReleaseTypeInfo();

private:
    IVideoFilterOwner &m_owner;   // the filter; outlives this object
    CDispatchHelper m_dispatch{IID_IZNTCallback};
};
