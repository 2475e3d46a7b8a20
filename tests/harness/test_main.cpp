// Entry of every test program: faults end the program at once, COM on the main thread, then
// GoogleTest.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdio>

namespace
{
// Wine's default answer to an unhandled fault starts a debugger that never returns, so a crashing
// test (a read past a guarded buffer, a use after free) would hang the run until its timeout.
LONG WINAPI ReportFaultAndExit(EXCEPTION_POINTERS *pInfo)
{
    const EXCEPTION_RECORD &record = *pInfo->ExceptionRecord;
    const ULONG_PTR address = record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0;
    std::fprintf(stderr, "\nunhandled exception 0x%08lX at %p touching %p\n", record.ExceptionCode,
                 record.ExceptionAddress, reinterpret_cast<void *>(address));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
}   // namespace

int main(int argc, char **argv)
{
    SetUnhandledExceptionFilter(ReportFaultAndExit);
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
