// CTestCallback: the client callback of every test program. Records each call (arguments, thread and
// the picture as it found it), answers with a verdict its script chooses per call, can hold inside
// ReceiveProc until the test opens its gate, and counts the calls that have returned. Lives on the
// heap; the objects alive are counted, to catch a lost or surplus reference. Called on any thread.
#pragma once

#include <windows.h>

#include "baseclasses/amevent.h"
#include "baseclasses/com_object.h"
#include "baseclasses/comptr.h"
#include "zntcallback.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct CallbackCall
{
    LONG_PTR pData = 0;
    LONG lWidth = 0;
    LONG lHeight = 0;
    LONG lBitCount = 0;
    LONG lSize = 0;
    LONG bTopDown = 0;
    DWORD dwThreadId = 0;
    std::vector<BYTE> picture;   // the lSize bytes at pData as the callback found them
};

class CTestCallback final : public CComObject<IZNTUserCallback>
{
public:
    // Gives the verdict for call number `index` (from 0); may change the picture in place. Runs
    // inside ReceiveProc, after the gate.
    using Script = std::function<HRESULT(int index, BYTE *pData, const CallbackCall &call)>;
    // ReceiveProc's arguments, in their order.
    using Args = std::array<LONG_PTR, 6>;

    // Without a script every call answers VDCALBK_ERR_OK.
    static ComPtr<CTestCallback> Create(Script script = nullptr);
    static LONG Live() { return s_cLive.load(); }

    // Bounds a forgotten OpenGate, so that a faulty test fails instead of hanging.
    static constexpr DWORD kGateLimitMs = 30000;
    // Every ReceiveProc then waits for OpenGate(), or for holdMs when given.
    void CloseGate(DWORD holdMs = kGateLimitMs);
    void OpenGate() { m_evGate.Set(); }
    // True once a ReceiveProc has started (auto reset: each start is seen by one wait).
    bool WaitEntered(DWORD dwTimeout = 30000) { return m_evEntered.Wait(dwTimeout); }

    std::vector<CallbackCall> Calls() const;
    int CallCount() const;
    // Of the last call; zero before the first.
    Args LastArgs() const;
    DWORD LastThreadId() const;
    // ReceiveProc calls that have returned.
    LONG Returns() const { return m_cReturns.load(); }
    // References held when the last ReceiveProc returned: a caller must hold one of its own.
    LONG ReferencesAtLastReturn() const { return m_cRefAtReturn.load(); }

    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(LONG_PTR pData, long lWidth, long lHeight, long lBitCount, long lSize,
                             long bTopDown) override;

private:
    explicit CTestCallback(Script script);
    ~CTestCallback() override;

    static std::atomic<LONG> s_cLive;
    const Script m_script;
    CAMEvent m_evGate{TRUE};
    CAMEvent m_evEntered;
    std::atomic<DWORD> m_dwHoldMs{0};
    std::atomic<LONG> m_cReturns{0};
    std::atomic<LONG> m_cRefAtReturn{0};
    mutable std::mutex m_mutex;   // guards m_calls
    std::vector<CallbackCall> m_calls;
};

// Every call answers hr.
CTestCallback::Script Answering(HRESULT hr);
// Verdicts by call index; calls past the end answer VDCALBK_ERR_OK.
CTestCallback::Script Verdicts(std::vector<HRESULT> verdicts);
