/*
 * Stands in for the receiving end of the callback. ReceiveProc records its thread and arguments,
 * signals that it was entered, waits at the gate, runs the action if there is one and returns the
 * chosen result. The action is kept without a lock, so it must be set before a call can arrive.
 */
#include "tests/callback/fake_user_callback.h"

#include <gtest/gtest.h>

FakeUserCallback::FakeUserCallback(HRESULT hrResult) : m_hrResult(hrResult)
{
    // Open from the start, so ReceiveProc is held only after a CloseGate.
    m_evGate.Set();
}

FakeUserCallback::~FakeUserCallback()
{
    EXPECT_EQ(m_cRef.load(), 1) << "callback references not given back";
}

void FakeUserCallback::CloseGate(DWORD holdMs)
{
    m_dwHoldMs = holdMs;
    m_evGate.Reset();
}

DWORD FakeUserCallback::LastThreadId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dwLastThreadId;
}

FakeUserCallback::Args FakeUserCallback::LastArgs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastArgs;
}

STDMETHODIMP FakeUserCallback::QueryInterface(REFIID riid, void **ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IZNTUserCallback))
    {
        *ppv = static_cast<IZNTUserCallback *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FakeUserCallback::AddRef()
{
    return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) FakeUserCallback::Release()
{
    // Owned by the test: never deleted through Release.
    return static_cast<ULONG>(--m_cRef);
}

STDMETHODIMP FakeUserCallback::ReceiveProc(long pData, long lWidth, long lHeight, long lBitCount, long lSize,
                                           long bTopDown)
{
    {
        // The lock covers the two records alone and is released before the wait, so LastArgs and
        // LastThreadId do not block while a call is held, and the action may use them too.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dwLastThreadId = GetCurrentThreadId();
        m_lastArgs = {pData, lWidth, lHeight, lBitCount, lSize, bTopDown};
    }
    ++m_cCalls;
    m_evEntered.Set();
    m_evGate.Wait(m_dwHoldMs);
    if (m_action)
        m_action();
    // Read after the gate and the action, so a SetResult made during the hold still decides this
    // call.
    const HRESULT hr = m_hrResult;
    m_cRefAtReturn = m_cRef.load();
    // Counted after m_cRefAtReturn is stored, so a test that sees the new count also finds the
    // references of that call.
    ++m_cReturns;
    return hr;
}
