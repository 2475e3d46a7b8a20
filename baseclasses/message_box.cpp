/*
 * Shows message boxes through a replaceable function pointer, atomic so that one thread may swap
 * it while another calls.
 */
#include "baseclasses/message_box.h"

#include <atomic>

namespace
{
std::atomic<MessageBoxFn> s_pfnMessageBox{MessageBoxA};
}

int ShowMessageBox(HWND hWnd, LPCSTR pText, LPCSTR pCaption, UINT uType)
{
    return s_pfnMessageBox.load()(hWnd, pText, pCaption, uType);
}

MessageBoxFn SetMessageBoxFn(MessageBoxFn pfnMessageBox)
{
    return s_pfnMessageBox.exchange(pfnMessageBox != nullptr ? pfnMessageBox : MessageBoxA);
}
