#include "tests/about/help_seams.h"

HelpSeams *HelpSeams::s_pActive = nullptr;

namespace
{
std::string Text(LPCWSTR p)
{
    if (p == nullptr)
        return "<null>";
    char text[2 * MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, p, -1, text, sizeof(text), nullptr, nullptr);
    return text;
}

std::wstring WideText(LPCWSTR p)
{
    return p != nullptr ? p : L"<null>";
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

HINSTANCE WINAPI HelpSeams::Shell(HWND hwnd, LPCWSTR pszVerb, LPCWSTR pszFile, LPCWSTR pszParameters,
                                  LPCWSTR pszDirectory, INT nShowCmd)
{
    s_pActive->shell.push_back({Text(pszVerb), Text(pszFile), Text(pszParameters), Text(pszDirectory),
                                WideText(pszFile), hwnd != nullptr, nShowCmd});
    return reinterpret_cast<HINSTANCE>(42);
}

HWND WINAPI HelpSeams::HtmlHelp(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData)
{
    s_pActive->htmlHelp.push_back(
        {Text(pszFile), WideText(pszFile), hwndCaller == GetDesktopWindow(), uCommand, dwData});
    return nullptr;
}
