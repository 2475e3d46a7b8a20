// Opening a file or an address through the shell's "open" action: the help pages and the About
// page's link. Wide, so that a folder the ANSI code page cannot spell is opened by its own name.
// Replaceable, so tests see what would be opened.
#pragma once

#include <windows.h>

using ShellExecuteFn = HINSTANCE(WINAPI *)(HWND hwnd, LPCWSTR pszOperation, LPCWSTR pszFile,
                                           LPCWSTR pszParameters, LPCWSTR pszDirectory, INT nShowCmd);

// Replaces ShellExecuteW (null restores it); returns the previous function.
ShellExecuteFn SetShellExecuteFn(ShellExecuteFn pfnShellExecute);

// "open" with no owner window, empty parameters and directory, SW_SHOW; 0 whatever the shell does.
int ShellOpenFile(const wchar_t *pszPath);
