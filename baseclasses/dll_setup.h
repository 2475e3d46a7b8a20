// Filter setup data and the registration routine driven by the factory table: the COM server
// entries of every class and each filter's entry with the filter mapper. Runs on the caller's thread.
#pragma once

#include <strmif.h>
#include <windows.h>

#include <cstddef>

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
// "<prefix>{...}": the name of a GUID's key under HKEY_CLASSES_ROOT ("CLSID\\", "Interface\\").
template <std::size_t N>
void GuidKeyName(LPCWSTR pPrefix, REFGUID guid, WCHAR (&keyName)[N])
{
    lstrcpynW(keyName, pPrefix, static_cast<int>(N));
    const int cchPrefix = lstrlenW(keyName);
    StringFromGUID2(guid, keyName + cchPrefix, static_cast<int>(N) - cchPrefix);
}

// How registration creates the filter mappers (CLSID_FilterMapper2, then CLSID_FilterMapper);
// CoCreateInstance in process unless replaced. Returns the previous function.
using CreateFilterMapperFn = HRESULT (*)(REFCLSID rclsid, REFIID riid, void **ppv);
CreateFilterMapperFn SetCreateFilterMapper(CreateFilterMapperFn pfnCreate);
HRESULT CreateFilterMapper(REFCLSID rclsid, REFIID riid, void **ppv);
