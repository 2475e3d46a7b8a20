#include "tests/baseclasses/test_in_place_filter.h"

#include "tests/support/lock_probe.h"

namespace
{
// {6B2A7E12-3C0D-4E55-9F0A-1D2C3B4A5E61}: not registered, only reported by GetClassID.
const CLSID CLSID_TestInPlace = {
    0x6b2a7e12, 0x3c0d, 0x4e55, {0x9f, 0x0a, 0x1d, 0x2c, 0x3b, 0x4a, 0x5e, 0x61}};
constexpr DWORD kHoldLimit = 30000;
}   // namespace

CTestInPlaceFilter::CTestInPlaceFilter(HRESULT *phr, bool bModifiesData)
    : CTransInPlaceFilter("Test in-place filter", nullptr, CLSID_TestInPlace, phr, bModifiesData)
{
}

HRESULT CTestInPlaceFilter::CheckInputType(const CMediaType *mtIn)
{
    return IsEqualGUID(mtIn->majortype, MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTestInPlaceFilter::CheckTransform(const CMediaType *mtIn, const CMediaType *mtOut)
{
    return *mtIn == *mtOut ? S_OK : E_FAIL;
}

HRESULT CTestInPlaceFilter::Transform(IMediaSample *pSample)
{
    bool bHold = false;
    HRESULT hr = S_OK;
    {
        CAutoLock lock(&m_csRecord);
        const size_t index = static_cast<size_t>(m_cTransform++);
        if (index < m_verdicts.size())
            hr = m_verdicts[index];
        bHold = std::exchange(m_bHold, false);
        m_bInTransform = true;
        if (ReceivingThread() == GetCurrentThreadId())
            ++m_cTransformRecorded;
    }
    if (bHold)
    {
        m_evHeld.Set();
        m_evRelease.Wait(kHoldLimit);
    }
    BYTE *pData = nullptr;
    if (ModifiesData() && SUCCEEDED(pSample->GetPointer(&pData)) && pSample->GetActualDataLength() > 0)
        pData[0] = static_cast<BYTE>(~pData[0]);
    CAutoLock lock(&m_csRecord);
    m_bInTransform = false;
    ++m_cTransformDone;
    return hr;
}

LocksHeld CTestInPlaceFilter::Locks()
{
    // Probed from another thread: no other thread takes them while a state change runs here.
    const bool bFilter = IsLockHeld(m_csFilter);
    const bool bReceive = IsLockHeld(m_csReceive);
    CAutoLock lock(&m_csRecord);
    return {bFilter, bReceive, m_bInTransform, ReceivingThread() == GetCurrentThreadId()};
}

HRESULT CTestInPlaceFilter::StartStreaming()
{
    const LocksHeld locks = Locks();
    CAutoLock lock(&m_csRecord);
    m_startCalls.push_back(locks);
    return S_OK;
}

HRESULT CTestInPlaceFilter::StopStreaming()
{
    const LocksHeld locks = Locks();
    CAutoLock lock(&m_csRecord);
    m_stopCalls.push_back(locks);
    return S_OK;
}

// The call counter isn't restarted: after three calls, a new list is read from index 3.
void CTestInPlaceFilter::SetVerdicts(std::vector<HRESULT> verdicts)
{
    CAutoLock lock(&m_csRecord);
    m_verdicts = std::move(verdicts);
}

void CTestInPlaceFilter::HoldNextTransform()
{
    CAutoLock lock(&m_csRecord);
    m_bHold = true;
    // A signal left over from an earlier hold would let the next one pass straight through.
    m_evHeld.Reset();
    m_evRelease.Reset();
}

bool CTestInPlaceFilter::WaitUntilHeld(DWORD dwTimeout)
{
    return m_evHeld.Wait(dwTimeout);
}

void CTestInPlaceFilter::ReleaseHeld()
{
    m_evRelease.Set();
}

int CTestInPlaceFilter::TransformCount() const
{
    CAutoLock lock(&m_csRecord);
    return m_cTransform;
}

int CTestInPlaceFilter::TransformsFinished() const
{
    CAutoLock lock(&m_csRecord);
    return m_cTransformDone;
}

int CTestInPlaceFilter::TransformsRecordedAsReceiving() const
{
    CAutoLock lock(&m_csRecord);
    return m_cTransformRecorded;
}

std::vector<LocksHeld> CTestInPlaceFilter::StartCalls() const
{
    CAutoLock lock(&m_csRecord);
    return m_startCalls;
}

std::vector<LocksHeld> CTestInPlaceFilter::StopCalls() const
{
    CAutoLock lock(&m_csRecord);
    return m_stopCalls;
}

ComPtr<CTestInPlaceFilter> CreateTestInPlaceFilter(bool bModifiesData)
{
    HRESULT hr = S_OK;
    ComPtr<CTestInPlaceFilter> filter(new (std::nothrow) CTestInPlaceFilter(&hr, bModifiesData));
    // Tests the constructor's result only; after a failed allocation hr is still S_OK and the null
    // pointer is returned below.
    if (FAILED(hr))
        return nullptr;
    return filter;
}
