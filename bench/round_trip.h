// CRoundTrip: one PostMessage to a window of the thread that made the object and one event back,
// with a function run there in between: what carrying a callback to a pumping thread costs at the
// least. Made on the thread that pumps (the benchmark's main thread); Run on any other.
#pragma once

#include "baseclasses/amevent.h"
#include "baseclasses/unique_handle.h"

class CRoundTrip
{
public:
    CRoundTrip();
    CRoundTrip(const CRoundTrip &) = delete;
    CRoundTrip &operator=(const CRoundTrip &) = delete;

    explicit operator bool() const { return m_hwnd && m_evDone; }
    // Runs pfn(pContext) on the pumping thread and waits for it; false when it did not come back
    // within 500 ms. One trip at a time.
    bool Run(void (*pfn)(void *), void *pContext);

private:
    static LRESULT CALLBACK TripWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    UniqueWindow m_hwnd;
    CAMEvent m_evDone;   // auto-reset: set once per trip, taken by its wait
    void (*m_pfn)(void *) = nullptr;
    void *m_pContext = nullptr;
};
