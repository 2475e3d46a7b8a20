// CAutomationObject<Interface>: what the filter's automation interface objects share. IUnknown goes
// to the filter's owning unknown, IDispatch to a CDispatchHelper with the type information of one
// interface. The object lives inside the filter and reaches it only through IVideoFilterOwner.
#pragma once

#include "automation/dispatch_helper.h"
#include "automation/filter_owner.h"

template <class Interface>
class CAutomationObject : public Interface
{
public:
    CAutomationObject(const CAutomationObject &) = delete;
    CAutomationObject &operator=(const CAutomationObject &) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        return m_owner.OwningUnknown()->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner.OwningUnknown()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner.OwningUnknown()->Release(); }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT *pctinfo) override { return m_dispatch.GetTypeInfoCount(pctinfo); }
    STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) override
    {
        return m_dispatch.GetTypeInfo(iTInfo, lcid, ppTInfo);
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                               DISPID *rgDispId) override
    {
        return m_dispatch.GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
    }
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS *pDispParams,
                        VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override
    {
        return m_dispatch.Invoke(this, dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo,
                                 puArgErr);
    }

    // The filter's destructor gives up the cached type information here.
    void ReleaseTypeInfo() { m_dispatch.ReleaseTypeInfo(); }

protected:
    // riidTypeInfo: the interface whose type information IDispatch uses.
    CAutomationObject(IVideoFilterOwner &owner, REFIID riidTypeInfo)
        : m_owner(owner), m_dispatch(riidTypeInfo)
    {
    }
    ~CAutomationObject() = default;

    IVideoFilterOwner &m_owner;   // the filter; outlives this object

private:
    CDispatchHelper m_dispatch;
};
