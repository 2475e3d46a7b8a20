// The fixture of the in-place transform tests in Wine's filter graph, split by behaviour:
// allocators, verdicts, pins, state changes and races.
#pragma once

#include "tests/baseclasses/graph_fixture.h"

class InPlaceGraph : public GraphFixture
{
};

// What the test filter's Transform makes of a sample's first byte (it inverts it).
inline BYTE Inverted(BYTE b)
{
    return static_cast<BYTE>(~b);
}
