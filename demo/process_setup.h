// The demo's process: a console that shows its UTF-8 output, LF line ends on every stream, and a
// fault reported in one line instead of Wine's debugger.
#pragma once

#include <windows.h>

// The console shows the demo's UTF-8 output while it runs and gets its own code page back after.
class CConsoleUtf8
{
public:
    CConsoleUtf8();
    ~CConsoleUtf8();
    CConsoleUtf8(const CConsoleUtf8 &) = delete;
    CConsoleUtf8 &operator=(const CConsoleUtf8 &) = delete;

private:
    const UINT m_cpBefore;   // 0 without a console
};

// LF line ends on a pipe too (text mode would write CRLF there); a console shows them as well.
void UseLfLineEnds();

// From now on a fault ends the demo with a line saying where, followed by pHint (a static string,
// empty or beginning with "; "): Wine's debugger would wait for a console that a pipe or a test run
// never gives it.
void ReportFaultsAndExit(const char *pHint);
