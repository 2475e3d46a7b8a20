// Entry of every test program: in a 64-bit one nothing lies below 4 GB, faults end the program at
// once, COM on the thread the tests run on, then GoogleTest.
#include "harness/fault_report.h"
#include "harness/low_address_space.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <thread>

namespace
{
int RunTests()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
} // namespace

int main(int argc, char **argv)
{
    // First, before GoogleTest, COM or a thread allocate: a pointer cut to 32 bits then faults.
    ReserveAddressSpaceBelow4GB();
    // A crashing test says where it crashed and what it touched, instead of hanging the run until its
    // timeout; exit code 3, which no GoogleTest result gives.
    ExitOnUnhandledFault({"test", "", true, 3});
    testing::InitGoogleTest(&argc, argv);
    if constexpr (sizeof(void *) == 8)
    {
        // The main thread's stack lies below 4 GB; a thread made now has one above.
        int result = 1;
        std::thread([&result] { result = RunTests(); }).join();
        return result;
    }
    return RunTests();
}
