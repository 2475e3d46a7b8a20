#include "harness/low_address_space.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr std::uint64_t kLimit = std::uint64_t{1} << 32;

// The heaps made before the reservation keep free space in their first segments, below 4 GB: taken
// up by blocks that are never freed, largest first, until each heap answers from above.
void FillHeapsBelow4GB()
{
    std::vector<HANDLE> heaps(64);
    DWORD cHeaps = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (cHeaps > heaps.size())
    {
        heaps.resize(cHeaps);
        cHeaps = GetProcessHeaps(cHeaps, heaps.data());
    }
    heaps.resize(cHeaps < heaps.size() ? cHeaps : heaps.size());
    for (HANDLE heap : heaps)
    {
        for (SIZE_T cb = SIZE_T{1} << 20; cb > 0;)
        {
            void *p = HeapAlloc(heap, 0, cb);
            // In 64 bits: a 32-bit build compares nothing it could fail (clang says so).
            const std::uint64_t address = reinterpret_cast<std::uintptr_t>(p);
            if (p != nullptr && address < kLimit)
                continue;   // kept: that space is used up
            if (p != nullptr)
                HeapFree(heap, 0, p);
            cb /= 2;
        }
    }
}
} // namespace

SIZE_T ReserveAddressSpaceBelow4GB()
{
    if constexpr (sizeof(void *) < 8)
    {
        return 0;
    }
    else
    {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        const std::uint64_t granularity = info.dwAllocationGranularity;
        SIZE_T cbReserved = 0;
        std::uint64_t address = reinterpret_cast<std::uintptr_t>(info.lpMinimumApplicationAddress);
        while (address < kLimit)
        {
            MEMORY_BASIC_INFORMATION region{};
            if (VirtualQuery(reinterpret_cast<void *>(address), &region, sizeof region) == 0)
                break;
            const std::uint64_t base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
            std::uint64_t end = base + region.RegionSize;
            if (end > kLimit)
                end = kLimit;
            if (region.State == MEM_FREE)
            {
                // Reservations start on the allocation granularity; the free pages before it stay
                // free, but nothing can be allocated there either.
                const std::uint64_t start = (base + granularity - 1) / granularity * granularity;
                if (start < end &&
                    VirtualAlloc(reinterpret_cast<void *>(start), end - start, MEM_RESERVE, PAGE_NOACCESS))
                    cbReserved += end - start;
            }
            address = base + region.RegionSize;
        }
        FillHeapsBelow4GB();
        return cbReserved;
    }
}
