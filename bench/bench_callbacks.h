// The benchmark's frame callbacks: one for the ZANT filter (IZNTUserCallback) and one for the stock
// Sample Grabber (ISampleGrabberCB). Both touch the picture the same way, so that the filters are
// compared with the same client work. Called on the streaming thread or the callback's owner thread.
#pragma once

#include "baseclasses/unknown.h"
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

class CBenchUserCallback : public CUnknown, public IZNTUserCallback
{
public:
    CBenchUserCallback(HRESULT hrVerdict, TouchMode touch);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IZNTUserCallback
    STDMETHODIMP ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

    LONG Calls() const { return m_cCalls.load(); }
    DWORD LastThreadId() const { return m_dwThreadId.load(); }

private:
    static const QiEntry s_qiTable[];

    const HRESULT m_hrVerdict;
    const TouchMode m_touch;
    std::atomic<LONG> m_cCalls{0};
    std::atomic<DWORD> m_dwThreadId{0};
    std::atomic<DWORD> m_dwChecksum{0};   // keeps the touch from being optimised away
};

class CBenchGrabberCallback : public CUnknown, public ISampleGrabberCB
{
public:
    explicit CBenchGrabberCallback(TouchMode touch);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // ISampleGrabberCB
    STDMETHODIMP SampleCB(double SampleTime, IMediaSample *pSample) override;
    STDMETHODIMP BufferCB(double SampleTime, BYTE *pBuffer, LONG BufferLen) override;

    LONG Calls() const { return m_cCalls.load(); }

private:
    static const QiEntry s_qiTable[];

    const TouchMode m_touch;
    std::atomic<LONG> m_cCalls{0};
    std::atomic<DWORD> m_dwChecksum{0};
};
