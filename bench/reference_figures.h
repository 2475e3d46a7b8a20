// Figures of the machine itself, printed beside the graphs' figures: the speed of one memcpy of a
// frame, the round trip of a message posted to a thread that pumps (what a posted callback costs
// at the least), the cost of the event operations around each callback call and the timer's own
// cost. Run on the main thread.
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
// Median microseconds for a thread to post a message to this thread's window and see it handled;
// a negative value when the window could not be made.
double MeasureThreadHopMicros(long cHops, long cRepeats);
// Microseconds for a zero-timeout wait on a manual-reset event, its reset and its set: the signal a
// callback call is guarded with, on either path; negative when no event could be made.
double MeasureEventMicros(long cRounds);
// Microseconds of two QueryPerformanceCounter readings.
double MeasureTimerMicros();
// Microseconds per QueryPerformanceCounter tick.
double MicrosPerTick();
// The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);
