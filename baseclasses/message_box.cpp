#include "baseclasses/message_box.h"

#include <atomic>

namespace
{
// Null for the system's own, which is then named at the call: the call goes through the module's
// import each time, as a caller that redirects the import expects. Its address taken at start-up
// (clang reads the import once there) would keep the system's function for good.
std::atomic<MessageBoxFn> s_pfnMessageBox{nullptr};
}   // namespace

int ShowMessageBox(HWND hWnd, LPCSTR pText, LPCSTR pCaption, UINT uType)
{
    const MessageBoxFn pfnReplacement = s_pfnMessageBox.load();
    return (pfnReplacement != nullptr ? pfnReplacement : MessageBoxA)(hWnd, pText, pCaption, uType);
}

MessageBoxFn SetMessageBoxFn(MessageBoxFn pfnMessageBox)
{
    const MessageBoxFn previous = s_pfnMessageBox.exchange(pfnMessageBox);
    return previous != nullptr ? previous : MessageBoxA;
}
