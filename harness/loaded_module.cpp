#include "harness/loaded_module.h"

using GetClassObjectFn = HRESULT(STDAPICALLTYPE *)(REFCLSID, REFIID, void **);
using NoArgumentFn = HRESULT(STDAPICALLTYPE *)();

std::wstring ProgramDirectory()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path cut short at MAX_PATH names some other folder.
    std::wstring directory(path, length > 0 && length < MAX_PATH ? length : 0);
    const size_t separator = directory.find_last_of(L"\\/");
    directory.resize(separator == std::wstring::npos ? 0 : separator + 1);
    return directory;
}

LoadedModule::LoadedModule(const wchar_t *pFileName)
{
    const std::wstring path = ProgramDirectory() + pFileName;
    m_module.Reset(LoadLibraryW(path.c_str()));
    if (!m_module)
    {
        m_loadError = GetLastError();
        return;
    }
    wchar_t modulePath[MAX_PATH];
    m_path.assign(modulePath, GetModuleFileNameW(m_module.Get(), modulePath, MAX_PATH));
}

template <class Fn>
Fn LoadedModule::Export(const char *pName) const
{
    FARPROC pfn = m_module ? GetProcAddress(m_module.Get(), pName) : nullptr;
    // Through the generic function pointer type: the export's real type is known here only.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(pfn));
}

bool LoadedModule::IsComServer() const
{
    return Export<GetClassObjectFn>("DllGetClassObject") != nullptr &&
           Export<NoArgumentFn>("DllCanUnloadNow") != nullptr;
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
