#include "harness/fault_report.h"

#include "harness/module_path.h"

#include <cstdio>
#include <cwchar>

namespace
{
FaultReport g_report{"", "", false, 1};

// The file name of the module holding pAddress, in UTF-8; empty when no module holds it. Fixed
// buffers: the heap may be what the fault broke.
void ModuleNameAt(const void *pAddress, char (&name)[MAX_PATH])
{
    name[0] = '\0';
    wchar_t path[MAX_PATH];
    if (!ModulePathAt(pAddress, path))
        return;
    const wchar_t *pName = std::wcsrchr(path, L'\\');
    pName = pName != nullptr ? pName + 1 : path;
    if (WideCharToMultiByte(CP_UTF8, 0, pName, -1, name, MAX_PATH, nullptr, nullptr) == 0)
        name[0] = '\0';
}

LONG WINAPI ReportFaultAndExit(EXCEPTION_POINTERS *pInfo)
{
    const EXCEPTION_RECORD &record = *pInfo->ExceptionRecord;
    char module[MAX_PATH];
    ModuleNameAt(record.ExceptionAddress, module);
    // An access violation's second parameter is the address it touched.
    char addresses[64] = "";
    if (g_report.bAddresses)
    {
        const ULONG_PTR touched = record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0;
        std::snprintf(addresses, sizeof(addresses), " at %p touching %p", record.ExceptionAddress,
                      reinterpret_cast<void *>(touched));
    }
    std::fprintf(stderr, "%s: the program faulted (exception 0x%08lX in %s%s)%s\n", g_report.pProgram,
                 record.ExceptionCode, module[0] != '\0' ? module : "unknown code", addresses,
                 g_report.pHint);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), g_report.uExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
}   // namespace

void ExitOnUnhandledFault(const FaultReport &report)
{
    g_report = report;
    SetUnhandledExceptionFilter(ReportFaultAndExit);
}
