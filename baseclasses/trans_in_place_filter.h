// CTransInPlaceFilter: a transform that works on the samples it receives, passing them on in the
// same buffer when upstream and downstream agree on one allocator and copying each into a
// downstream buffer first when they do not. Threads as for CTransformFilter.
#pragma once

#include "transform_filter.h"
#include "transform_pins.h"

#include <cassert>

class CTransInPlaceInputPin;
class CTransInPlaceOutputPin;

class CTransInPlaceFilter : public CTransformFilter
{
    friend class CTransInPlaceInputPin;
    friend class CTransInPlaceOutputPin;

public:
    // bModifiesData: Transform writes into the samples, so a read-only upstream allocator is never
    // passed downstream.
    CTransInPlaceFilter(LPCSTR pName, IUnknown *pUnk, REFCLSID clsid, HRESULT *phr,
                        bool bModifiesData = true);

    // The in-place work on one sample: S_OK delivers it, S_FALSE skips it, anything else is
    // returned upstream.
    virtual HRESULT Transform(IMediaSample *pSample) REQUIRES(m_csReceive) = 0;

    // The output proposes nothing of its own: its pin offers the upstream pin's types.
    HRESULT GetMediaType(int iPosition, CMediaType *pMediaType) override;
    // As large as the input allocator's buffers and the output type's sample size.
    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProperties) override
        REQUIRES(m_csFilter);
    // Reconnects the other pin when its type differs from the one just connected.
    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin *pReceivePin) override REQUIRES(m_csFilter);

    HRESULT Receive(IMediaSample *pSample) override REQUIRES(m_csReceive);

    CTransInPlaceInputPin *InputPin() const;
    CTransInPlaceOutputPin *OutputPin() const;
    bool ModifiesData() const { return m_bModifiesData; }

protected:
    // The in-place pins; a filter with pins of its own derives them from these classes.
    HRESULT CreatePins(std::unique_ptr<CTransformInputPin> &pInput,
                       std::unique_ptr<CTransformOutputPin> &pOutput) override REQUIRES(m_csFilter);
    bool UsingDifferentAllocators() const;
    // The pins' lock is m_csFilter: its holder may read both pins' connection state. Both pins exist.
    void AssertPinsLocked() const REQUIRES(m_csFilter)
        ASSERT_CAPABILITY(m_pInput->PinLock(), m_pOutput->PinLock())
    {
        assert(m_pInput->PinLock() == &m_csFilter && m_pOutput->PinLock() == &m_csFilter);
        m_csFilter.AssertHeld();
    }

private:
    // The two-sample form has no meaning in place.
    HRESULT Transform(IMediaSample *pIn, IMediaSample *pOut) final;
    // A buffer from the output allocator holding pSource's data and properties.
    HRESULT Copy(IMediaSample *pSource, IMediaSample **ppCopy);
    HRESULT ReconnectPin(IPin *pPin, const AM_MEDIA_TYPE *pmt) REQUIRES(m_csFilter);

    const bool m_bModifiesData;
};

class CTransInPlaceInputPin : public CTransformInputPin
{
public:
    CTransInPlaceInputPin(LPCSTR pObjectName, CTransInPlaceFilter *pFilter, HRESULT *phr, LPCWSTR pName);

    // IPin: offers the downstream pin's types.
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes **ppEnum) override;

    // IMemInputPin: with the output connected, upstream is handed downstream's allocator and the
    // allocator upstream chooses is passed on downstream, so one allocator runs through the filter.
    STDMETHODIMP GetAllocator(IMemAllocator **ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly) override;

    // The filter's CheckInputType, then the downstream pin's QueryAccept.
    HRESULT CheckMediaType(const CMediaType *pmt) override;

protected:
    CTransInPlaceFilter *const m_pTIPFilter;
};

class CTransInPlaceOutputPin : public CTransformOutputPin
{
public:
    CTransInPlaceOutputPin(LPCSTR pObjectName, CTransInPlaceFilter *pFilter, HRESULT *phr, LPCWSTR pName);

    // IPin: offers the upstream pin's types.
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes **ppEnum) override;

    // Offers downstream the input's allocator; when downstream refuses it, or it is read-only
    // and the filter writes, downstream's own allocator is used and Receive copies.
    HRESULT DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc) override REQUIRES(m_pLock);

    // Replaces the output allocator (one reference is taken).
    void SetAllocator(IMemAllocator *pAllocator) REQUIRES(m_pLock);

protected:
    CTransInPlaceFilter *const m_pTIPFilter;
};
