/*
 * Loads a DLL from the directory of the running executable and forwards calls to its COM entry
 * points, looking up each export by name at the time of the call. A module that failed to load and
 * one that lacks the export both answer E_NOTIMPL, so a caller that must tell them apart asks
 * Loaded() first.
 */
#include "tests/server/loaded_module.h"

using GetClassObjectFn = HRESULT(STDAPICALLTYPE *)(REFCLSID, REFIID, void **);
using NoArgumentFn = HRESULT(STDAPICALLTYPE *)();

std::wstring ProgramDirectory()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory(path, length);
    // Cutting after the last backslash keeps it, so a file name can be appended directly:
    // C:\t\a.exe gives C:\t\. With no backslash, npos + 1 wraps to 0 and the result is empty.
    return directory.substr(0, directory.find_last_of(L'\\') + 1);
}

LoadedModule::LoadedModule(const wchar_t *pFileName)
    : m_module(LoadLibraryW((ProgramDirectory() + pFileName).c_str()))
{
    if (m_module)
    {
        wchar_t path[MAX_PATH];
        m_path.assign(path, GetModuleFileNameW(m_module.Get(), path, MAX_PATH));
    }
}

template <class Fn>
Fn LoadedModule::Export(const char *pName) const
{
    FARPROC pfn = m_module ? GetProcAddress(m_module.Get(), pName) : nullptr;
    // Through the generic function pointer type: the export's real type is known here only.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(pfn));
}

HRESULT LoadedModule::GetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) const
{
    auto pfn = Export<GetClassObjectFn>("DllGetClassObject");
    return pfn != nullptr ? pfn(rclsid, riid, ppv) : E_NOTIMPL;
}

HRESULT LoadedModule::CanUnloadNow() const
{
    auto pfn = Export<NoArgumentFn>("DllCanUnloadNow");
    return pfn != nullptr ? pfn() : E_NOTIMPL;
}

HRESULT LoadedModule::RegisterServer() const
{
    auto pfn = Export<NoArgumentFn>("DllRegisterServer");
    return pfn != nullptr ? pfn() : E_NOTIMPL;
}

HRESULT LoadedModule::UnregisterServer() const
{
    auto pfn = Export<NoArgumentFn>("DllUnregisterServer");
    return pfn != nullptr ? pfn() : E_NOTIMPL;
}
