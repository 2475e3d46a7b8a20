// Module-wide handles and version data, and the module's path. They live apart from the factory
// table, so that code needing only the module handle (type information, resources) links without
// the table.
#include "baseclasses/dll_entry.h"
#include "baseclasses/module.h"

HMODULE g_hModule = nullptr;

HINSTANCE g_hInst = nullptr;
DWORD g_amPlatform = VER_PLATFORM_WIN32_WINDOWS;
OSVERSIONINFOA g_osInfo = {};

HRESULT GetModulePathW(HMODULE hModule, WCHAR *pPath, DWORD cchPath)
{
    if (pPath == nullptr || cchPath == 0 || cchPath > kMaxModulePathChars)
        return E_INVALIDARG;
    pPath[0] = L'\0';
    const DWORD length = GetModuleFileNameW(hModule, pPath, cchPath);
    if (length == 0)
    {
        const DWORD error = GetLastError();
        return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    if (length >= cchPath)
    {
        pPath[0] = L'\0';
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    return S_OK;
}
