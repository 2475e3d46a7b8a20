#include "tests/support/test_callback.h"

#include <new>
#include <utility>

namespace
{
constexpr HRESULT kPass = VDCALBK_ERR_OK;
}

std::atomic<LONG> CTestCallback::s_cLive{0};

ComPtr<CTestCallback> CTestCallback::Create(Script script)
{
    ComPtr<CTestCallback> callback;
    callback.Attach(new (std::nothrow) CTestCallback(std::move(script)));
    return callback;
}

CTestCallback::CTestCallback(Script script) : m_script(std::move(script))
{
    m_evGate.Set();
    ++s_cLive;
}

CTestCallback::~CTestCallback()
{
    --s_cLive;
}

void CTestCallback::CloseGate(DWORD holdMs)
{
    m_dwHoldMs = holdMs;
    m_evGate.Reset();
}

std::vector<CallbackCall> CTestCallback::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int CTestCallback::CallCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_calls.size());
}

CTestCallback::Args CTestCallback::LastArgs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_calls.empty())
        return {};
    const CallbackCall &call = m_calls.back();
    return {call.pData, call.lWidth, call.lHeight, call.lBitCount, call.lSize, call.bTopDown};
}

DWORD CTestCallback::LastThreadId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.empty() ? 0 : m_calls.back().dwThreadId;
}

STDMETHODIMP CTestCallback::ReceiveProc(LONG_PTR pData, long lWidth, long lHeight, long lBitCount, long lSize,
                                        long bTopDown)
{
    BYTE *pBytes = reinterpret_cast<BYTE *>(pData);
    CallbackCall call{pData, lWidth, lHeight, lBitCount, lSize, bTopDown, GetCurrentThreadId(), {}};
    if (pBytes != nullptr && lSize > 0)
        call.picture.assign(pBytes, pBytes + lSize);
    int index = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        index = static_cast<int>(m_calls.size());
        m_calls.push_back(call);
    }
    m_evEntered.Set();
    m_evGate.Wait(m_dwHoldMs);
    const HRESULT hr = m_script ? m_script(index, pBytes, call) : kPass;
    m_cRefAtReturn = References();
    ++m_cReturns;
    return hr;
}

CTestCallback::Script Answering(HRESULT hr)
{
    return [hr](int, BYTE *, const CallbackCall &) { return hr; };
}

CTestCallback::Script Verdicts(std::vector<HRESULT> verdicts)
{
    return [verdicts = std::move(verdicts)](int index, BYTE *, const CallbackCall &) {
        return index < static_cast<int>(verdicts.size()) ? verdicts[index] : kPass;
    };
}
