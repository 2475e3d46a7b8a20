#include "about/shell_open.h"

#include <shellapi.h>

#include <atomic>

namespace
{
// Null for the shell's own, which is then named at the call: the call goes through the module's
// import each time, as a caller that redirects the import expects. Its address taken at start-up
// (clang reads the import once there) would keep the shell's function for good.
std::atomic<ShellExecuteFn> s_pfnShellExecute{nullptr};
}   // namespace

ShellExecuteFn SetShellExecuteFn(ShellExecuteFn pfnShellExecute)
{
    const ShellExecuteFn previous = s_pfnShellExecute.exchange(pfnShellExecute);
    return previous != nullptr ? previous : ShellExecuteW;
}

int ShellOpenFile(const wchar_t *pszPath)
{
    if (pszPath == nullptr)
        return -1;
    const ShellExecuteFn pfnReplacement = s_pfnShellExecute.load();
    (pfnReplacement != nullptr ? pfnReplacement : ShellExecuteW)(nullptr, L"open", pszPath, L"", L"",
                                                                 SW_SHOW);
    return 0;
}
