#include "tests/support/apc_windows.h"

#include "callback/callback_apc.h"

namespace
{
BOOL CALLBACK CollectApcWindow(HWND hwnd, LPARAM lParam)
{
    if (WindowClassOf(hwnd) == APC_WINDOW_CLASS)
        reinterpret_cast<std::vector<HWND> *>(lParam)->push_back(hwnd);
    return TRUE;
}
}   // namespace

std::vector<HWND> ApcWindowsOf(DWORD dwThreadId)
{
    std::vector<HWND> windows;
    EnumThreadWindows(dwThreadId, CollectApcWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::string WindowClassOf(HWND hwnd)
{
    char name[256] = {};
    GetClassNameA(hwnd, name, static_cast<int>(sizeof(name)));
    return name;
}

std::string WindowTitleOf(HWND hwnd)
{
    char title[256] = {};
    GetWindowTextA(hwnd, title, static_cast<int>(sizeof(title)));
    return title;
}
