#include "about/about_page.h"

#include <strsafe.h>

#include <cstring>
#include <new>

#include "about/about_resource.h"
#include "about/help_hook.h"
#include "about/help_lookup.h"
#include "about/help_strings.h"
#include "about/shell_open.h"
#include "baseclasses/hresult.h"
#include "baseclasses/unique_handle.h"
#include "zntcallback.h"

namespace
{
constexpr char kDefaultName[] = "ZANT Multimedia Processor";
constexpr char kPortal[] = "https://www.zantwerk.example/portal/redirect.htm?SrcOrigin=";
constexpr char kDestination[] = "&Dest=/video-codec.htm";
constexpr COLORREF kLinkColour = RGB(0, 0, 230);

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The filter's display name in the ANSI code page; false when there is none or it does not fit.
bool FilterNameOf(IBaseFilter *pFilter, char (&name)[MAX_PATH])
{
    ComPtr<IZNXFilterName> filterName;
    if (FAILED(pFilter->QueryInterface(IID_IZNXFilterName, filterName.PutVoid())) || !filterName)
        return false;
    UniqueBstr text;
    if (FAILED(filterName->GetFilterName(text.Put())))
        return false;
    name[0] = '\0';
    // Missing or empty text counts as success with an empty name, which then replaces the default
    // in OnConnect.
    if (text.Get() == nullptr || text.Get()[0] == L'\0')
        return true;
    return WideCharToMultiByte(CP_ACP, 0, text.Get(), -1, name, MAX_PATH, nullptr, nullptr) != 0;
}
} // namespace

void BuildLinkUrl(const char *pszOrigin, char (&url)[MAX_PATH])
{
    StringCchCopyA(url, MAX_PATH, kPortal);
    size_t length = std::strlen(url);
    // Keeps space for the destination and the terminator: 260 - 1 - 22 = 237. The portal part
    // takes 59 of these, which leaves 178 characters for the encoded origin.
    const size_t room = MAX_PATH - 1 - (sizeof(kDestination) - 1);
    for (const char *p = pszOrigin; *p != '\0'; ++p)
    {
        // Unsigned, because a negative char would be widened with its sign and print as eight hex
        // digits instead of two; the byte 0xE4 has to give %E4.
        const auto c = static_cast<unsigned char>(*p);
        const size_t width = IsUnreserved(c) ? 1 : 3;
        // An escape is never split: at length 235 it would end at 238, past 237, so copying stops
        // there.
        if (length + width > room)
            break;
        if (width == 1)
            url[length] = *p;
        else
            StringCchPrintfA(url + length, 4, "%%%02X", c);
        length += width;
    }
    url[length] = '\0';
    StringCchCatA(url, MAX_PATH, kDestination);
}

CUnknown *WINAPI CAboutPage::CreateInstance(LPUNKNOWN pUnk, HRESULT *phr)
{
    auto *pPage = new (std::nothrow) CAboutPage(pUnk);
    // On success *phr keeps the value the caller gave it.
    if (pPage == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return pPage;
}

CAboutPage::CAboutPage(LPUNKNOWN pUnk) : CBasePropertyPage("About", pUnk, IDD_ABOUT, IDS_ABOUT_TITLE) {}

STDMETHODIMP CAboutPage::GetPageInfo(LPPROPPAGEINFO pPageInfo)
{
    RETURN_IF_FAILED(CBasePropertyPage::GetPageInfo(pPageInfo));
    pPageInfo->pszDocString = nullptr;
    pPageInfo->dwHelpContext = 0;
    char fileName[MAX_PATH];
    if (GetHelpPageFileName(m_szHelpName, fileName, FALSE) != 0)
        return S_OK;
    // Best effort: without memory the frame just gets no help file name.
    CoTaskMemPtr<WCHAR> helpFile(static_cast<WCHAR *>(CoTaskMemAlloc(MAX_PATH * sizeof(WCHAR))));
    // After a successful conversion the buffer belongs to the caller, who frees it with
    // CoTaskMemFree; otherwise helpFile frees it.
    if (helpFile && MultiByteToWideChar(CP_ACP, 0, fileName, -1, helpFile.get(), MAX_PATH) != 0)
        pPageInfo->pszHelpFile = helpFile.release();
    return S_OK;
}

STDMETHODIMP CAboutPage::Help(LPCOLESTR)
{
    // The lookup shows its own message when nothing is found; its result changes nothing here.
    ShowFilterHelp(m_szHelpName);
    return S_OK;
}

HRESULT CAboutPage::OnConnect(IUnknown *pUnknown)
{
    // The default serves the display and the link; it is not copied to m_szHelpName, so help is
    // not looked up under it.
    StringCchCopyA(m_szName, MAX_PATH, kDefaultName);
    char name[MAX_PATH];
    if (SUCCEEDED(pUnknown->QueryInterface(IID_IBaseFilter, m_pFilter.PutVoid())) && m_pFilter &&
        FilterNameOf(m_pFilter.Get(), name))
    {
        StringCchCopyA(m_szHelpName, MAX_PATH, name);
        StringCchCopyA(m_szName, MAX_PATH, name);
    }
    // Encoded: blanks, parentheses and '&' in a name must not change what the address says.
    BuildLinkUrl(m_szName, m_szLinkUrl);
    // Drops the reference so that the page does not keep the filter alive.
    m_pFilter = nullptr;
    return S_OK;
}

HRESULT CAboutPage::OnActivate()
{
    m_bHandCursor = FALSE;
    m_bLinkPressed = FALSE;
    // Without a hook, help requests still work inside the page.
    InstallHelpHook(m_Dlg, m_szHelpName);
    return S_OK;
}

HRESULT CAboutPage::OnDeactivate()
{
    // The frame is found as the parent of m_Dlg, so this has to run while the dialog still exists.
    RemoveHelpHook(m_Dlg);
    const HWND hwndLink = GetDlgItem(m_Dlg, IDC_ABOUT_LINK);
    // Other static controls of the process share the class: give it its cursor back.
    if (m_hcurClassSaved != nullptr && hwndLink != nullptr && GetClassLongPtrW(hwndLink, GCLP_HCURSOR) == 0)
        SetClassLongPtrW(hwndLink, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(m_hcurClassSaved));
    m_hcurClassSaved = nullptr;
    return S_OK;
}

INT_PTR CAboutPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_SHOWWINDOW:
        SetDlgItemTextA(hwnd, IDC_ABOUT_NAME, m_szName);
        return 0;
    case WM_SETCURSOR:
        OnSetCursor(reinterpret_cast<HWND>(wParam), HIWORD(lParam));
        return TRUE;
    case WM_HELP:
        AnswerHelpRequest(m_szHelpName);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, IDC_ABOUT_LINK))
        {
            const auto hdc = reinterpret_cast<HDC>(wParam);
            SetTextColor(hdc, kLinkColour);
            SetBkMode(hdc, TRANSPARENT);
            // A dialog procedure returns the brush for this message directly as its result. The
            // system owns the brush, so it must not be deleted.
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    default:
        break;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

void CAboutPage::OnSetCursor(HWND hwndUnder, UINT uMouseMsg)
{
    const HWND hwndLink = GetDlgItem(m_Dlg, IDC_ABOUT_LINK);
    if (hwndUnder == nullptr || hwndUnder != hwndLink)
    {
        if (m_bHandCursor)
        {
            SetCursor(m_hcurSaved);
            m_bHandCursor = FALSE;
        }
        // Released anywhere else: the click is off.
        if (uMouseMsg == WM_LBUTTONUP)
            m_bLinkPressed = FALSE;
        return;
    }
    if (!m_bHandCursor)
    {
        // The class cursor would be set again at every move over the link; take it off meanwhile.
        const auto hcurClass = reinterpret_cast<HCURSOR>(GetClassLongPtrW(hwndLink, GCLP_HCURSOR));
        if (hcurClass != nullptr)
            m_hcurClassSaved = hcurClass;
        SetClassLongPtrW(hwndLink, GCLP_HCURSOR, 0);
        m_hcurSaved = SetCursor(LoadCursorA(nullptr, IDC_HAND));
        m_bHandCursor = TRUE;
    }
    if (uMouseMsg == WM_LBUTTONDOWN)
    {
        m_bLinkPressed = TRUE;
    }
    else if (uMouseMsg == WM_LBUTTONUP && m_bLinkPressed)
    {
        m_bLinkPressed = FALSE;
        // The address is encoded ASCII: its wide form is the same text.
        WCHAR url[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, m_szLinkUrl, -1, url, MAX_PATH) != 0)
            ShellOpenFile(url);
    }
}
