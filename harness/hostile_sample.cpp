#include "harness/hostile_sample.h"

#include "baseclasses/hresult.h"

#include <new>
#include <utility>

CHostileSample::CHostileSample(IMediaSample *pInner, HostileBehaviour behaviour)
    : m_pInner(pInner), m_behaviour(std::move(behaviour))
{
}

STDMETHODIMP CHostileSample::GetPointer(BYTE **ppBuffer)
{
    const int call = m_cPointerCalls++;
    if (m_behaviour.nullPointerFromCall < 0 || call < m_behaviour.nullPointerFromCall)
        return m_pInner->GetPointer(ppBuffer);
    RETURN_HR_IF(E_POINTER, ppBuffer == nullptr);
    *ppBuffer = nullptr;
    return S_OK;
}

STDMETHODIMP CHostileSample::GetMediaType(AM_MEDIA_TYPE **ppMediaType)
{
    const std::vector<CMediaType> &types = m_behaviour.typesInTurn;
    if (types.empty())
        return m_pInner->GetMediaType(ppMediaType);
    RETURN_HR_IF(E_POINTER, ppMediaType == nullptr);
    const size_t call = m_cTypeCalls++;
    *ppMediaType = CreateMediaType(&types[call < types.size() ? call : types.size() - 1]);
    RETURN_HR_IF(E_OUTOFMEMORY, *ppMediaType == nullptr);
    return S_OK;
}

ComPtr<IMediaSample> HandedSample(IMediaSample *pSample, const HostileBehaviour &behaviour)
{
    ComPtr<IMediaSample> handed;
    if (!behaviour.Any())
        handed = pSample;
    else
        handed.Attach(new (std::nothrow) CHostileSample(pSample, behaviour));
    return handed;
}
