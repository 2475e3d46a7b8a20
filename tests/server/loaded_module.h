// The built server, loaded by file name from the test program's own directory, with its exports.
#pragma once

#include <windows.h>

#include <string>

#include "baseclasses/unique_handle.h"

class LoadedModule
{
public:
    explicit LoadedModule(const wchar_t *pFileName = L"ZNTCalBk2.dll");

    bool Loaded() const { return static_cast<bool>(m_module); }
    HMODULE Handle() const { return m_module.Get(); }
    // The full path, as the module reports it for itself.
    const std::wstring &Path() const { return m_path; }

    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) const;
    HRESULT CanUnloadNow() const;
    HRESULT RegisterServer() const;
    HRESULT UnregisterServer() const;

private:
    template <class Fn>
    Fn Export(const char *pName) const;

    UniqueModule m_module;
    std::wstring m_path;
};

// The directory of the test program, with a trailing backslash.
std::wstring ProgramDirectory();
