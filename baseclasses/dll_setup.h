// Filter setup data and the registration routine driven by the factory table: the COM server
// entries of every class and each filter's entry with the filter mapper. Runs on the caller's thread.
#pragma once

#include <strmif.h>
#include <windows.h>

#include <strsafe.h>

#include <cstddef>

#include "baseclasses/hresult.h"
#include "baseclasses/unique_handle.h"

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER
{
    const CLSID *clsID;
    const WCHAR *strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN *lpPin;
};

// Registers (TRUE) or removes (FALSE) the server and filter entries of every factory-table entry.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);

// The registry writes self-registration makes, wide and as REG_SZ: a value (nullptr: the default
// one), and a key created or opened for writing under hParent.
HRESULT SetRegistryString(HKEY hKey, LPCWSTR pValueName, LPCWSTR pData);
HRESULT CreateRegistryKey(HKEY hParent, LPCWSTR pSubKey, UniqueRegKey *pKey);
// "{...}" as the registry writes a GUID. A failed conversion leaves the text empty and is reported:
// a name built from it would be its parent's, and deleting that would take the whole parent.
template <std::size_t N>
[[nodiscard]] HRESULT GuidText(REFGUID guid, WCHAR (&text)[N])
{
    static_assert(N >= 39, "a GUID's registry form takes 39 characters");
    if (StringFromGUID2(guid, text, static_cast<int>(N)) != 39)
    {
        text[0] = L'\0';
        return E_UNEXPECTED;
    }
    return S_OK;
}
// "<prefix>{...}": the name of a GUID's key under HKEY_CLASSES_ROOT ("CLSID\\", "Interface\\"); a
// failure leaves keyName empty.
template <std::size_t N>
[[nodiscard]] HRESULT GuidKeyName(LPCWSTR pPrefix, REFGUID guid, WCHAR (&keyName)[N])
{
    WCHAR text[39];
    keyName[0] = L'\0';
    RETURN_IF_FAILED(GuidText(guid, text));
    if (FAILED(StringCchCopyW(keyName, N, pPrefix)) || FAILED(StringCchCatW(keyName, N, text)))
    {
        keyName[0] = L'\0';
        return E_UNEXPECTED;
    }
    return S_OK;
}

// How registration creates the filter mappers (CLSID_FilterMapper2, then CLSID_FilterMapper);
// CoCreateInstance in process unless replaced. Returns the previous function.
using CreateFilterMapperFn = HRESULT (*)(REFCLSID rclsid, REFIID riid, void **ppv);
CreateFilterMapperFn SetCreateFilterMapper(CreateFilterMapperFn pfnCreate);
HRESULT CreateFilterMapper(REFCLSID rclsid, REFIID riid, void **ppv);
