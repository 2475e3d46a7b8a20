/*
 * Hooks window activation on the current thread, reads each dialog as it comes up, stores what it
 * shows and posts it an OK command. A hook procedure gets no user pointer, so it finds the
 * recorder through t_pActive, which the constructor sets and the destructor clears. That slot
 * holds one recorder per thread, so recorders must not overlap on a thread.
 */
#include "tests/server/message_box_recorder.h"

#include <cstring>

thread_local MessageBoxRecorder *MessageBoxRecorder::t_pActive = nullptr;

MessageBoxRecorder::MessageBoxRecorder()
{
    t_pActive = this;
    m_hHook = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    if (m_hHook != nullptr)
        UnhookWindowsHookEx(m_hHook);
    t_pActive = nullptr;
}

// The box is complete when it is first activated: read it, then let its own loop end it.
LRESULT CALLBACK MessageBoxRecorder::CbtProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    MessageBoxRecorder *pSelf = t_pActive;
    if (nCode == HCBT_ACTIVATE && pSelf != nullptr)
    {
        const HWND hWnd = reinterpret_cast<HWND>(wParam);
        char className[16] = "";
        GetClassNameA(hWnd, className, sizeof(className));
        // #32770 is the system's dialog class, which message boxes use; other windows pass by
        // unrecorded.
        if (std::strcmp(className, "#32770") == 0)
        {
            RecordedMessageBox box;
            char caption[256] = "";
            GetWindowTextA(hWnd, caption, sizeof(caption));
            box.caption = caption;
            // A message box gives its text control the id 0xFFFF.
            const HWND hText = GetDlgItem(hWnd, 0xFFFF);
            const int cchText = hText != nullptr ? GetWindowTextLengthA(hText) : 0;
            // One character more than the text, for the terminator GetWindowTextA writes; the
            // resize below drops it again.
            std::string text(static_cast<size_t>(cchText) + 1, '\0');
            if (hText != nullptr)
                GetWindowTextA(hText, text.data(), cchText + 1);
            text.resize(static_cast<size_t>(cchText));
            box.text = text;
            box.okOnly = GetDlgItem(hWnd, IDOK) != nullptr && GetDlgItem(hWnd, IDCANCEL) == nullptr &&
                         GetDlgItem(hWnd, IDYES) == nullptr && GetDlgItem(hWnd, IDNO) == nullptr;
            box.owned = GetWindow(hWnd, GW_OWNER) != nullptr;
            pSelf->m_boxes.push_back(box);
            PostMessageA(hWnd, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(pSelf != nullptr ? pSelf->m_hHook : nullptr, nCode, wParam, lParam);
}
