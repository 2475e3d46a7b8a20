#include "about/help_hook.h"

#include <strsafe.h>

#include <memory>
#include <new>

#include "about/help_lookup.h"
#include "baseclasses/module_lock.h"

namespace
{
// Names the record of a hooked window as well, so a foreign value in the user-data slot is never
// taken for a record and read.
constexpr char kHookProperty[] = "ZANT.HelpHook";

// A hook's record, from its installation until it leaves the window's chain.
struct HookRecord
{
    HELPHOOK hook{};
    // Let go by its page while a host's subclass sat above it: passes everything on.
    bool bLetGo = false;
    // HelpHookWndProc is in the window's chain while the record lives.
    CModuleLock moduleLock;
};

HookRecord *HookOf(HWND hwnd)
{
    auto *pRecord = static_cast<HookRecord *>(GetPropA(hwnd, kHookProperty));
    return pRecord != nullptr && pRecord->hook.dwTag == HELPHOOK_TAG ? pRecord : nullptr;
}

bool IsFrameProcedure(HWND hwndFrame)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwndFrame, GWLP_WNDPROC)) == HelpHookWndProc;
}

void TakeUserData(HWND hwndFrame, HookRecord *pRecord)
{
    pRecord->hook.lPrevUserData = GetWindowLongPtrW(hwndFrame, GWLP_USERDATA);
    SetWindowLongPtrW(hwndFrame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pRecord->hook));
}

void GiveBackUserData(HWND hwndFrame, const HookRecord *pRecord)
{
    // A slot the frame has written since is the frame's own value, and stays.
    if (GetWindowLongPtrW(hwndFrame, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(&pRecord->hook))
        SetWindowLongPtrW(hwndFrame, GWLP_USERDATA, pRecord->hook.lPrevUserData);
}

// The hook leaves the chain; its procedure is taken out only while it is the window's own (below
// another subclass, putting the old one back would cut that subclass out).
void Unhook(HWND hwndFrame, std::unique_ptr<HookRecord> pRecord)
{
    if (IsFrameProcedure(hwndFrame))
        SetWindowLongPtrW(hwndFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pRecord->hook.pfnPrevWndProc));
    GiveBackUserData(hwndFrame, pRecord.get());
    RemovePropA(hwndFrame, kHookProperty);
}
} // namespace

const HELPHOOK *HelpHookOf(HWND hwnd)
{
    const HookRecord *pRecord = HookOf(hwnd);
    return pRecord != nullptr && !pRecord->bLetGo ? &pRecord->hook : nullptr;
}

int InstallHelpHook(HWND hwndPage, const char *pszName)
{
    const HWND hwndFrame = GetParent(hwndPage);
    if (hwndFrame == nullptr)
        return 0;
    if (HookRecord *pRecord = HookOf(hwndFrame))
    {
        // A hook left in the chain under a host's subclass answers for this page now.
        if (pRecord->bLetGo)
        {
            StringCchCopyA(pRecord->hook.szName, MAX_PATH, pszName != nullptr ? pszName : "");
            TakeUserData(hwndFrame, pRecord);
            pRecord->bLetGo = false;
        }
        return 0;
    }
    std::unique_ptr<HookRecord> pRecord(new (std::nothrow) HookRecord{});
    if (!pRecord)
        return E_OUTOFMEMORY;
    pRecord->hook.dwTag = HELPHOOK_TAG;
    StringCchCopyA(pRecord->hook.szName, MAX_PATH, pszName != nullptr ? pszName : "");
    if (!SetPropA(hwndFrame, kHookProperty, pRecord.get()))
        return E_OUTOFMEMORY;
    TakeUserData(hwndFrame, pRecord.get());
    pRecord->hook.pfnPrevWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwndFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HelpHookWndProc)));
    // The window owns the record now: RemoveHelpHook or the window's WM_NCDESTROY frees it.
    pRecord.release();
    return 0;
}

int RemoveHelpHook(HWND hwndPage)
{
    const HWND hwndFrame = GetParent(hwndPage);
    HookRecord *pRecord = hwndFrame != nullptr ? HookOf(hwndFrame) : nullptr;
    if (pRecord == nullptr || pRecord->bLetGo)
        return 0;
    if (IsFrameProcedure(hwndFrame))
    {
        Unhook(hwndFrame, std::unique_ptr<HookRecord>(pRecord));
        return 0;
    }
    // A host subclassed the frame above the hook and calls it as its previous procedure.
    GiveBackUserData(hwndFrame, pRecord);
    pRecord->bLetGo = true;
    return 0;
}

LRESULT CALLBACK HelpHookWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    const HookRecord *pRecord = HookOf(hwnd);
    if (pRecord == nullptr)
        return 0;
    if (uMsg == WM_HELP && !pRecord->bLetGo)
    {
        AnswerHelpRequest(pRecord->hook.szName);
        return TRUE;
    }
    const LRESULT result = CallWindowProcW(pRecord->hook.pfnPrevWndProc, hwnd, uMsg, wParam, lParam);
    // The window takes its record with it (a page still active, or a hook let go under a host's
    // subclass); looked up again, as a page may have been deactivated inside the call.
    if (uMsg == WM_NCDESTROY)
    {
        // The record's module lock goes with it: the module stays in use until we return.
        const CModuleLock running;
        if (HookRecord *pStill = HookOf(hwnd))
            Unhook(hwnd, std::unique_ptr<HookRecord>(pStill));
    }
    return result;
}
