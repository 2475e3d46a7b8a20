// Rebuilding every connection below one output pin so that a new media type takes effect
// downstream: the graph is stopped, the chain recorded depth first, torn down, connected again (the
// first connection with the new type) and restarted when it was running. Runs on the caller's
// thread and takes no lock of its own.
#pragma once

#include <dshow.h>

#include <cstddef>

#include "baseclasses/nothrow_containers.h"

// One connection of the chain, with the references held on each of its pointers.
struct CONNECTION_RECORD
{
    IBaseFilter *pFromFilter;   // set in the first record only
    BYTE cFromFilter;
    IPin *pFromPin;             // an output pin
    BYTE cFromPin;              // 0 in the first record: that pin is the caller's
    IPin *pToPin;               // the input pin connected to pFromPin
    BYTE cToPin;
    IBaseFilter *pToFilter;     // owner of pToPin
    BYTE cToFilter;
};

// Releases each pointer as many times as its count says, then clears pointer and count.
void ReleaseConnectionRecord(CONNECTION_RECORD &record);

// The connections below one output pin, in depth-first order, pins in the order their filters
// enumerate them. Owns the references its records count. It grows as needed, past the first 16384
// records; the walk ends after a bound of enumerator answers far beyond what those need.
class CConnectionTable
{
public:
    CConnectionTable() = default;
    ~CConnectionTable();
    CConnectionTable(const CConnectionTable &) = delete;
    CConnectionTable &operator=(const CConnectionTable &) = delete;

    HRESULT Reserve(size_t cRecords);
    // The chain below pOutPin; one record without a peer when the pin is unconnected.
    HRESULT Collect(IPin *pOutPin);

    size_t Count() const { return m_records.Size(); }
    const CONNECTION_RECORD &operator[](size_t i) const { return m_records[i]; }

private:
    // Records every connected output pin below pFilter, depth first.
    HRESULT Walk(IBaseFilter *pFilter);
    // The connection of one output pin of a walked filter: a new record (taking the pin's
    // reference), or S_FALSE when there is none to add. *ppToFilter: the filter to walk next.
    HRESULT RecordOutput(IPin *pPin, IBaseFilter **ppToFilter);
    HRESULT Append(const CONNECTION_RECORD &record);

    NoThrowVector<CONNECTION_RECORD> m_records;
    // Output pins already recorded: a pin reached twice (a merge, or a cycle) is recorded once.
    NoThrowPointerSet m_recordedPins;
};

// Records passed to CConnectionTable::Reserve before each reconnection.
inline constexpr size_t kInitialConnectionRecords = 16384;

// S_OK once every recorded connection was broken and made again. E_POINTER, E_NOINTERFACE (no
// IMediaControl), VFW_E_NOT_STOPPED, E_OUTOFMEMORY, the error of collecting the chain, or the first
// failure of a Disconnect or of a connection made neither directly nor by Connect (or, for the
// first one, E_OUTOFMEMORY from connecting it with pmt, which Connect cannot make good): every step
// has run then, and a running graph runs again.
HRESULT RebuildDownstreamChain(IGraphBuilder *pGraph, IPin *pOutPin, const AM_MEDIA_TYPE *pmt);
