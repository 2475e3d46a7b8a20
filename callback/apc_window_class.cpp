#include "callback/apc_window_class.h"

#include "baseclasses/critsec.h"

#include <utility>

namespace
{

// Serialises class registration, window creation, window destruction and class unregistration
// across marshallers on different threads: otherwise one marshaller could unregister the class
// between another's GetClassInfoA and CreateWindowExA. A leaf: nothing else is taken while it is held.
// Made when the module loads, not at first use: a guarded static's first use takes a runtime lock
// that can fail for want of memory, and throws then.
CCritSec g_csWindowClass;

CCritSec &WindowClassLock()
{
    return g_csWindowClass;
}

// The calling thread's last error as a failure, E_FAIL when the call left none.
HRESULT LastErrorResult()
{
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

} // namespace

HINSTANCE ApcCodeModule()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ApcCodeModule), &hModule);
    return hModule;
}

HRESULT CreateApcWindow(HINSTANCE hInstance, WNDPROC pfnWndProc, LONG_PTR userData, UniqueWindow *phwnd)
{
    CAutoLock lock(&WindowClassLock());
    WNDCLASSA wc{};
    if (!GetClassInfoA(hInstance, APC_WINDOW_CLASS, &wc))
    {
        wc = WNDCLASSA{};
        wc.lpfnWndProc = pfnWndProc;
        wc.hInstance = hInstance;
        wc.lpszClassName = APC_WINDOW_CLASS;
        if (RegisterClassA(&wc) == 0)
            return LastErrorResult();
    }
    UniqueWindow hwnd(CreateWindowExA(0, APC_WINDOW_CLASS, APC_WINDOW_TITLE, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, hInstance, nullptr));
    if (!hwnd)
    {
        const HRESULT hr = LastErrorResult();
        // Not left registered for nothing: no window of ours may use it.
        UnregisterClassA(APC_WINDOW_CLASS, hInstance);
        return hr;
    }
    SetWindowLongPtrA(hwnd.Get(), GWLP_USERDATA, userData);
    *phwnd = std::move(hwnd);
    return S_OK;
}

void DestroyApcWindow(UniqueWindow &hwnd, HINSTANCE hInstance)
{
    CAutoLock lock(&WindowClassLock());
    hwnd.Reset();
    UnregisterClassA(APC_WINDOW_CLASS, hInstance);
}
