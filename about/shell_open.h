// Opening a file or an address through the shell's "open" action: the help pages and the About
// page's link. Replaceable, so tests see what would be opened.
#pragma once

#include <windows.h>

using ShellExecuteFn = HINSTANCE(WINAPI *)(HWND hwnd, LPCSTR pszOperation, LPCSTR pszFile,
                                           LPCSTR pszParameters, LPCSTR pszDirectory, INT nShowCmd);

// Replaces ShellExecuteA (null restores it); returns the previous function.
ShellExecuteFn SetShellExecuteFn(ShellExecuteFn pfnShellExecute);

// "open" with no owner window, empty parameters and directory, SW_SHOW; 0 whatever the shell does.
int ShellOpenFile(const char *pszPath);
