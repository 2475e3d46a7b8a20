// CBasePropertyPage: IPropertyPage over CUnknown for a page drawn from a dialog resource of the
// module (g_hInst). A derived page fills in the hooks; the base creates, moves, shows and destroys
// the page window, measures the dialog for the frame and keeps the page site. Everything runs on the
// thread that owns the property frame.
#pragma once

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include "baseclasses/comptr.h"
#include "baseclasses/unknown.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown
{
public:
    CBasePropertyPage(LPCSTR pName, LPUNKNOWN pUnk, int DialogId, int TitleId);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;
    // The last release lets go of the site and the objects (OnDisconnect) before the page goes.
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
};

// A string resource of the module as a new CoTaskMem wide string: loaded wide on NT platforms
// (g_amPlatform), else narrow and converted with the ANSI code page.
HRESULT LoadResourceStringW(int id, LPOLESTR *ppsz);
// The size in pixels of a dialog resource of the module, measured on a hidden window that is tied
// to no page.
HRESULT GetDialogSize(int DialogId, SIZE *pSize);
