// The factory table through which COM creates the module's classes, the class factory serving one
// entry, and the functions behind DllGetClassObject and DllCanUnloadNow. Any thread may enter.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <atomic>

#include "baseclasses/unknown.h"

struct AMOVIESETUP_FILTER;

// Returns the new object's non-delegating unknown, or null; may store a failure in *phr.
typedef CUnknown *(WINAPI *LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT *phr);
// Called with TRUE at process attach and FALSE at process detach.
typedef void(WINAPI *LPFNInitRoutine)(BOOL bLoading, const CLSID *rclsid);

class CFactoryTemplate
{
public:
    const WCHAR *m_Name;
    const CLSID *m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER *m_pAMovieSetup_Filter;

    bool IsClassID(REFCLSID rclsid) const { return IsEqualCLSID(*m_ClsID, rclsid) != FALSE; }
    CUnknown *CreateInstance(LPUNKNOWN pUnkOuter, HRESULT *phr) const { return m_lpfnNew(pUnkOuter, phr); }
};

// Defined once per module (the DLL's table, or a test program's own).
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

class CClassFactory : public IClassFactory, public CBaseObject
{
public:
    explicit CClassFactory(const CFactoryTemplate *pTemplate);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IClassFactory
    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void **ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    // A count of zero or below is unlocked.
    static bool IsLocked() { return m_cLocked.load() > 0; }

private:
    // Interlocked although COM allows unsynchronised use: the classes are registered "Both", so
    // factories are shared between apartments and a torn count would free one twice.
    static std::atomic<LONG> m_cLocked;
    std::atomic<LONG> m_cRef{0};
    const CFactoryTemplate *const m_pTemplate;
};

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv);
// S_OK only with no factory locked, no object alive and no module lock (module_lock.h) held.
STDAPI DllCanUnloadNow();
