#include "server/registration.h"

#include <objbase.h>
#include <strmif.h>
#include <uuids.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "baseclasses/class_factory.h"
#include "baseclasses/comptr.h"
#include "baseclasses/dll_setup.h"
#include "baseclasses/hresult.h"
#include "baseclasses/message_box.h"
#include "include/zntguids.h"
#include "baseclasses/module.h"
#include "server/other_bitness.h"

namespace
{
constexpr DWORD kCategoryMerit = MERIT_DO_NOT_USE;

struct MarshalledInterface
{
    const IID *piid;
    LPCWSTR pName;
};
const MarshalledInterface kMarshalledInterfaces[] = {
    {&IID_IZNTUserCallback, L"IZNTUserCallback"},
    {&IID_IZNXCommon, L"IZNXCommon"},
    {&IID_IZNXCommon1, L"IZNXCommon1"},
};
// oleaut32's universal marshaller, which builds proxies from a registered type library.
constexpr WCHAR kUniversalMarshaller[] = L"{00020424-0000-0000-C000-000000000046}";
constexpr WCHAR kLibraryVersion[] = L"1.0";

struct RegistryString
{
    LPCWSTR pName;   // nullptr: the default value
    LPCWSTR pData;
};

HRESULT RegisterInterface(const MarshalledInterface &entry, LPCWSTR pLibrary)
{
    WCHAR keyName[52];
    RETURN_IF_FAILED(GuidKeyName(L"Interface\\", *entry.piid, keyName));
    UniqueRegKey interfaceKey;
    RETURN_IF_FAILED(CreateRegistryKey(HKEY_CLASSES_ROOT, keyName, &interfaceKey));
    RETURN_IF_FAILED(SetRegistryString(interfaceKey.Get(), nullptr, entry.pName));
    UniqueRegKey proxyKey;
    RETURN_IF_FAILED(CreateRegistryKey(interfaceKey.Get(), L"ProxyStubClsid32", &proxyKey));
    RETURN_IF_FAILED(SetRegistryString(proxyKey.Get(), nullptr, kUniversalMarshaller));
    UniqueRegKey libraryKey;
    RETURN_IF_FAILED(CreateRegistryKey(interfaceKey.Get(), L"TypeLib", &libraryKey));
    RETURN_IF_FAILED(SetRegistryString(libraryKey.Get(), nullptr, pLibrary));
    return SetRegistryString(libraryKey.Get(), L"Version", kLibraryVersion);
}

// Whether hKey holds these string values and nothing else: no other value, no subkey.
bool HoldsExactly(HKEY hKey, std::initializer_list<RegistryString> values)
{
    DWORD cSubKeys = 0, cValues = 0;
    if (RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, &cSubKeys, nullptr, nullptr, &cValues, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        cSubKeys != 0 || cValues != values.size())
        return false;
    for (const RegistryString &value : values)
    {
        WCHAR data[64];
        DWORD type = 0, cbData = sizeof(data);
        if (RegQueryValueExW(hKey, value.pName, nullptr, &type, reinterpret_cast<BYTE *>(data), &cbData) !=
                ERROR_SUCCESS ||
            type != REG_SZ || cbData < sizeof(WCHAR))
            return false;
        data[cbData / sizeof(WCHAR) - 1] = L'\0';
        if (lstrcmpiW(data, value.pData) != 0)
            return false;
    }
    return true;
}

// Deletes hParent's subkey pSubKey when it holds exactly values; a missing key is nothing to do.
void DeleteKeyHolding(HKEY hParent, LPCWSTR pSubKey, std::initializer_list<RegistryString> values)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hParent, pSubKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    UniqueRegKey key(hKey);
    if (!HoldsExactly(key.Get(), values))
        return;
    key.Reset();
    RegDeleteKeyW(hParent, pSubKey);
}

void UnregisterInterface(const MarshalledInterface &entry, LPCWSTR pLibrary)
{
    WCHAR keyName[52];
    // "Interface\\" alone would be every interface's parent.
    if (FAILED(GuidKeyName(L"Interface\\", *entry.piid, keyName)))
        return;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ | KEY_WRITE, &hKey) != ERROR_SUCCESS)
        return;
    UniqueRegKey interfaceKey(hKey);
    DeleteKeyHolding(interfaceKey.Get(), L"ProxyStubClsid32", {{nullptr, kUniversalMarshaller}});
    DeleteKeyHolding(interfaceKey.Get(), L"TypeLib", {{nullptr, pLibrary}, {L"Version", kLibraryVersion}});
    interfaceKey.Reset();
    DeleteKeyHolding(HKEY_CLASSES_ROOT, keyName, {{nullptr, entry.pName}});
}

HRESULT CreateFilterMapper2(ComPtr<IFilterMapper2> *pMapper)
{
    return CreateFilterMapper(CLSID_FilterMapper2, IID_IFilterMapper2, pMapper->PutVoid());
}

// "Failed to register type library: <path>", however long the path.
void ShowTypeLibraryError(LPCWSTR path)
{
    static const char kPrefix[] = "Failed to register type library: ";
    const int cchPath = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
    const size_t cchPrefix = sizeof(kPrefix) - 1;
    const size_t cchText = cchPrefix + (cchPath > 0 ? static_cast<size_t>(cchPath) : 1);
    std::unique_ptr<char[]> text(new (std::nothrow) char[cchText]);
    if (!text)
        return;
    std::memcpy(text.get(), kPrefix, cchPrefix);
    text[cchPrefix] = '\0';
    if (cchPath > 0)
        WideCharToMultiByte(CP_ACP, 0, path, -1, text.get() + cchPrefix, cchPath, nullptr, nullptr);
    ShowMessageBox(nullptr, text.get(), "Error", MB_OK);
}
} // namespace

HRESULT RegisterProcessorCategory()
{
    ComPtr<IFilterMapper2> mapper;
    RETURN_IF_FAILED(CreateFilterMapper2(&mapper));
    const CFactoryTemplate &filter = g_Templates[0];
    WCHAR instance[39];
    RETURN_IF_FAILED(GuidText(*filter.m_ClsID, instance));
    REGFILTER2 rf2{};
    rf2.dwVersion = 1;
    rf2.dwMerit = kCategoryMerit;
    rf2.cPins = 0;
    rf2.rgPins = nullptr;
    RETURN_IF_FAILED(
        mapper->CreateCategory(CLSID_ZANXVideoProcessorsCategory, kCategoryMerit, L"ZANX Video Processors"));
    ComPtr<IMoniker> moniker;
    return mapper->RegisterFilter(*filter.m_ClsID, filter.m_Name, moniker.Put(),
                                  &CLSID_ZANXVideoProcessorsCategory, instance, &rf2);
}

HRESULT UnregisterProcessorCategory()
{
    ComPtr<IFilterMapper2> mapper;
    // Nothing listed is nothing to take away: the result does not matter to the caller.
    if (SUCCEEDED(CreateFilterMapper2(&mapper)))
        mapper->UnregisterFilter(&CLSID_ZANXVideoProcessorsCategory, nullptr, *g_Templates[0].m_ClsID);
    return S_OK;
}

HRESULT RegisterMarshalledInterfaces()
{
    WCHAR library[39];
    RETURN_IF_FAILED(GuidText(LIBID_ZNTCallbackLib, library));
    for (const MarshalledInterface &entry : kMarshalledInterfaces)
        RETURN_IF_FAILED(RegisterInterface(entry, library));
    return S_OK;
}

HRESULT UnregisterMarshalledInterfaces()
{
    WCHAR library[39];
    // Entries are told from others' by the library they name: without its name none is ours.
    RETURN_IF_FAILED(GuidText(LIBID_ZNTCallbackLib, library));
    for (const MarshalledInterface &entry : kMarshalledInterfaces)
        UnregisterInterface(entry, library);
    return S_OK;
}

HRESULT RegisterTypeLibrary(LPCWSTR path, BOOL bShowErrors)
{
    ComPtr<ITypeLib> typeLib;
    HRESULT hr = LoadTypeLib(path, typeLib.Put());
    if (SUCCEEDED(hr))
        hr = RegisterTypeLib(typeLib.Get(), const_cast<LPOLESTR>(path), nullptr);
    if (FAILED(hr) && bShowErrors)
        ShowTypeLibraryError(path);
    return hr;
}

STDAPI DllRegisterServer()
{
    const HRESULT hr = AMovieDllRegisterServer2(TRUE);
    // The category and the type library never change the result: the server is what COM needs.
    if (SUCCEEDED(hr))
        RegisterProcessorCategory();

    // The library is read from the module itself, whose path may be longer than the 259 characters
    // the server keys take. A path that cannot be read whole names no file: LoadTypeLib fails on the
    // empty path and the error box says so.
    WCHAR widePath[kMaxModulePathChars];
    GetModulePathW(g_hModule, widePath);
    // The interfaces' proxies are built from the registered library: without it they would name
    // a library nobody can load.
    if (SUCCEEDED(RegisterTypeLibrary(widePath, TRUE)))
        RegisterMarshalledInterfaces();
    return hr;
}

STDAPI DllUnregisterServer()
{
    const HRESULT hr = AMovieDllRegisterServer2(FALSE);
    // As in registration, only the server and filter steps decide the result.
    if (SUCCEEDED(hr))
        UnregisterProcessorCategory();
    const COtherBitnessInterfaces otherBitness = COtherBitnessInterfaces::Take();
    UnregisterMarshalledInterfaces();
    UnRegisterTypeLib(LIBID_ZNTCallbackLib, 1, 0, 0, kOwnSysKind);
    otherBitness.RestoreMissing();
    return hr;
}
