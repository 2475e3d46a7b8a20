#include "server/registration.h"

#include <objbase.h>
#include <strmif.h>
#include <uuids.h>

#include <cstring>
#include <memory>
#include <new>

#include "baseclasses/class_factory.h"
#include "baseclasses/comptr.h"
#include "baseclasses/dll_setup.h"
#include "baseclasses/hresult.h"
#include "baseclasses/message_box.h"
#include "include/zntguids.h"
#include "baseclasses/module.h"

namespace
{
constexpr DWORD kCategoryMerit = MERIT_DO_NOT_USE;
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
    StringFromGUID2(*filter.m_ClsID, instance, 39);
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
    RegisterTypeLibrary(widePath, TRUE);
    return hr;
}

STDAPI DllUnregisterServer()
{
    const HRESULT hr = AMovieDllRegisterServer2(FALSE);
    // As in registration, only the server and filter steps decide the result.
    if (SUCCEEDED(hr))
        UnregisterProcessorCategory();
    UnRegisterTypeLib(LIBID_ZNTCallbackLib, 1, 0, 0, SYS_WIN32);
    return hr;
}
