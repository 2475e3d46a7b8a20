// The benchmark's frame callbacks: one for the ZANT filter (IZNTUserCallback) and one for the stock
// Sample Grabber (ISampleGrabberCB). Both touch the picture the same way, so that the filters are
// compared with the same client work. Called on the streaming thread or the callback's owner thread.
#pragma once

#include "baseclasses/com_object.h"
#include "zntcallback.h"

#include <dshow.h>
#include <qedit.h>

#include <atomic>

enum class TouchMode
{
    None,    // the callback returns at once
    Lines,   // reads one byte of every 64 (each cache line of the picture)
    All,     // reads every 32-bit word
};

// Reads the picture as the mode says; the result depends on every byte read.
DWORD TouchFrame(const BYTE *pData, size_t cb, TouchMode mode);

class CBenchUserCallback final : public CComObject<IZNTUserCallback>
{
public:
    CBenchUserCallback(HRESULT hrVerdict, TouchMode touch);

    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

    LONG Calls() const { return m_cCalls.load(); }
    DWORD LastThreadId() const { return m_dwThreadId.load(); }

private:
    const HRESULT m_hrVerdict;
    const TouchMode m_touch;
    std::atomic<LONG> m_cCalls{0};
    std::atomic<DWORD> m_dwThreadId{0};
    std::atomic<DWORD> m_dwChecksum{0};   // keeps the touch from being optimised away
};

class CBenchGrabberCallback final : public CComObject<ISampleGrabberCB>
{
public:
    explicit CBenchGrabberCallback(TouchMode touch);

    // ISampleGrabberCB
    STDMETHODIMP SampleCB(double SampleTime, IMediaSample *pSample) override;
    STDMETHODIMP BufferCB(double SampleTime, BYTE *pBuffer, LONG BufferLen) override;

    LONG Calls() const { return m_cCalls.load(); }

private:
    const TouchMode m_touch;
    std::atomic<LONG> m_cCalls{0};
    std::atomic<DWORD> m_dwChecksum{0};
};
