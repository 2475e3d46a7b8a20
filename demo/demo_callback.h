// The demo's frame callback: inverts a band of rows that moves down the picture, drops every tenth
// frame and repeats the last kept frame every thirtieth. Called on the thread that installed it.
#pragma once

#include "zntcallback.h"

#include <atomic>

class CDemoCallback final : public IZNTUserCallback
{
public:
    CDemoCallback() = default;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

    LONG Offered() const { return m_cOffered; }
    LONG Passed() const { return m_cPassed; }
    LONG Dropped() const { return m_cDropped; }
    LONG Repeated() const { return m_cRepeated; }
    DWORD ThreadId() const { return m_dwThreadId; }

private:
    std::atomic<LONG> m_cRef{1};
    LONG m_cOffered = 0;
    LONG m_cPassed = 0;
    LONG m_cDropped = 0;
    LONG m_cRepeated = 0;
    DWORD m_dwThreadId = 0;
};
