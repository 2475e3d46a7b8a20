// Entry of every test program: faults end the program at once, COM on the main thread, then
// GoogleTest.
#include "harness/fault_report.h"

#include <gtest/gtest.h>
#include <objbase.h>

int main(int argc, char **argv)
{
    // A crashing test says where it crashed and what it touched, instead of hanging the run until its
    // timeout; exit code 3, which no GoogleTest result gives.
    ExitOnUnhandledFault({"test", "", true, 3});
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
