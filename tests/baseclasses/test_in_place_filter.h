// CTestInPlaceFilter: the smallest in-place filter on the base classes, instrumented for tests. Its
// Transform flips the first byte of each sample (when it modifies data), answers the verdicts it is
// given, and can hold one call until the test releases it; it records the locks held around
// StartStreaming and StopStreaming.
#pragma once

#include "baseclasses/streams.h"

#include <vector>

struct LocksHeld
{
    bool bFilter;
    bool bReceive;
    bool bTransformRunning;
    bool bReceivingHere;   // the base records this thread as the receive lock's holder
};

class CTestInPlaceFilter : public CTransInPlaceFilter
{
public:
    explicit CTestInPlaceFilter(HRESULT *phr, bool bModifiesData = true);

    HRESULT CheckInputType(const CMediaType *mtIn) override;
    HRESULT CheckTransform(const CMediaType *mtIn, const CMediaType *mtOut) override;
    HRESULT Transform(IMediaSample *pSample) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;

    // The answer of the n-th Transform call; S_OK past the end of the list.
    void SetVerdicts(std::vector<HRESULT> verdicts);
    // The next Transform call waits (30 s at most) until ReleaseHeld.
    void HoldNextTransform();
    bool WaitUntilHeld(DWORD dwTimeout = 30000);
    void ReleaseHeld();

    int TransformCount() const;       // calls begun
    int TransformsFinished() const;   // calls returned
    // Calls during which the base recorded the calling thread as the receive lock's holder.
    int TransformsRecordedAsReceiving() const;
    // The holder the base records now; 0 while none.
    DWORD ReceivingThreadNow() const { return ReceivingThread(); }
    std::vector<LocksHeld> StartCalls() const;
    std::vector<LocksHeld> StopCalls() const;

private:
    LocksHeld Locks();

    // Guards the records and the verdicts; taken inside m_csReceive and alone.
    mutable CCritSec m_csRecord;
    std::vector<HRESULT> m_verdicts;
    int m_cTransform = 0;
    int m_cTransformDone = 0;
    int m_cTransformRecorded = 0;
    bool m_bHold = false;
    bool m_bInTransform = false;
    std::vector<LocksHeld> m_startCalls;
    std::vector<LocksHeld> m_stopCalls;
    CAMEvent m_evHeld;
    CAMEvent m_evRelease;
};

ComPtr<CTestInPlaceFilter> CreateTestInPlaceFilter(bool bModifiesData = true);
