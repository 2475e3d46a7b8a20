// HTML Help, loaded on first use from the HTML Help control (hhctrl.ocx), and the call the help
// lookup makes through it. The loader's state lives for the process and is not guarded: the help
// lookup runs on property frames' user-interface threads, one request at a time.
#pragma once

#include <windows.h>

using HtmlHelpFn = HWND(WINAPI *)(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);

// HtmlHelpW of the control (wide: the file's folder may be one the ANSI code page cannot spell), or
// null when the control cannot be loaded or lacks it (then later calls do not try again).
HtmlHelpFn LoadHtmlHelp();
// Replaces what DisplayHtmlHelpTopic calls (null: the control again); returns the previous one.
HtmlHelpFn SetHtmlHelpFn(HtmlHelpFn pfnHtmlHelp);

// HH_DISPLAY_TOPIC of "file::/topic" with the desktop as caller; 0 whatever HTML Help does.
int DisplayHtmlHelpTopic(const wchar_t *pszPath);
