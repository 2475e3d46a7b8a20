/*
 * Answers the IDispatch calls of an interface object by passing them to an ITypeInfo for m_iid.
 * CachedTypeInfo supplies it: the first call that needs it loads it from the module's type
 * library, and later calls reuse it. Each caller gets a reference of its own, which lasts for the
 * whole call.
 */
#include "automation/dispatch_helper.h"

#include "baseclasses/comptr.h"
#include "baseclasses/dll_entry.h"
#include "baseclasses/hresult.h"
#include "baseclasses/module.h"

namespace
{
HRESULT LoadTypeInfoFromModule(REFIID riid, ITypeInfo **ppTInfo)
{
    WCHAR path[MAX_PATH];
    RETURN_IF_FAILED(GetModulePathW(g_hInst, path));
    ComPtr<ITypeLib> typeLib;
    RETURN_IF_FAILED(LoadTypeLib(path, typeLib.Put()));
    return typeLib->GetTypeInfoOfGuid(riid, ppTInfo);
}
} // namespace

CDispatchHelper::CDispatchHelper(REFIID riidInterface) : m_iid(riidInterface) {}

CDispatchHelper::~CDispatchHelper()
{
    ReleaseTypeInfo();
}

void CDispatchHelper::ReleaseTypeInfo()
{
    ComPtr<ITypeInfo> cached;
    // The exchange empties the cache before the release, so a second call finds null and releases
    // nothing. Attach takes over the cache's reference without adding one.
    cached.Attach(m_pTypeInfo.exchange(nullptr));
}

HRESULT CDispatchHelper::CachedTypeInfo(ITypeInfo **ppTInfo)
{
    ITypeInfo *pCached = m_pTypeInfo.load();
    if (pCached == nullptr)
    {
        ComPtr<ITypeInfo> loaded;
        RETURN_IF_FAILED(LoadTypeInfoFromModule(m_iid, loaded.Put()));
        // The cache takes this reference unless another thread's load got there first.
        if (m_pTypeInfo.compare_exchange_strong(pCached, loaded.Get()))
            pCached = loaded.Detach();
    }
    // After a lost exchange pCached holds the other thread's pointer, and the copy in loaded is
    // released on leaving its block. This reference is the caller's, separate from the cache's.
    pCached->AddRef();
    *ppTInfo = pCached;
    return S_OK;
}

HRESULT CDispatchHelper::GetTypeInfoCount(UINT *pctinfo)
{
    RETURN_HR_IF(E_POINTER, pctinfo == nullptr);
    *pctinfo = 1;
    return S_OK;
}

HRESULT CDispatchHelper::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo **ppTInfo)
{
    RETURN_HR_IF(E_POINTER, ppTInfo == nullptr);
    *ppTInfo = nullptr;
    // Index 0 is the only one, matching the count of 1 from GetTypeInfoCount.
    RETURN_HR_IF(TYPE_E_ELEMENTNOTFOUND, iTInfo != 0);
    return CachedTypeInfo(ppTInfo);
}

HRESULT CDispatchHelper::GetIDsOfNames(REFIID, LPOLESTR *rgszNames, UINT cNames, LCID, DISPID *rgDispId)
{
    ComPtr<ITypeInfo> typeInfo;
    RETURN_IF_FAILED(CachedTypeInfo(typeInfo.Put()));
    return typeInfo->GetIDsOfNames(rgszNames, cNames, rgDispId);
}

HRESULT CDispatchHelper::Invoke(IDispatch *pInstance, DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                                UINT *puArgErr)
{
    // IDispatch reserves riid, which has to be IID_NULL; the test comes before any type library is
    // loaded.
    RETURN_HR_IF(DISP_E_UNKNOWNINTERFACE, !IsEqualIID(riid, IID_NULL));
    ComPtr<ITypeInfo> typeInfo;
    RETURN_IF_FAILED(CachedTypeInfo(typeInfo.Put()));
    return typeInfo->Invoke(pInstance, dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
}
