// Figures of the machine itself, printed beside the graphs' figures: the speed of one memcpy of a
// frame, the cost of one kernel call (what each extra event operation on a frame's path costs) and
// the timer's own cost. Run on the main thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

enum class MemcpyCache
{
    Hot,    // the same two buffers again and again: as cached as the frame size allows
    Cold,   // buffers taken in turn from far more memory than the caches hold
};

// Median microseconds per memcpy of cb bytes, over cRepeats rounds; negative without the memory.
double MeasureMemcpyMicros(size_t cb, long cRepeats, MemcpyCache cache);
// Microseconds for one SetEvent, a kernel call (a server round trip under Wine); negative when no
// event could be made.
double MeasureKernelCallMicros(long cRounds);
// Microseconds of two QueryPerformanceCounter readings.
double MeasureTimerMicros();
// Microseconds per QueryPerformanceCounter tick.
double MicrosPerTick();
// QueryPerformanceCounter now, in its ticks.
LONGLONG TimerTicks();
// The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);
// The lowest value; 0 for none.
double Minimum(const std::vector<double> &values);
