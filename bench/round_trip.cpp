/*
 * The object's own address travels as the message's lParam. Run stores the function, posts and
 * blocks on the event; the window procedure, entered when the creating thread dispatches, calls
 * the function and then sets the event.
 */
#include "bench/round_trip.h"

namespace
{
constexpr UINT WM_BENCH_TRIP = WM_APP + 1;
constexpr char kTripWindowClass[] = "ZNTBench round trip window";
constexpr DWORD kTripTimeoutMs = 500;
}   // namespace

CRoundTrip::CRoundTrip()
{
    const HINSTANCE hInstance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = TripWndProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = kTripWindowClass;
    RegisterClassA(&wc);   // a second registration fails harmlessly
    m_hwnd.Reset(CreateWindowExA(0, kTripWindowClass, "", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, nullptr, nullptr, hInstance, nullptr));
}

bool CRoundTrip::Run(void (*pfn)(void *), void *pContext)
{
    // Read on the pumping thread after the post, which orders these writes before it.
    m_pfn = pfn;
    m_pContext = pContext;
    // A failed post returns false at once, without waiting. Called on the pumping thread itself,
    // this would block the very dispatch it waits for and time out.
    return PostMessageA(m_hwnd.Get(), WM_BENCH_TRIP, 0, reinterpret_cast<LPARAM>(this)) &&
           m_evDone.Wait(kTripTimeoutMs);
}

LRESULT CALLBACK CRoundTrip::TripWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Window creation sends its messages through here too, and they need the default handling for
    // CreateWindowExA to succeed.
    if (uMsg != WM_BENCH_TRIP || lParam == 0)
        return DefWindowProcA(hwnd, uMsg, wParam, lParam);
    auto *pTrip = reinterpret_cast<CRoundTrip *>(lParam);
    pTrip->m_pfn(pTrip->m_pContext);
    pTrip->m_evDone.Set();
    return 0;
}
