// An unhandled fault reported in one line on stderr, then the end of the process. Wine's default
// answer to such a fault starts a debugger that waits for a console a pipe or a test run never gives
// it, so a crashing program (a read past a guarded buffer, a use after free) would hang until killed.
#pragma once

#include <windows.h>

// What the line says besides the exception code and the module the fault happened in:
// "<pProgram>: the program faulted (exception 0x<code> in <module>[ at <code address> touching
// <data address>])<pHint>". The strings are static: they are read when the fault comes.
struct FaultReport
{
    const char *pProgram;
    const char *pHint;   // empty or beginning with "; "
    bool bAddresses;     // where in the code, and what it touched: for a developer, not a user
    UINT uExitCode;
};

// From now on, on any thread: the report's line, then the process ends with its exit code.
void ExitOnUnhandledFault(const FaultReport &report);
