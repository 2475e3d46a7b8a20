// The module-level entry routine of the base classes and the state it keeps.
#pragma once

#include <windows.h>

// The module handle again (the same as g_hModule): server registration, type information at run
// time, resources.
extern HINSTANCE g_hInst;
// VER_PLATFORM_WIN32_NT when GetVersionExA reports it; decides how string resources load as wide.
extern DWORD g_amPlatform;
extern OSVERSIONINFOA g_osInfo;

// Called by DllMain for every notification: records the platform and g_hInst at process attach and
// runs the factory table's init routines at attach and detach. Always TRUE.
BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);
