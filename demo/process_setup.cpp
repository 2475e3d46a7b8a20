/*
 * Changes process-wide settings: the console code page for one object's lifetime, the stream modes
 * and the fault handler from the call onwards.
 */
#include "demo/process_setup.h"

#include "harness/fault_report.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

CConsoleUtf8::CConsoleUtf8() : m_cpBefore(GetConsoleOutputCP())
{
    if (m_cpBefore != 0)
        SetConsoleOutputCP(CP_UTF8);
}

CConsoleUtf8::~CConsoleUtf8()
{
    // Nothing to restore when the constructor read 0.
    if (m_cpBefore != 0)
        SetConsoleOutputCP(m_cpBefore);
}

void UseLfLineEnds()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void ReportFaultsAndExit(const char *pHint)
{
    ExitOnUnhandledFault({"zntdemo", pHint, false, 1});
}
