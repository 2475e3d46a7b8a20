// CBasePropertyPage: IPropertyPage over CUnknown for a page drawn from a dialog resource of the
// module (g_hInst). A derived page fills in the hooks; the base creates, moves, shows and destroys
// the page window, measures the dialog for the frame and keeps the page site. Everything runs on the
// thread that owns the property frame, except the last release, which may come from any thread.
#pragma once

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <atomic>

#include "baseclasses/comptr.h"
#include "baseclasses/unknown.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown
{
public:
    CBasePropertyPage(LPCSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;
    // The last release deactivates the page and lets go of the site and the objects (OnDisconnect)
    // before the page goes; for an active page, on its window's thread (see m_dwWindowLife).
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // IPropertyPage
    STDMETHODIMP SetPageSite(LPPROPERTYPAGESITE pPageSite) override;
    STDMETHODIMP Activate(HWND hwndParent, LPCRECT prect, BOOL fModal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(LPPROPPAGEINFO pPageInfo) override;
    STDMETHODIMP SetObjects(ULONG cObjects, LPUNKNOWN *ppUnk) override;
    STDMETHODIMP Show(UINT nCmdShow) override;
    STDMETHODIMP Move(LPCRECT prect) override;
    STDMETHODIMP IsPageDirty() override { return m_bDirty ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(LPMSG) override { return E_NOTIMPL; }

    // Hooks for the derived page.
    virtual HRESULT OnConnect(IUnknown *) { return S_OK; }
    virtual HRESULT OnDisconnect() { return S_OK; }
    virtual HRESULT OnActivate() { return S_OK; }
    virtual HRESULT OnDeactivate() { return S_OK; }
    virtual HRESULT OnApplyChanges() { return S_OK; }
    // Messages of the page window from WM_INITDIALOG on; the result is the dialog procedure's.
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    ~CBasePropertyPage() override = default;

    ComPtr<IPropertyPageSite> m_pPageSite;
    HWND m_hwnd = nullptr;   // the page window while active (Activate to Deactivate)
    HWND m_Dlg = nullptr;    // the same window, as the dialog procedure met it
    BOOL m_bDirty = FALSE;
    int m_TitleId;
    int m_DialogId;
    BOOL m_bObjectSet = FALSE;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnLastRelease();
    // Deactivation up to the window's destruction, which is left to the caller.
    HWND LeaveWindow();
    void OnWindowDestroyed();
    void Delete();

    // The page window against the last release. Only the window's thread may destroy the window,
    // and that thread may be inside the page's dialog procedure at any time, so a page released
    // on another thread while active is not freed there: the releasing thread sets kReleased and
    // posts the window a request to deactivate, the window's WM_NCDESTROY sets kWindowGone, and
    // whichever comes second frees the page. So no window ever holds a freed page, and the page
    // (an object DllCanUnloadNow counts) outlives its window, keeping the module loaded for it.
    static constexpr DWORD kReleased = 1;
    static constexpr DWORD kWindowGone = 2;
    std::atomic<DWORD> m_dwWindowLife{0};
    DWORD m_dwWindowThread = 0;   // the thread that made the page window (Activate)
};

// A string resource of the module as a new CoTaskMem wide string: loaded wide on NT platforms
// (g_amPlatform), else narrow and converted with the ANSI code page.
HRESULT LoadResourceStringW(int id, LPOLESTR *ppsz);
// The size in pixels of a dialog resource of the module, measured on a hidden window that is tied
// to no page.
HRESULT GetDialogSize(int DialogId, SIZE *pSize);
