#include "about/shell_open.h"

#include <shellapi.h>

#include <atomic>

namespace
{
std::atomic<ShellExecuteFn> s_pfnShellExecute{ShellExecuteW};
}

ShellExecuteFn SetShellExecuteFn(ShellExecuteFn pfnShellExecute)
{
    return s_pfnShellExecute.exchange(pfnShellExecute != nullptr ? pfnShellExecute : ShellExecuteW);
}

int ShellOpenFile(const wchar_t *pszPath)
{
    if (pszPath == nullptr)
        return -1;
    s_pfnShellExecute.load()(nullptr, L"open", pszPath, L"", L"", SW_SHOW);
    return 0;
}
