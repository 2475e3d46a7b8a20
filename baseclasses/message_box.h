// The module's one way to show a message box: every user-facing failure (type library registration,
// the palette change, the help lookup) goes through ShowMessageBox, so that tests can answer it.
#pragma once

#include <windows.h>

using MessageBoxFn = int(WINAPI *)(HWND hWnd, LPCSTR pText, LPCSTR pCaption, UINT uType);

// MessageBoxA unless replaced.
int ShowMessageBox(HWND hWnd, LPCSTR pText, LPCSTR pCaption, UINT uType);
// Replaces the function (null restores MessageBoxA); returns the previous one.
MessageBoxFn SetMessageBoxFn(MessageBoxFn pfnMessageBox);
