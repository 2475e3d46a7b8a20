// The module's own handle, recorded by DllMain at process attach (g_hInst of dll_entry.h holds the
// same handle); null in programs that link the core without the DLL.
#pragma once

#include <windows.h>

extern HMODULE g_hModule;

#include <cstddef>

// The longest module path any caller reads (the type library registration's).
constexpr DWORD kMaxModulePathChars = 520;

// The module's file path into cchPath wide characters (at most kMaxModulePathChars), read wide: a
// folder the ANSI code page cannot spell keeps its name. A path that does not fit is an error, not a
// truncation (it would name another file).
HRESULT GetModulePathW(HMODULE hModule, WCHAR *pPath, DWORD cchPath);

template <std::size_t N>
HRESULT GetModulePathW(HMODULE hModule, WCHAR (&path)[N])
{
    static_assert(N <= kMaxModulePathChars, "no caller reads a longer path");
    return GetModulePathW(hModule, path, static_cast<DWORD>(N));
}
