// A module loaded by file name from the program's own directory (the built server beside the demo or
// a test program), with its exports.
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
    // LoadLibraryW's error when the module could not be loaded, else 0.
    DWORD LoadError() const { return m_loadError; }
    // The full path, as the module reports it for itself.
    const std::wstring &Path() const { return m_path; }
    // Exports what COM asks of an in-process server: DllGetClassObject and DllCanUnloadNow.
    bool IsComServer() const;

    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) const;
    HRESULT CanUnloadNow() const;
    HRESULT RegisterServer() const;
    HRESULT UnregisterServer() const;

    // Leaves the module loaded until the process ends: an object made from it outlives this owner.
    void KeepLoaded() { m_module.Release(); }

private:
    template <class Fn>
    Fn Export(const char *pName) const;

    UniqueModule m_module;
    DWORD m_loadError = 0;
    std::wstring m_path;
};

// The directory of this program, with a trailing separator; empty when its path cannot be had whole.
std::wstring ProgramDirectory();
