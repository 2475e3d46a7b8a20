// CFakeGraph: an IFilterGraph whose IMediaSeeking (when it has one) answers a time format conversion
// as the test configures it and records what it was asked. Does nothing else. Owned by the test,
// which reads its references; used on one thread.
#pragma once

#include "baseclasses/com_object.h"
#include "harness/seeking_probe.h"
#include "tests/support/interface_stubs.h"

class CFakeGraph : public CFilterGraphStubs<COwnedComObject<IFilterGraph>>
{
public:
    CFakeGraph() : m_seeking(this) {}

    // The last ConvertTimeFormat asked for frames from media time.
    bool AskedForFrames() const;

    bool m_bSeeking = true;       // answers IMediaSeeking
    HRESULT m_hrConvert = S_OK;   // ConvertTimeFormat's answer
    LONGLONG m_llConverted = 0;   // and its result
    bool m_bWritesTarget = true;  // written whatever the answer
    // What the last ConvertTimeFormat was given.
    const GUID *m_pTargetFormat = nullptr;
    const GUID *m_pSourceFormat = nullptr;
    LONGLONG m_llSource = 0;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;

private:
    class CSeeking : public CSeekingProbe
    {
    public:
        explicit CSeeking(CFakeGraph *pGraph) : CSeekingProbe(pGraph, 0), m_pGraph(pGraph) {}
        STDMETHODIMP ConvertTimeFormat(LONGLONG *pTarget, const GUID *pTargetFormat, LONGLONG Source,
                                       const GUID *pSourceFormat) override;

    private:
        CFakeGraph *const m_pGraph;
    };

    CSeeking m_seeking;
};
