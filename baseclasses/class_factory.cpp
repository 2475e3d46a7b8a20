#include "baseclasses/class_factory.h"

#include <new>

#include "baseclasses/module_lock.h"

// One count for the whole module, shared by its factories, so a lock outlives the factory it was
// taken through.
std::atomic<LONG> CClassFactory::m_cLocked{0};

CClassFactory::CClassFactory(const CFactoryTemplate *pTemplate)
    : CBaseObject("Class Factory"), m_pTemplate(pTemplate)
{
}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void **ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory *>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef()
{
    return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) CClassFactory::Release()
{
    const LONG cRef = --m_cRef;
    if (cRef == 0)
        delete this;
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void **ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    // An aggregated object can only hand out its inner unknown.
    if (pUnkOuter != nullptr && !IsEqualIID(riid, IID_IUnknown))
        return E_NOINTERFACE;

    HRESULT hr = S_OK;
    CUnknown *pObject = m_pTemplate->CreateInstance(pUnkOuter, &hr);
    // A creation function that returns null without storing a failure is taken to have run out of
    // memory.
    if (pObject == nullptr)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    // No reference has been taken yet, so the object is deleted directly and not released.
    if (FAILED(hr))
    {
        delete pObject;
        return hr;
    }
    // The query takes the reference that keeps the object; a failed one lets it go back to zero.
    pObject->NonDelegatingAddRef();
    // On success the query adds the caller's reference to the temporary one, and the release below
    // leaves just the caller's.
    hr = pObject->NonDelegatingQueryInterface(riid, ppv);
    pObject->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock)
{
    if (fLock)
        ++m_cLocked;
    else
        --m_cLocked;
    return S_OK;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    // The interface is tested before the class, as callers of this module have always seen.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i)
    {
        const CFactoryTemplate *pTemplate = &g_Templates[i];
        if (!pTemplate->IsClassID(rclsid))
            continue;
        auto *pFactory = new (std::nothrow) CClassFactory(pTemplate);
        if (pFactory == nullptr)
            return E_OUTOFMEMORY;
        // A factory starts with a count of zero; this reference belongs to the caller.
        pFactory->AddRef();
        *ppv = static_cast<IClassFactory *>(pFactory);
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow()
{
    return CClassFactory::IsLocked() || CBaseObject::ObjectsActive() != 0 || CModuleLock::AnyHeld() ? S_FALSE
                                                                                                    : S_OK;
}
