// The module entry of ZNTCalBk2.dll: records the module handle, then hands every notification to
// the base classes' entry routine.
#include <windows.h>

#include "baseclasses/dll_entry.h"
#include "baseclasses/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        g_hModule = hModule;
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
