// CTestCallback: a scripted IZNTUserCallback that records every call (arguments, thread, picture)
// and answers with a verdict chosen per call.
#pragma once

#include <windows.h>

#include "baseclasses/amevent.h"
#include "baseclasses/comptr.h"
#include "zntcallback.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct CallbackCall
{
    LONG lWidth = 0;
    LONG lHeight = 0;
    LONG lBitCount = 0;
    LONG lSize = 0;
    LONG bTopDown = 0;
    DWORD dwThreadId = 0;
    std::vector<BYTE> picture;   // the lSize bytes at pData as the callback found them
};

class CTestCallback : public IZNTUserCallback
{
public:
    // Gives the verdict for call number `index` (from 0); may change the picture in place.
    using Script = std::function<HRESULT(int index, BYTE *pData, const CallbackCall &call)>;

    static ComPtr<CTestCallback> Create(Script script = nullptr);
    // Callback objects alive in the test program, to catch a lost or surplus reference.
    static LONG Live() { return s_cLive.load(); }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(long pData, long lWidth, long lHeight, long lBitCount, long lSize,
                             long bTopDown) override;

    LONG References() const { return m_cRef.load(); }
    std::vector<CallbackCall> Calls() const;
    int CallCount() const;
    // Signalled at the start and at the end of every call (auto reset).
    HANDLE Entered() const { return m_evEntered.Handle(); }
    HANDLE Finished() const { return m_evFinished.Handle(); }

private:
    explicit CTestCallback(Script script);
    virtual ~CTestCallback();

    static std::atomic<LONG> s_cLive;
    std::atomic<LONG> m_cRef{1};
    Script m_script;
    mutable std::mutex m_mutex;
    std::vector<CallbackCall> m_calls;
    CAMEvent m_evEntered;
    CAMEvent m_evFinished;
};

// Verdicts by call index; calls past the end answer VDCALBK_ERR_OK.
CTestCallback::Script Verdicts(std::vector<HRESULT> verdicts);
