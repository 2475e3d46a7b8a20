/*
 * Keeps the module's count of live objects and each object's reference count, and routes an
 * aggregated object's interfaces to its outer unknown.
 */
#include "unknown.h"

std::atomic<LONG> CBaseObject::m_cObjects{0};

CBaseObject::CBaseObject(LPCSTR pName) : m_pName(pName)
{
    ++m_cObjects;
}

CBaseObject::~CBaseObject()
{
    --m_cObjects;
}

CUnknown::CUnknown(LPCSTR pName, IUnknown *pUnkOuter)
    : CBaseObject(pName),
      m_pUnknown(pUnkOuter != nullptr
                     ? pUnkOuter
                     : reinterpret_cast<IUnknown *>(static_cast<INonDelegatingUnknown *>(this)))
{
}

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    // Answers with the object's own unknown even when aggregated: the outer object holds the inner
    // one through it, and delegating would loop back to the outer.
    if (IsEqualIID(riid, IID_IUnknown))
        return GetInterface(reinterpret_cast<IUnknown *>(static_cast<INonDelegatingUnknown *>(this)), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(++m_cRef);
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease()
{
    // Copied to a local because the members are gone after the delete.
    const LONG cRef = --m_cRef;
    if (cRef == 0)
    {
        // Guards against a destructor that takes and gives back a reference to itself.
        m_cRef = 1;
        delete this;
    }
    return static_cast<ULONG>(cRef);
}

HRESULT GetInterface(IUnknown *p, void **ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = p;
    if (p == nullptr)
        return E_NOINTERFACE;
    p->AddRef();
    return S_OK;
}
