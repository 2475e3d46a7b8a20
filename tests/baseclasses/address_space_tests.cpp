// A 64-bit test program allocates nothing below 4 GB (the entry point reserved that space), so a
// pointer cut to 32 bits anywhere in the module faults instead of passing by luck.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <uuids.h>

#include <cstdint>
#include <memory>
#include <thread>

#include "baseclasses/comptr.h"

namespace
{
constexpr std::uint64_t k4GB = std::uint64_t{1} << 32;

bool Above4GB(const void *p)
{
    // In 64 bits: a 32-bit build compares nothing it could pass (clang says so).
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(p);
    return address >= k4GB;
}

TEST(AddressSpace, EveryKindOfAllocationLiesAbove4GB) {
    if (sizeof(void *) < 8)
        GTEST_SKIP() << "a 32-bit program has no space above 4 GB";
    const auto heap = std::make_unique<char[]>(64);
    EXPECT_TRUE(Above4GB(heap.get())) << static_cast<const void *>(heap.get());
    void *pTask = CoTaskMemAlloc(64);
    EXPECT_TRUE(Above4GB(pTask)) << pTask;
    CoTaskMemFree(pTask);
    void *pPages = VirtualAlloc(nullptr, 1 << 20, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    EXPECT_TRUE(Above4GB(pPages)) << pPages;
    VirtualFree(pPages, 0, MEM_RELEASE);
    int onStack = 0;
    std::thread([&onStack] {
        int local = 0;
        EXPECT_TRUE(Above4GB(&local)) << &local;
        onStack = 1;
    }).join();
    EXPECT_EQ(onStack, 1);

    // The platform's allocator hands out the sample buffers frames arrive in.
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                               allocator.PutVoid()),
              S_OK);
    ALLOCATOR_PROPERTIES wanted{1, 4096, 1, 0}, actual{};
    ASSERT_EQ(allocator->SetProperties(&wanted, &actual), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
    BYTE *pBuffer = nullptr;
    ASSERT_EQ(sample->GetPointer(&pBuffer), S_OK);
    EXPECT_TRUE(Above4GB(pBuffer)) << static_cast<const void *>(pBuffer);
    sample.Reset();
    allocator->Decommit();
}
} // namespace
