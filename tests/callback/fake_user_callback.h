// A counting IZNTUserCallback for the marshaller tests: records every call (thread, arguments),
// returns a chosen result, can hold inside ReceiveProc until the test opens its gate, and can run
// an action from inside ReceiveProc.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

#include "baseclasses/amevent.h"
#include "zntcallback.h"

class FakeUserCallback : public IZNTUserCallback
{
public:
    // ReceiveProc's arguments, in their order.
    using Args = std::array<LONG, 6>;

    explicit FakeUserCallback(HRESULT hrResult = VDCALBK_ERR_OK);
    // Fails the test when a reference is still held.
    virtual ~FakeUserCallback();
    FakeUserCallback(const FakeUserCallback &) = delete;
    FakeUserCallback &operator=(const FakeUserCallback &) = delete;

    // Bounds a forgotten OpenGate, so a faulty test fails instead of hanging.
    static constexpr DWORD kGateLimitMs = 30000;

    // ReceiveProc then waits for OpenGate(), or for holdMs when given.
    void CloseGate(DWORD holdMs = kGateLimitMs);
    void OpenGate() { m_evGate.Set(); }
    // True once a ReceiveProc has started (within dwTimeout).
    bool WaitEntered(DWORD dwTimeout = 10000) { return m_evEntered.Wait(dwTimeout); }

    void SetResult(HRESULT hr) { m_hrResult = hr; }
    void SetAction(std::function<void()> action) { m_action = std::move(action); }

    LONG Calls() const { return m_cCalls.load(); }
    // ReceiveProc calls that have returned.
    LONG Returns() const { return m_cReturns.load(); }
    // References held when the last ReceiveProc returned: a caller must hold one of its own.
    LONG ReferencesAtLastReturn() const { return m_cRefAtReturn.load(); }
    LONG References() const { return m_cRef.load(); }
    DWORD LastThreadId() const;
    Args LastArgs() const;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(long pData, long lWidth, long lHeight, long lBitCount, long lSize,
                             long bTopDown) override;

private:
    std::atomic<HRESULT> m_hrResult;
    std::atomic<LONG> m_cRef{1};
    std::atomic<LONG> m_cCalls{0};
    std::atomic<LONG> m_cReturns{0};
    std::atomic<LONG> m_cRefAtReturn{0};
    CAMEvent m_evGate{TRUE};
    CAMEvent m_evEntered{TRUE};
    std::atomic<DWORD> m_dwHoldMs{0};
    std::function<void()> m_action;
    mutable std::mutex m_mutex;   // guards the two records below
    DWORD m_dwLastThreadId = 0;
    Args m_lastArgs{};
};
