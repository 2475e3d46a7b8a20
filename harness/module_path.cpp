/*
 * Asks Windows which loaded module contains an address and returns that module's file path.
 */
#include "harness/module_path.h"

bool ModulePathAt(const void *pAddress, wchar_t (&path)[MAX_PATH])
{
    path[0] = L'\0';
    HMODULE hModule = nullptr;
    // Unchanged reference count: the module is only named, not kept.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(pAddress), &hModule) ||
        GetModuleFileNameW(hModule, path, MAX_PATH) == 0)
    {
        path[0] = L'\0';
        return false;
    }
    return true;
}

std::wstring ModulePathOfObject(IUnknown *pObject)
{
    // A COM object begins with the pointer to its method table, which lies in the image of the
    // implementing module.
    const void *pMethods = *reinterpret_cast<void *const *>(pObject);
    wchar_t path[MAX_PATH];
    ModulePathAt(pMethods, path);
    return path;
}
