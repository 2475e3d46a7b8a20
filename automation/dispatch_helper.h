// The IDispatch members shared by the filter's automation interface objects: type information
// read from the module's own type library (no registration needed), cached per object.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <atomic>

class CDispatchHelper
{
public:
    // riidInterface: the interface whose type information this object's IDispatch uses.
    explicit CDispatchHelper(REFIID riidInterface);
    ~CDispatchHelper();
    CDispatchHelper(const CDispatchHelper &) = delete;
    CDispatchHelper &operator=(const CDispatchHelper &) = delete;

    HRESULT GetTypeInfoCount(UINT *pctinfo);
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo);
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid, DISPID *rgDispId);
    // pInstance: the interface object itself, laid out as the type information describes.
    HRESULT Invoke(IDispatch *pInstance, DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr);

    // Gives up the cached type information; only while no IDispatch call runs (the owner's teardown).
    void ReleaseTypeInfo();

private:
    // One reference to the cached ITypeInfo, on first use; the next call loads again after a failure.
    HRESULT CachedTypeInfo(ITypeInfo **ppTInfo);

    const IID m_iid;
    // Written once by compare-exchange, so that two first calls at the same time keep one copy.
    std::atomic<ITypeInfo *> m_pTypeInfo{nullptr};
};
