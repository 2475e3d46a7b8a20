#include "demo/filter_module.h"

#include "demo/error_text.h"
#include "demo/utf8.h"
#include "harness/module_path.h"
#include "zntcallback.h"

namespace
{
constexpr wchar_t kModuleName[] = L"ZNTCalBk2.dll";

using GetClassObjectFn = HRESULT(STDAPICALLTYPE *)(REFCLSID, REFIID, void **);

// The module's export as the type it has; GetProcAddress gives the generic one.
template <class Fn>
Fn ExportOf(HMODULE hModule, const char *pName)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, pName)));
}

// The file whose code implements the object: the module that holds its table of methods.
std::string FileOf(IUnknown *pObject)
{
    const void *pMethods = *reinterpret_cast<void *const *>(pObject);
    wchar_t path[MAX_PATH];
    return ModulePathAt(pMethods, path) ? Utf8FromWide(path) : "";
}

// The module's path beside this program.
std::wstring PathBesideProgram()
{
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length > 0 && length < MAX_PATH ? length : 0);
    const size_t slash = folder.find_last_of(L"\\/");
    folder.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return folder + kModuleName;
}
}   // namespace

CFilterModule::~CFilterModule()
{
    // A posted call still queued keeps an object of the module alive: then the module stays loaded
    // until the process ends.
    if (m_hModule && m_pfnCanUnloadNow != nullptr && m_pfnCanUnloadNow() != S_OK)
        m_hModule.Release();
}

HRESULT CFilterModule::CreateFilter(ComPtr<IBaseFilter> *pFilter, std::string *pWhy)
{
    HRESULT hr = CoCreateInstance(CLSID_ZNTCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  pFilter->PutVoid());
    if (SUCCEEDED(hr))
    {
        m_bRegistered = true;
        m_file = FileOf(pFilter->Get());
        return S_OK;
    }
    // A registered class that fails is worth saying: the installed module is broken or gone.
    if (hr != REGDB_E_CLASSNOTREG)
        m_registeredFailure = "the registered filter could not be made: " + ErrorText(hr);
    std::string why;
    hr = CreateFromFileBeside(pFilter, &why);
    if (FAILED(hr))
        *pWhy = (m_registeredFailure.empty() ? std::string("the filter's class is not registered")
                                             : m_registeredFailure) +
                ", and " + Utf8FromWide(PathBesideProgram()) + " " + why;
    return hr;
}

HRESULT CFilterModule::CreateFromFileBeside(ComPtr<IBaseFilter> *pFilter, std::string *pWhy)
{
    const std::wstring path = PathBesideProgram();
    m_hModule.Reset(LoadLibraryW(path.c_str()));
    if (!m_hModule)
    {
        const DWORD error = GetLastError();
        *pWhy = "cannot be loaded: " + ErrorText(HRESULT_FROM_WIN32(error));
        return HRESULT_FROM_WIN32(error);
    }
    const auto pfnGetClassObject = ExportOf<GetClassObjectFn>(m_hModule.Get(), "DllGetClassObject");
    m_pfnCanUnloadNow = ExportOf<CanUnloadNowFn>(m_hModule.Get(), "DllCanUnloadNow");
    if (pfnGetClassObject == nullptr || m_pfnCanUnloadNow == nullptr)
    {
        m_pfnCanUnloadNow = nullptr;
        m_hModule.Reset();
        *pWhy = "is no COM server (no DllGetClassObject or DllCanUnloadNow)";
        return E_NOINTERFACE;
    }
    ComPtr<IClassFactory> factory;
    HRESULT hr = pfnGetClassObject(CLSID_ZNTCallback, IID_IClassFactory, factory.PutVoid());
    if (SUCCEEDED(hr))
        hr = factory->CreateInstance(nullptr, IID_IBaseFilter, pFilter->PutVoid());
    if (FAILED(hr))
    {
        *pWhy = "does not make the filter: " + ErrorText(hr);
        return hr;
    }
    m_file = FileOf(pFilter->Get());
    return S_OK;
}
