// CAboutPage: the filter's About property page. Shows the icon, the filter's name, the copyright
// and a link to the vendor's page, and answers help requests in the frame (F1, the frame's Help)
// with the help lookup for the filter's name. No settings: never dirty. Frame thread only.
#pragma once

#include <windows.h>

#include "baseclasses/base_property_page.h"
#include "baseclasses/comptr.h"

#include <strmif.h>

class CAboutPage : public CBasePropertyPage
{
public:
    // The factory table's creation function.
    static CUnknown *WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT *phr);

    // IPropertyPage
    STDMETHODIMP GetPageInfo(LPPROPPAGEINFO pPageInfo) override;
    STDMETHODIMP Help(LPCOLESTR pszHelpDir) override;

    // CBasePropertyPage
    HRESULT OnConnect(IUnknown *pUnknown) override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    explicit CAboutPage(LPUNKNOWN pUnk);

    void OnSetCursor(HWND hwndUnder, UINT uMouseMsg);

    ComPtr<IBaseFilter> m_pFilter;   // only while OnConnect runs
    HCURSOR m_hcurSaved = nullptr;
    BOOL m_bHandCursor = FALSE;
    BOOL m_bLinkPressed = FALSE;
    char m_szName[MAX_PATH] = "";
    char m_szHelpName[MAX_PATH] = "";
    char m_szLinkUrl[MAX_PATH] = "";
    // The link class's own cursor, taken off while the hand shows and put back at deactivation.
    HCURSOR m_hcurClassSaved = nullptr;
};

// The link address for an origin: the portal address, the origin percent-encoded (whole characters
// only, as many as fit), then the destination page. Always fits MAX_PATH characters.
void BuildLinkUrl(const char *pszOrigin, char (&url)[MAX_PATH]);
