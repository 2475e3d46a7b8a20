// The address space below 4 GB taken out of use in a 64-bit process. 64-bit Wine places a process's
// memory there (heaps, media sample buffers, marshalled arguments), where a pointer cut to 32 bits
// still works by luck; with the space reserved at start, everything allocated afterwards lies above
// it and such a cut faults, as it would on 64-bit Windows.
#pragma once

#include <windows.h>

// Reserves every free range below 4 GB (inaccessible, never committed), takes up what the heaps
// made so far have left free there, and returns the bytes reserved; 0 in a 32-bit process, where
// there is nothing above. The stack of the thread that calls it stays where it is.
SIZE_T ReserveAddressSpaceBelow4GB();
