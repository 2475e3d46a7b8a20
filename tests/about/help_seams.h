// Records what the help lookup and the About page hand to the shell, to HTML Help and to message
// boxes, answering each at once, while the object lives. One at a time, on the test's thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "about/html_help.h"
#include "about/shell_open.h"
#include "tests/support/box_recorder.h"

// The strings as the ANSI code page spells them, and the file also as given (wide).
struct ShellCall
{
    std::string verb, file, parameters, directory;
    std::wstring wideFile;
    bool owned = false;
    INT nShowCmd = 0;
};
struct HtmlHelpCall
{
    std::string file;
    std::wstring wideFile;
    bool desktopCaller = false;
    UINT uCommand = 0;
    DWORD_PTR dwData = 0;
};

class HelpSeams
{
public:
    HelpSeams();
    ~HelpSeams();
    HelpSeams(const HelpSeams &) = delete;
    HelpSeams &operator=(const HelpSeams &) = delete;

    std::vector<ShellCall> shell;
    std::vector<HtmlHelpCall> htmlHelp;
    std::vector<BoxCall> Boxes() const { return m_boxes.Boxes(); }

    // Everything recorded so far.
    size_t Calls() const { return shell.size() + htmlHelp.size() + Boxes().size(); }

private:
    static HINSTANCE WINAPI Shell(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    static HWND WINAPI HtmlHelp(HWND, LPCWSTR, UINT, DWORD_PTR);

    static HelpSeams *s_pActive;
    ShellExecuteFn m_pfnShell;
    HtmlHelpFn m_pfnHtmlHelp;
    BoxRecorder m_boxes;
};
