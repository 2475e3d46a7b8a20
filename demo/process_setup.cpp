#include "demo/process_setup.h"

#include "demo/utf8.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
// Added to the fault report: set once the options are known, before any graph is made.
const char *g_pFaultHint = "";

LONG WINAPI ReportFaultAndExit(EXCEPTION_POINTERS *pInfo)
{
    const EXCEPTION_RECORD &record = *pInfo->ExceptionRecord;
    HMODULE hModule = nullptr;
    wchar_t path[MAX_PATH] = L"";
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(record.ExceptionAddress), &hModule))
        GetModuleFileNameW(hModule, path, MAX_PATH);
    const wchar_t *pName = std::wcsrchr(path, L'\\');
    const std::string module = Utf8FromWide(pName != nullptr ? pName + 1 : path);
    std::fprintf(stderr, "zntdemo: the program faulted (exception 0x%08lX in %s)%s\n", record.ExceptionCode,
                 module.empty() ? "unknown code" : module.c_str(), g_pFaultHint);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}
}   // namespace

CConsoleUtf8::CConsoleUtf8() : m_cpBefore(GetConsoleOutputCP())
{
    if (m_cpBefore != 0)
        SetConsoleOutputCP(CP_UTF8);
}

CConsoleUtf8::~CConsoleUtf8()
{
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
    g_pFaultHint = pHint;
    SetUnhandledExceptionFilter(ReportFaultAndExit);
}
