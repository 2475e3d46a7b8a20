#include "baseclasses/base_property_page.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "baseclasses/dll_entry.h"
#include "baseclasses/hresult.h"
#include "baseclasses/module_lock.h"
#include "baseclasses/unique_handle.h"

namespace
{
// The longest title read from the string table, terminator included.
constexpr int kMaxTitleChars = 256;

// FALSE leaves each message to the default dialog handling, so measuring runs none of a page's
// hooks.
INT_PTR CALLBACK MeasuringDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Asks a page window, on its own thread, to deactivate the page that was released on another one.
UINT DeactivateRequest()
{
    // Cached without a guarded static: the guard's runtime lock can fail for want of memory, and
    // throws then. Every thread registers the same number.
    static std::atomic<UINT> s_uMsg{0};
    UINT uMsg = s_uMsg.load(std::memory_order_relaxed);
    if (uMsg == 0)
    {
        uMsg = RegisterWindowMessageW(L"ZANT.PropertyPage.Deactivate");
        s_uMsg.store(uMsg, std::memory_order_relaxed);
    }
    return uMsg;
}

HRESULT CopyToTaskMem(const WCHAR *pText, LPOLESTR *ppsz)
{
    // The terminator is counted: a title of three characters takes (3 + 1) * 2 = 8 bytes. The
    // receiver frees the block with CoTaskMemFree.
    const size_t cb = (wcslen(pText) + 1) * sizeof(WCHAR);
    *ppsz = static_cast<LPOLESTR>(CoTaskMemAlloc(cb));
    RETURN_HR_IF(E_OUTOFMEMORY, *ppsz == nullptr);
    std::memcpy(*ppsz, pText, cb);
    return S_OK;
}
} // namespace

HRESULT LoadResourceStringW(int id, LPOLESTR *ppsz)
{
    RETURN_HR_IF(E_POINTER, ppsz == nullptr);
    *ppsz = nullptr;
    // Starts empty so that a failed load still leaves a terminated string to copy.
    WCHAR text[kMaxTitleChars] = L"";
    if (g_amPlatform == VER_PLATFORM_WIN32_NT)
    {
        LoadStringW(g_hInst, static_cast<UINT>(id), text, kMaxTitleChars);
    }
    else
    {
        char narrow[kMaxTitleChars] = "";
        LoadStringA(g_hInst, static_cast<UINT>(id), narrow, kMaxTitleChars);
        // The length of -1 converts up to and including the terminator, so none has to be added.
        MultiByteToWideChar(CP_ACP, 0, narrow, -1, text, kMaxTitleChars);
    }
    // A missing string is an empty title, not a failure of the page.
    return CopyToTaskMem(text, ppsz);
}

HRESULT GetDialogSize(int DialogId, SIZE *pSize)
{
    RETURN_HR_IF(E_POINTER, pSize == nullptr);
    *pSize = {};
    UniqueWindow dialog(
        CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(DialogId), GetDesktopWindow(), MeasuringDialogProc, 0));
    RETURN_HR_IF(E_FAIL, !dialog);
    // Screen coordinates of the whole window, borders included, hence the subtraction: left 100
    // and right 350 give a width of 250.
    RECT rc{};
    GetWindowRect(dialog.Get(), &rc);
    pSize->cx = rc.right - rc.left;
    pSize->cy = rc.bottom - rc.top;
    return S_OK;
}

CBasePropertyPage::CBasePropertyPage(LPCSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId)
    : CUnknown(pName, pUnk), m_TitleId(TitleId), m_DialogId(DialogId)
{
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (IsEqualIID(riid, IID_IPropertyPage))
        return GetInterface(static_cast<IPropertyPage *>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

ULONG STDMETHODCALLTYPE CBasePropertyPage::NonDelegatingRelease()
{
    const LONG cRef = --m_cRef;
    if (cRef == 0)
    {
        // Held while the site and the objects go, so their releases cannot end the page twice.
        m_cRef = 1;
        OnLastRelease();
    }
    return static_cast<ULONG>(cRef);
}

void CBasePropertyPage::OnLastRelease()
{
    const bool bWindowLives = m_hwnd != nullptr && (m_dwWindowLife.load() & kWindowGone) == 0;
    if (bWindowLives && m_dwWindowThread != GetCurrentThreadId())
    {
        // A failed post means the window is being destroyed: its WM_NCDESTROY ends the page.
        if ((m_dwWindowLife.fetch_or(kReleased) & kWindowGone) == 0)
        {
            PostMessageW(m_hwnd, DeactivateRequest(), 0, 0);
            return;
        }
    }
    else if (bWindowLives)
    {
        // A frame that never deactivated leaves no window pointing at a deleted page.
        Deactivate();
    }
    Delete();
}

void CBasePropertyPage::OnWindowDestroyed()
{
    if ((m_dwWindowLife.fetch_or(kWindowGone) & kReleased) == 0)
        return;
    // Released on another thread; the frame may have closed before the request to deactivate came.
    if (m_hwnd != nullptr)
        LeaveWindow();
    Delete();
}

void CBasePropertyPage::Delete()
{
    m_pPageSite = nullptr;
    SetObjects(0, nullptr);
    delete this;
}

STDMETHODIMP CBasePropertyPage::SetPageSite(LPPROPERTYPAGESITE pPageSite)
{
    // Sites must alternate with null: a second site before the first is cleared, or a null with
    // none held, gives E_UNEXPECTED.
    if (pPageSite != nullptr)
    {
        RETURN_HR_IF(E_UNEXPECTED, m_pPageSite);
        m_pPageSite = pPageSite;
        return S_OK;
    }
    RETURN_HR_IF(E_UNEXPECTED, !m_pPageSite);
    m_pPageSite = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND hwndParent, LPCRECT prect, BOOL)
{
    RETURN_HR_IF(E_POINTER, prect == nullptr);
    RETURN_HR_IF(E_UNEXPECTED, !m_bObjectSet || m_hwnd != nullptr);
    m_dwWindowThread = GetCurrentThreadId();
    m_dwWindowLife = 0;
    m_hwnd = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), hwndParent, DialogProc,
                                reinterpret_cast<LPARAM>(this));
    RETURN_HR_IF(E_OUTOFMEMORY, m_hwnd == nullptr);
    // Tab moves between the page's controls and the frame's.
    SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    OnActivate();
    Move(prect);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate()
{
    RETURN_HR_IF(E_UNEXPECTED, m_hwnd == nullptr);
    // Last: a page released on another thread is freed as its window is destroyed.
    DestroyWindow(LeaveWindow());
    return S_OK;
}

HWND CBasePropertyPage::LeaveWindow()
{
    const HWND hwnd = std::exchange(m_hwnd, nullptr);
    // Off before the window goes (and no longer kept on, m_hwnd being null): a dialog manager walking
    // control parents would otherwise meet a window being destroyed.
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~WS_EX_CONTROLPARENT);
    OnDeactivate();
    m_Dlg = nullptr;
    return hwnd;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(LPPROPPAGEINFO pPageInfo)
{
    RETURN_HR_IF(E_POINTER, pPageInfo == nullptr);
    *pPageInfo = {};
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    // The size comes before the title so that a failure here leaves no allocated string behind.
    RETURN_IF_FAILED(GetDialogSize(m_DialogId, &pPageInfo->size));
    return LoadResourceStringW(m_TitleId, &pPageInfo->pszTitle);
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, LPUNKNOWN *ppUnk)
{
    // The base notes only that an object is present and keeps no pointer to it. A derived page
    // that needs the object holds its own reference from OnConnect to OnDisconnect.
    if (cObjects == 1)
    {
        RETURN_HR_IF(E_POINTER, ppUnk == nullptr || *ppUnk == nullptr);
        m_bObjectSet = TRUE;
        return OnConnect(*ppUnk);
    }
    // The array is not read for a count of zero, which lets NonDelegatingRelease pass null.
    if (cObjects == 0)
    {
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    // A page for one object only.
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow)
{
    RETURN_HR_IF(E_UNEXPECTED, m_hwnd == nullptr);
    RETURN_HR_IF(E_INVALIDARG, nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_HIDE);
    ShowWindow(m_hwnd, static_cast<int>(nCmdShow));
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT prect)
{
    RETURN_HR_IF(E_POINTER, prect == nullptr);
    RETURN_HR_IF(E_UNEXPECTED, m_hwnd == nullptr);
    // MoveWindow takes a width and height, not a corner: left 10 and right 210 give 200.
    MoveWindow(m_hwnd, prect->left, prect->top, prect->right - prect->left, prect->bottom - prect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Apply()
{
    RETURN_HR_IF(E_UNEXPECTED, !m_bObjectSet || !m_pPageSite);
    // A page without changes succeeds without running the hook. The base only clears this flag;
    // the derived page raises it when the user edits something.
    if (!m_bDirty)
        return S_OK;
    // A failure returns with the flag still set, so the changes stay pending and Apply can be
    // tried again.
    RETURN_IF_FAILED(OnApplyChanges());
    m_bDirty = FALSE;
    return S_OK;
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Frames clear WS_EX_CONTROLPARENT behind the page's back; keep it while the page is active, so
    // Tab still reaches the page's controls.
    if (uMsg == WM_STYLECHANGING && wParam == static_cast<WPARAM>(GWL_EXSTYLE) && m_hwnd != nullptr)
    {
        // The system applies the style found in this structure after the message returns, so the
        // bit survives whatever the frame asked for.
        reinterpret_cast<STYLESTRUCT *>(lParam)->styleNew |= WS_EX_CONTROLPARENT;
        return TRUE;
    }
    // An override passes the messages it does not handle to this base method, or the style rule
    // above is lost.
    return FALSE;
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_INITDIALOG)
    {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        if (auto *pPage = reinterpret_cast<CBasePropertyPage *>(lParam))
        {
            pPage->m_Dlg = hwnd;
            return pPage->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
        }
        return TRUE;
    }
    auto *pPage = reinterpret_cast<CBasePropertyPage *>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (pPage == nullptr)
        return FALSE;
    // Both the deactivation and WM_NCDESTROY may free the page, maybe the module's last object: the
    // module stays in use until we return.
    if (uMsg == DeactivateRequest() && (pPage->m_dwWindowLife.load() & kReleased) != 0)
    {
        const CModuleLock running;
        pPage->Deactivate();
        return TRUE;
    }
    const INT_PTR result = pPage->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY)
    {
        const CModuleLock running;
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        pPage->OnWindowDestroyed();
    }
    return result;
}
