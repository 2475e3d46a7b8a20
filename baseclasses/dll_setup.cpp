#include "baseclasses/dll_setup.h"

#include <objbase.h>
#include <uuids.h>

#include "baseclasses/class_factory.h"
#include "baseclasses/comptr.h"
#include "baseclasses/dll_entry.h"
#include "baseclasses/hresult.h"
#include "baseclasses/unique_handle.h"
#include "baseclasses/module.h"

namespace
{
// What the filter mapper answers for a filter it does not know.
constexpr HRESULT kFilterNotRegistered = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

HRESULT DefaultCreateFilterMapper(REFCLSID rclsid, REFIID riid, void **ppv)
{
    return CoCreateInstance(rclsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
}

CreateFilterMapperFn s_pfnCreateFilterMapper = DefaultCreateFilterMapper;

HRESULT RegisterServer(const CFactoryTemplate &entry, LPCWSTR pModulePath)
{
    WCHAR keyName[48];
    RETURN_IF_FAILED(GuidKeyName(L"CLSID\\", *entry.m_ClsID, keyName));
    UniqueRegKey classKey;
    RETURN_IF_FAILED(CreateRegistryKey(HKEY_CLASSES_ROOT, keyName, &classKey));
    RETURN_IF_FAILED(SetRegistryString(classKey.Get(), nullptr, entry.m_Name));
    UniqueRegKey serverKey;
    RETURN_IF_FAILED(CreateRegistryKey(classKey.Get(), L"InprocServer32", &serverKey));
    RETURN_IF_FAILED(SetRegistryString(serverKey.Get(), nullptr, pModulePath));
    return SetRegistryString(serverKey.Get(), L"ThreadingModel", L"Both");
}

HRESULT UnregisterServer(const CFactoryTemplate &entry)
{
    WCHAR keyName[48];
    // Without the class's own name there is nothing to delete: "CLSID\\" alone is every class.
    RETURN_IF_FAILED(GuidKeyName(L"CLSID\\", *entry.m_ClsID, keyName));
    // A class that is not registered is nothing to remove.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, keyName);
    return S_OK;
}

// Removing a filter the mapper does not know has already reached its goal, so unregistering twice
// succeeds.
HRESULT CountMissingAsDone(HRESULT hr)
{
    return hr == kFilterNotRegistered ? S_OK : hr;
}

HRESULT SetupFilter2(IFilterMapper2 *pMapper, const AMOVIESETUP_FILTER &setup, BOOL bRegister)
{
    // Runs when registering too, so an earlier registration is cleared first. Its result counts
    // only when unregistering; otherwise RegisterFilter replaces it.
    HRESULT hr = pMapper->UnregisterFilter(nullptr, nullptr, *setup.clsID);
    if (bRegister)
    {
        REGFILTER2 rf2{};
        rf2.dwVersion = 1;
        rf2.dwMerit = setup.dwMerit;
        rf2.cPins = setup.nPins;
        rf2.rgPins = setup.lpPin;
        // The null category and instance match those given to UnregisterFilter above, so both
        // calls address the same entry.
        hr = pMapper->RegisterFilter(*setup.clsID, setup.strName, nullptr, nullptr, nullptr, &rf2);
    }
    return CountMissingAsDone(hr);
}

HRESULT RegisterPins(IFilterMapper *pMapper, const AMOVIESETUP_FILTER &setup)
{
    for (UINT i = 0; i < setup.nPins; ++i)
    {
        const AMOVIESETUP_PIN &pin = setup.lpPin[i];
        // RegisterPin takes the class id by value, so a pin with no particular peer passes
        // CLSID_NULL.
        const CLSID connectsTo = pin.clsConnectsToFilter != nullptr ? *pin.clsConnectsToFilter : CLSID_NULL;
        RETURN_IF_FAILED(pMapper->RegisterPin(*setup.clsID, pin.strName, pin.bRendered, pin.bOutput,
                                              pin.bZero, pin.bMany, connectsTo, pin.strConnectsToPin));
        for (UINT j = 0; j < pin.nMediaTypes; ++j)
        {
            const AMOVIESETUP_MEDIATYPE &type = pin.lpMediaType[j];
            // Types are attached to a pin by filter id and pin name, so the pin itself has to be
            // registered first.
            RETURN_IF_FAILED(
                pMapper->RegisterPinType(*setup.clsID, pin.strName, *type.clsMajorType, *type.clsMinorType));
        }
    }
    return S_OK;
}

HRESULT SetupFilter1(IFilterMapper *pMapper, const AMOVIESETUP_FILTER &setup, BOOL bRegister)
{
    HRESULT hr = pMapper->UnregisterFilter(*setup.clsID);
    if (bRegister)
    {
        // This interface takes the filter without its pins; they follow in separate calls once the
        // filter is known.
        hr = pMapper->RegisterFilter(*setup.clsID, setup.strName, setup.dwMerit);
        if (SUCCEEDED(hr))
            hr = RegisterPins(pMapper, setup);
    }
    return CountMissingAsDone(hr);
}

// Every entry with setup data, in table order, through whichever mapper could be created.
HRESULT SetupFilters(BOOL bRegister)
{
    ComPtr<IFilterMapper2> mapper2;
    ComPtr<IFilterMapper> mapper1;
    HRESULT hr = CreateFilterMapper(CLSID_FilterMapper2, IID_IFilterMapper2, mapper2.PutVoid());
    // The older mapper is tried only when the newer one cannot be created, so exactly one of the
    // two pointers is set after success.
    if (FAILED(hr))
        hr = CreateFilterMapper(CLSID_FilterMapper, IID_IFilterMapper, mapper1.PutVoid());
    RETURN_IF_FAILED(hr);
    // Stops at the first entry that fails and returns its result; entries handled before it are
    // not rolled back.
    for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); ++i)
    {
        const AMOVIESETUP_FILTER *pSetup = g_Templates[i].m_pAMovieSetup_Filter;
        if (pSetup == nullptr)
            continue;
        hr = mapper2 ? SetupFilter2(mapper2.Get(), *pSetup, bRegister)
                     : SetupFilter1(mapper1.Get(), *pSetup, bRegister);
    }
    return hr;
}
} // namespace

HRESULT SetRegistryString(HKEY hKey, LPCWSTR pValueName, LPCWSTR pData)
{
    const DWORD cbData = static_cast<DWORD>((lstrlenW(pData) + 1) * sizeof(WCHAR));
    const LONG error =
        RegSetValueExW(hKey, pValueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(pData), cbData);
    return HRESULT_FROM_WIN32(error);
}

HRESULT CreateRegistryKey(HKEY hParent, LPCWSTR pSubKey, UniqueRegKey *pKey)
{
    HKEY hKey = nullptr;
    const LONG error = RegCreateKeyExW(hParent, pSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                       nullptr, &hKey, nullptr);
    RETURN_IF_FAILED(HRESULT_FROM_WIN32(error));
    pKey->Reset(hKey);
    return S_OK;
}

CreateFilterMapperFn SetCreateFilterMapper(CreateFilterMapperFn pfnCreate)
{
    CreateFilterMapperFn previous = s_pfnCreateFilterMapper;
    // Null brings back the default creator. The previous function is returned so that a caller can
    // restore it later.
    s_pfnCreateFilterMapper = pfnCreate != nullptr ? pfnCreate : DefaultCreateFilterMapper;
    return previous;
}

HRESULT CreateFilterMapper(REFCLSID rclsid, REFIID riid, void **ppv)
{
    return s_pfnCreateFilterMapper(rclsid, riid, ppv);
}

STDAPI AMovieDllRegisterServer2(BOOL bRegister)
{
    WCHAR modulePath[MAX_PATH];
    RETURN_IF_FAILED(GetModulePathW(g_hInst, modulePath));
    if (bRegister)
    {
        for (int i = 0; i < g_cTemplates; ++i)
            RETURN_IF_FAILED(RegisterServer(g_Templates[i], modulePath));
    }

    // Balanced only when it succeeded: a thread already in another apartment stays in it.
    const HRESULT hrCoInit = CoInitialize(nullptr);
    const HRESULT hr = SetupFilters(bRegister);
    CoFreeUnusedLibraries();
    if (SUCCEEDED(hrCoInit))
        CoUninitialize();
    RETURN_IF_FAILED(hr);

    if (bRegister)
        return hr;
    // Every class is removed that can be; one whose key could not be named is reported, not
    // passed over as removed.
    HRESULT hrServers = S_OK;
    for (int i = 0; i < g_cTemplates; ++i)
    {
        const HRESULT hrEntry = UnregisterServer(g_Templates[i]);
        if (SUCCEEDED(hrServers))
            hrServers = hrEntry;
    }
    return FAILED(hrServers) ? hrServers : hr;
}
