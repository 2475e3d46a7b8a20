#include "bench/bench_callbacks.h"

#include <cstdint>
#include <cstring>

DWORD TouchFrame(const BYTE *pData, size_t cb, TouchMode mode)
{
    DWORD sum = 0;
    if (pData == nullptr)
        return sum;
    switch (mode)
    {
    case TouchMode::None:
        break;
    case TouchMode::Lines:
        for (size_t i = 0; i < cb; i += 64)
            sum += pData[i];
        break;
    case TouchMode::All:
        for (size_t i = 0; i + sizeof(DWORD) <= cb; i += sizeof(DWORD))
        {
            DWORD word;
            std::memcpy(&word, pData + i, sizeof(word));
            sum += word;
        }
        break;
    }
    return sum;
}

CBenchUserCallback::CBenchUserCallback(HRESULT hrVerdict, TouchMode touch)
    : m_hrVerdict(hrVerdict), m_touch(touch)
{
}

STDMETHODIMP CBenchUserCallback::ReceiveProc(LONG pData, LONG, LONG, LONG, LONG lSize, LONG)
{
    const auto *pixels = reinterpret_cast<const BYTE *>(static_cast<uintptr_t>(static_cast<uint32_t>(pData)));
    m_dwChecksum.fetch_add(TouchFrame(pixels, lSize > 0 ? static_cast<size_t>(lSize) : 0, m_touch),
                           std::memory_order_relaxed);
    m_dwThreadId = GetCurrentThreadId();
    ++m_cCalls;
    return m_hrVerdict;
}

CBenchGrabberCallback::CBenchGrabberCallback(TouchMode touch) : m_touch(touch)
{
}

STDMETHODIMP CBenchGrabberCallback::SampleCB(double, IMediaSample *pSample)
{
    BYTE *pBuffer = nullptr;
    if (pSample == nullptr || FAILED(pSample->GetPointer(&pBuffer)))
        return E_POINTER;
    const long cb = pSample->GetActualDataLength();
    return BufferCB(0, pBuffer, cb);
}

STDMETHODIMP CBenchGrabberCallback::BufferCB(double, BYTE *pBuffer, LONG BufferLen)
{
    m_dwChecksum.fetch_add(TouchFrame(pBuffer, BufferLen > 0 ? static_cast<size_t>(BufferLen) : 0, m_touch),
                           std::memory_order_relaxed);
    ++m_cCalls;
    return S_OK;
}
