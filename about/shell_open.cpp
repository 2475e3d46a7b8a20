/*
 * Opens a path or address through an atomic function pointer, which the setter swaps and
 * ShellOpenFile reads afresh at each call.
 */
#include "about/shell_open.h"

#include <shellapi.h>

#include <atomic>

namespace
{
std::atomic<ShellExecuteFn> s_pfnShellExecute{ShellExecuteA};
}

ShellExecuteFn SetShellExecuteFn(ShellExecuteFn pfnShellExecute)
{
    return s_pfnShellExecute.exchange(pfnShellExecute != nullptr ? pfnShellExecute : ShellExecuteA);
}

int ShellOpenFile(const char *pszPath)
{
    if (pszPath == nullptr)
        return -1;
    s_pfnShellExecute.load()(nullptr, "open", pszPath, "", "", SW_SHOW);
    return 0;
}
