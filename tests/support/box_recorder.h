// Answers every message box the module shows through its seam (ShowMessageBox) with OK and records
// it, while the object lives. Boxes may come from several threads at once; one recorder at a time.
#pragma once

#include "baseclasses/message_box.h"

#include <mutex>
#include <string>
#include <vector>

struct BoxCall
{
    std::string text, caption;
    UINT uType = 0;
    bool owned = false;   // shown with an owner window
};

class BoxRecorder
{
public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    // The boxes shown so far, in order.
    std::vector<BoxCall> Boxes() const;

private:
    static int WINAPI Record(HWND hwnd, LPCSTR pszText, LPCSTR pszCaption, UINT uType);

    static BoxRecorder *s_pActive;
    mutable std::mutex m_lock;
    std::vector<BoxCall> m_boxes;
    MessageBoxFn m_pfnPrevious;
};
