#include "harness/callback_filter.h"

ComPtr<IBaseFilter> CreateCallbackFilter(CVideoCallbackFilter **ppObject)
{
    HRESULT hr = S_OK;
    CUnknown *pUnknown = CVideoCallbackFilter::CreateInstance(nullptr, &hr);
    ComPtr<IBaseFilter> filter;
    // No reference was taken yet, so a failed object is deleted directly.
    if (pUnknown == nullptr || FAILED(hr) ||
        FAILED(pUnknown->NonDelegatingQueryInterface(IID_IBaseFilter, filter.PutVoid())))
    {
        delete pUnknown;
        return nullptr;
    }
    if (ppObject != nullptr)
        *ppObject = static_cast<CVideoCallbackFilter *>(pUnknown);
    return filter;
}
