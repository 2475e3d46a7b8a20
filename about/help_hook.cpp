#include "about/help_hook.h"

#include <strsafe.h>

#include <memory>
#include <new>
#include <utility>

#include "about/help_lookup.h"

namespace
{
// Names the record of a hooked window as well, so a foreign value in the user-data slot is never
// taken for a record and read.
constexpr char kHookProperty[] = "ZANT.HelpHook";

HELPHOOK *HookOf(HWND hwnd)
{
    auto *pHook = static_cast<HELPHOOK *>(GetPropA(hwnd, kHookProperty));
    return pHook != nullptr && pHook->dwTag == HELPHOOK_TAG ? pHook : nullptr;
}

void Unhook(HWND hwndFrame, std::unique_ptr<HELPHOOK> pHook)
{
    SetWindowLongPtrW(hwndFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pHook->pfnPrevWndProc));
    // A slot the frame has written since is the frame's own value, and stays.
    if (GetWindowLongPtrW(hwndFrame, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(pHook.get()))
        SetWindowLongPtrW(hwndFrame, GWLP_USERDATA, pHook->lPrevUserData);
    RemovePropA(hwndFrame, kHookProperty);
}
} // namespace

const HELPHOOK *HelpHookOf(HWND hwnd)
{
    return HookOf(hwnd);
}

int InstallHelpHook(HWND hwndPage, const char *pszName)
{
    const HWND hwndFrame = GetParent(hwndPage);
    if (hwndFrame == nullptr || HookOf(hwndFrame) != nullptr)
        return 0;
    std::unique_ptr<HELPHOOK> pHook(new (std::nothrow) HELPHOOK{});
    if (!pHook)
        return E_OUTOFMEMORY;
    pHook->dwTag = HELPHOOK_TAG;
    StringCchCopyA(pHook->szName, MAX_PATH, pszName != nullptr ? pszName : "");
    if (!SetPropA(hwndFrame, kHookProperty, pHook.get()))
        return E_OUTOFMEMORY;
    pHook->lPrevUserData = GetWindowLongPtrW(hwndFrame, GWLP_USERDATA);
    SetWindowLongPtrW(hwndFrame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pHook.get()));
    pHook->pfnPrevWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwndFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HelpHookWndProc)));
    // The window owns the record now; RemoveHelpHook frees it.
    pHook.release();
    return 0;
}

int RemoveHelpHook(HWND hwndPage)
{
    const HWND hwndFrame = GetParent(hwndPage);
    std::unique_ptr<HELPHOOK> pHook(hwndFrame != nullptr ? HookOf(hwndFrame) : nullptr);
    if (pHook)
        Unhook(hwndFrame, std::move(pHook));
    return 0;
}

LRESULT CALLBACK HelpHookWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    const HELPHOOK *pHook = HookOf(hwnd);
    if (pHook == nullptr)
        return 0;
    if (uMsg == WM_HELP)
    {
        AnswerHelpRequest(pHook->szName);
        return TRUE;
    }
    const LRESULT result = CallWindowProcW(pHook->pfnPrevWndProc, hwnd, uMsg, wParam, lParam);
    // A frame destroyed before its page was deactivated takes its hook with it.
    if (uMsg == WM_NCDESTROY)
    {
        if (HELPHOOK *pStill = HookOf(hwnd))
            Unhook(hwnd, std::unique_ptr<HELPHOOK>(pStill));
    }
    return result;
}
