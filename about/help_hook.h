// The help hook: while an About page is active, help requests (WM_HELP) that reach the frame
// window the page lives in run the help lookup for the filter. The hook replaces the frame window's
// procedure and user-data slot and puts both back when removed. A host may subclass the frame above
// the hook; then the hook cannot leave the chain: it stays, passing every message on, until the
// page's next activation takes it up again or the frame is destroyed, and keeps the module loaded
// meanwhile. Frame thread only.
#pragma once

#include <windows.h>

// The record in the hooked window's user-data slot; the four bytes "ZANT" mark it.
struct HELPHOOK
{
    DWORD dwTag;
    char szName[MAX_PATH];
    WNDPROC pfnPrevWndProc;
    LONG_PTR lPrevUserData;
};
inline constexpr DWORD HELPHOOK_TAG = 'Z' | ('A' << 8) | ('N' << 16) | (static_cast<DWORD>('T') << 24);

// Hooks the parent of hwndPage unless it is hooked already (then its first name stays). 0, or
// E_OUTOFMEMORY with the window untouched.
int InstallHelpHook(HWND hwndPage, const char *pszName);
// Unhooks the parent of hwndPage if it is hooked; 0.
int RemoveHelpHook(HWND hwndPage);
LRESULT CALLBACK HelpHookWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The hook that answers help requests in a window, or null: only a record this module put there
// is ever read.
const HELPHOOK *HelpHookOf(HWND hwnd);
