/*
 * Makes the filter through COM and, when that fails for whatever reason, from the DLL beside the
 * program through its class factory. A held m_besideProgram marks the second way and keeps that
 * DLL loaded. The filter must therefore be released before this object is destroyed.
 */
#include "demo/filter_module.h"

#include "demo/error_text.h"
#include "demo/utf8.h"
#include "harness/module_path.h"
#include "zntcallback.h"

namespace
{
constexpr wchar_t kModuleName[] = L"ZNTCalBk2.dll";
}   // namespace

// The check has to come before the member's own destructor, which runs after this body.
CFilterModule::~CFilterModule()
{
    // A posted call still queued keeps an object of the module alive: then the module stays loaded
    // until the process ends.
    if (m_besideProgram && m_besideProgram->CanUnloadNow() != S_OK)
        m_besideProgram->KeepLoaded();
}

HRESULT CFilterModule::CreateFilter(ComPtr<IBaseFilter> *pFilter, std::string *pWhy)
{
    HRESULT hr = CoCreateInstance(CLSID_ZNTCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  pFilter->PutVoid());
    if (SUCCEEDED(hr))
    {
        // The path is looked up from the object made, so it names the module really in use.
        m_file = Utf8FromWide(ModulePathOfObject(pFilter->Get()));
        return S_OK;
    }
    // A registered class that fails is worth saying: the installed module is broken or gone.
    if (hr != REGDB_E_CLASSNOTREG)
        m_registeredFailure = "the registered filter could not be made: " + ErrorText(hr);
    // Kept apart from *pWhy, which is written only when both ways fail; a registered failure stays
    // readable even if the fallback works.
    std::string why;
    hr = CreateFromFileBeside(pFilter, &why);
    if (FAILED(hr))
        *pWhy = (m_registeredFailure.empty() ? std::string("the filter's class is not registered")
                                             : m_registeredFailure) +
                ", and " + Utf8FromWide(ProgramDirectory() + kModuleName) + " " + why;
    return hr;
}

HRESULT CFilterModule::CreateFromFileBeside(ComPtr<IBaseFilter> *pFilter, std::string *pWhy)
{
    m_besideProgram.emplace(kModuleName);
    if (!m_besideProgram->Loaded())
    {
        // Read before the reset, which destroys the object holding the error.
        const HRESULT hr = HRESULT_FROM_WIN32(m_besideProgram->LoadError());
        m_besideProgram.reset();
        *pWhy = "cannot be loaded: " + ErrorText(hr);
        return hr;
    }
    if (!m_besideProgram->IsComServer())
    {
        m_besideProgram.reset();
        *pWhy = "is no COM server (no DllGetClassObject or DllCanUnloadNow)";
        return E_NOINTERFACE;
    }
    ComPtr<IClassFactory> factory;
    HRESULT hr = m_besideProgram->GetClassObject(CLSID_ZNTCallback, IID_IClassFactory, factory.PutVoid());
    if (SUCCEEDED(hr))
        hr = factory->CreateInstance(nullptr, IID_IBaseFilter, pFilter->PutVoid());
    // No reset here: factory still points into the module until this function returns.
    if (FAILED(hr))
    {
        *pWhy = "does not make the filter: " + ErrorText(hr);
        return hr;
    }
    m_file = Utf8FromWide(ModulePathOfObject(pFilter->Get()));
    return S_OK;
}
