// Module-wide handles and version data. They live apart from the factory table, so that code
// needing only the module handle (type information, resources) links without the table.
#include "baseclasses/dll_entry.h"
#include "server/module.h"

HMODULE g_hModule = nullptr;

HINSTANCE g_hInst = nullptr;
DWORD g_amPlatform = VER_PLATFORM_WIN32_WINDOWS;
OSVERSIONINFOA g_osInfo = {};
