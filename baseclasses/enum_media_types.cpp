#include "enum_media_types.h"

#include "hresult.h"

#include <climits>

namespace
{
const QiEntry kEnumTypesInterfaces[] = {
    QiEntryOf<CEnumMediaTypes, IEnumMediaTypes>(),
};
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin *pPin, ULONG iPosition)
    : CUnknown("Media type enumerator", nullptr), m_pPin(pPin), m_Version(pPin->GetMediaTypeVersion()),
      m_Position(iPosition)
{
}

STDMETHODIMP CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    const HRESULT hr = QueryFromTable(this, kEnumTypesInterfaces, riid, ppv);
    return hr == E_NOINTERFACE ? CUnknown::NonDelegatingQueryInterface(riid, ppv) : hr;
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE **ppMediaTypes, ULONG *pcFetched)
{
    RETURN_HR_IF(E_POINTER, ppMediaTypes == nullptr);
    RETURN_HR_IF(E_INVALIDARG, pcFetched == nullptr && cMediaTypes != 1);
    if (pcFetched != nullptr)
        *pcFetched = 0;
    RETURN_HR_IF(VFW_E_ENUM_OUT_OF_SYNC, m_Version != m_pPin->GetMediaTypeVersion());
    ULONG fetched = 0;
    while (fetched < cMediaTypes)
    {
        CMediaType mt;
        if (m_pPin->GetMediaType(static_cast<int>(m_Position), &mt) != S_OK)
            break;
        AM_MEDIA_TYPE *pCopy = CreateMediaType(&mt);
        if (pCopy == nullptr)
        {
            // Hand back nothing rather than a partial batch the caller may not free.
            for (ULONG i = 0; i < fetched; ++i)
            {
                DeleteMediaType(ppMediaTypes[i]);
                ppMediaTypes[i] = nullptr;
            }
            m_Position -= fetched;
            return E_OUTOFMEMORY;
        }
        ppMediaTypes[fetched++] = pCopy;
        ++m_Position;
    }
    if (pcFetched != nullptr)
        *pcFetched = fetched;
    return fetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes)
{
    RETURN_HR_IF(VFW_E_ENUM_OUT_OF_SYNC, m_Version != m_pPin->GetMediaTypeVersion());
    if (cMediaTypes == 0)
        return S_OK;
    // A skip past the end is refused whole: the position moves only when the last skipped exists.
    CMediaType mt;
    RETURN_HR_IF(S_FALSE, cMediaTypes > static_cast<ULONG>(INT_MAX) - m_Position ||
                              m_pPin->GetMediaType(static_cast<int>(m_Position + cMediaTypes - 1), &mt) != S_OK);
    m_Position += cMediaTypes;
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset()
{
    m_Version = m_pPin->GetMediaTypeVersion();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes **ppEnum)
{
    RETURN_HR_IF(E_POINTER, ppEnum == nullptr);
    *ppEnum = nullptr;
    RETURN_HR_IF(VFW_E_ENUM_OUT_OF_SYNC, m_Version != m_pPin->GetMediaTypeVersion());
    auto *pEnum = new (std::nothrow) CEnumMediaTypes(m_pPin.Get(), m_Position);
    RETURN_HR_IF(E_OUTOFMEMORY, pEnum == nullptr);
    return pEnum->NonDelegatingQueryInterface(IID_IEnumMediaTypes, reinterpret_cast<void **>(ppEnum));
}
