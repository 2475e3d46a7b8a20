#include "tests/about/help_seams.h"

HelpSeams *HelpSeams::s_pActive = nullptr;

namespace
{
std::string Text(LPCSTR p)
{
    return p != nullptr ? p : "<null>";
}
}   // namespace

HelpSeams::HelpSeams()
{
    s_pActive = this;
    m_pfnShell = SetShellExecuteFn(Shell);
    m_pfnHtmlHelp = SetHtmlHelpFn(HtmlHelp);
}

HelpSeams::~HelpSeams()
{
    SetShellExecuteFn(m_pfnShell);
    SetHtmlHelpFn(m_pfnHtmlHelp);
    s_pActive = nullptr;
}

HINSTANCE WINAPI HelpSeams::Shell(HWND hwnd, LPCSTR pszVerb, LPCSTR pszFile, LPCSTR pszParameters,
                                  LPCSTR pszDirectory, INT nShowCmd)
{
    s_pActive->shell.push_back(
        {Text(pszVerb), Text(pszFile), Text(pszParameters), Text(pszDirectory), hwnd != nullptr, nShowCmd});
    return reinterpret_cast<HINSTANCE>(42);
}

HWND WINAPI HelpSeams::HtmlHelp(HWND hwndCaller, LPCSTR pszFile, UINT uCommand, DWORD_PTR dwData)
{
    s_pActive->htmlHelp.push_back({Text(pszFile), hwndCaller == GetDesktopWindow(), uCommand, dwData});
    return nullptr;
}
