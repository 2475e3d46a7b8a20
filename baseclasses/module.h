// The module's own handle, recorded by DllMain at process attach (g_hInst of dll_entry.h holds the
// same handle); null in programs that link the core without the DLL.
#pragma once

#include <windows.h>

extern HMODULE g_hModule;

// The module's file path as wide text, read as ANSI into MAX_PATH characters and converted with the
// ANSI code page. A path that does not fit is an error, not a truncation (it would name another file).
HRESULT GetModulePathW(HMODULE hModule, WCHAR (&path)[MAX_PATH]);
