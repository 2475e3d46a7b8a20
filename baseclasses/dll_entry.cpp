/*
 * Records the platform and module handle when the process loads the module, and runs the table's
 * init routines at load and unload.
 */
#include "baseclasses/dll_entry.h"

#include "baseclasses/class_factory.h"

namespace
{
void CallInitRoutines(BOOL bLoading)
{
    for (int i = 0; i < g_cTemplates; ++i)
    {
        const CFactoryTemplate &entry = g_Templates[i];
        if (entry.m_lpfnInit != nullptr)
            entry.m_lpfnInit(bLoading, entry.m_ClsID);
    }
}
} // namespace

BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID)
{
    switch (ulReason)
    {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(hInstance);
        // Stands as the answer if GetVersionExA fails.
        g_amPlatform = VER_PLATFORM_WIN32_WINDOWS;
        g_osInfo = {};
        g_osInfo.dwOSVersionInfoSize = sizeof(g_osInfo);
        if (GetVersionExA(&g_osInfo))
            g_amPlatform = g_osInfo.dwPlatformId;
        // Set before the init routines run, so they can already use the handle.
        g_hInst = hInstance;
        CallInitRoutines(TRUE);
        break;
    case DLL_PROCESS_DETACH:
        CallInitRoutines(FALSE);
        break;
    default:
        break;
    }
    return TRUE;
}
