/*
 * Supplies the benchmark's clock, its summary statistics and the machine figures that the results
 * are read against. The measuring functions time many repetitions between two TimerTicks readings
 * and divide, because a single copy or call can be too short for the timer. MicrosPerTick turns
 * ticks into microseconds throughout. Where memory or an event cannot be had, the result is -1,
 * which callers must tell from a time.
 */
#include "bench/reference_figures.h"

#include "baseclasses/amevent.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr size_t kBytesPerRound = 64u << 20;
constexpr size_t kColdBytes = 128u << 20;   // several times any last level cache here
std::atomic<unsigned> g_copySink{0};
}   // namespace

// Takes a copy because it sorts. An even count gives the mean of the middle two: 4, 1, 3, 2 gives
// 2.5. An empty list gives 0.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Minimum(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

LONGLONG TimerTicks()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double MicrosPerTick()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1e6 / static_cast<double>(frequency.QuadPart);
}

double MeasureMemcpyMicros(size_t cb, long cRepeats, MemcpyCache cache)
{
    // Also keeps the divisions and remainders by cb below from meeting a zero.
    if (cb == 0)
        return 0;
    // Cold: enough buffer pairs that the last level cache holds none of them when its turn comes.
    const size_t pairs = cache == MemcpyCache::Hot ? 1 : std::max<size_t>(2, kColdBytes / (2 * cb));
    // A pair takes 2 * cb bytes: for cold copies of 1 MiB that makes 64 pairs, 128 MiB in all.
    std::vector<std::vector<BYTE>> sources;
    std::vector<std::vector<BYTE>> targets;
    try
    {
        sources.assign(pairs, std::vector<BYTE>(cb));
        targets.assign(pairs, std::vector<BYTE>(cb));
    }
    catch (const std::bad_alloc &)
    {
        return -1;
    }
    for (size_t p = 0; p < pairs; ++p)
    {
        for (size_t i = 0; i < cb; ++i)
            sources[p][i] = static_cast<BYTE>(i * 13 + p);
        std::memcpy(targets[p].data(), sources[p].data(), cb);   // every page mapped before timing
    }
    // At least four copies, and at least one of each pair, so that cold rounds go through all the
    // buffers. Hot copies of 8 MiB give 8 per round; at 32 MiB the minimum of 4 applies.
    const size_t copies = std::max<size_t>({4, pairs, kBytesPerRound / cb});
    std::vector<double> rounds;
    for (long r = 0; r < cRepeats; ++r)
    {
        const LONGLONG start = TimerTicks();
        for (size_t i = 0; i < copies; ++i)
        {
            std::vector<BYTE> &source = sources[i % pairs];
            std::vector<BYTE> &target = targets[i % pairs];
            source[i % cb] ^= 1;   // every copy moves fresh data
            std::memcpy(target.data(), source.data(), cb);
            // A read of each copy keeps it from being elided.
            g_copySink.fetch_add(target[i % cb], std::memory_order_relaxed);
        }
        rounds.push_back(static_cast<double>(TimerTicks() - start) * MicrosPerTick() /
                         static_cast<double>(copies));
    }
    return Median(rounds);
}

double MeasureKernelCallMicros(long cRounds)
{
    // A manual-reset event that nothing waits on: it stays set after the first round, so the loop
    // times the call and no thread switch. cRounds must not be 0.
    CAMEvent event(TRUE);
    if (!event)
        return -1;
    const LONGLONG start = TimerTicks();
    for (long i = 0; i < cRounds; ++i)
        event.Set();
    return static_cast<double>(TimerTicks() - start) * MicrosPerTick() / cRounds;
}

double MeasureTimerMicros()
{
    constexpr long kReadings = 100000;
    const LONGLONG start = TimerTicks();
    LONGLONG last = start;
    for (long i = 0; i < kReadings; ++i)
        last = TimerTicks();
    // Doubled because timing anything takes two readings: 100000 readings in 2500 us are 0.025 us
    // each and 0.05 us a pair.
    return static_cast<double>(last - start) * MicrosPerTick() / kReadings * 2;
}
