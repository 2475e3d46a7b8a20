// The module's own handle, recorded by DllMain at process attach; null in programs that link the
// core without the DLL.
#pragma once

#include <windows.h>

extern HMODULE g_hModule;
