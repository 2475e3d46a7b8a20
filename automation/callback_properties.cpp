#include "callback_properties.h"

#include "automation/palette_array.h"
#include "baseclasses/hresult.h"

#include <oleauto.h>

#include <cstring>

namespace
{
// The getters' common part. read fills up to its count of entries and answers how many it filled;
// they go to the start of the caller's array. A caller that passes no array (VT_EMPTY, as every
// caller of a result VARIANT does) gets a new one of 256 entries, filled as its own would be.
template <class Read>
HRESULT ReadPalette(VARIANT *pVal, Read read)
{
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    const bool bMade = V_VT(pVal) == VT_EMPTY;
    if (bMade)
        RETURN_IF_FAILED(PutNewPaletteArray(pVal));
    CPaletteArray array(pVal);
    if (FAILED(array.Result()))
    {
        if (bMade)
            VariantClear(pVal);   // a failure hands nothing out
        return array.Result();
    }
    RGBQUAD entries[kPaletteEntries];
    const DWORD cRead = read(entries, array.Count());
    if (cRead != 0)
        std::memcpy(array.Bytes(), entries, cRead * sizeof(RGBQUAD));
    return S_OK;
}
} // namespace

CCallbackProperties::CCallbackProperties(IVideoFilterOwner &owner)
    : CAutomationObject(owner, IID_IZNTCallback)
{
}

CCallbackProperties::~CCallbackProperties() = default;

STDMETHODIMP CCallbackProperties::put_ReceiveProcObj(IUnknown *pUnk)
{
    return m_owner.SetUserCallback(pUnk);
}

STDMETHODIMP CCallbackProperties::get_InputPalette(VARIANT *pVal)
{
    return ReadPalette(pVal, [this](RGBQUAD *pEntries, DWORD cEntries) {
        // Without an 8-bit input the array stays as it was.
        return m_owner.ReadInputPalette(pEntries, cEntries);
    });
}

STDMETHODIMP CCallbackProperties::put_OutputPalette(VARIANT newVal)
{
    CPaletteArray array(&newVal);
    RETURN_IF_FAILED(array.Result());
    RGBQUAD entries[kPaletteEntries];
    // An empty array skips the copy, but the filter is still called, with a count of 0.
    if (array.Count() != 0)
        std::memcpy(entries, array.Bytes(), array.Count() * sizeof(RGBQUAD));
    // A palette the filter cannot apply is still kept, and still S_OK: the filter has said why.
    m_owner.SetOutputPalette(entries, array.Count());
    return S_OK;
}

STDMETHODIMP CCallbackProperties::get_OutputPalette(VARIANT *pVal)
{
    return ReadPalette(pVal, [this](RGBQUAD *pEntries, DWORD cEntries) {
        m_owner.GetOutputPalette(pEntries, cEntries);
        return cEntries;
    });
}

STDMETHODIMP CCallbackProperties::get_CurrentPosition(double *pVal)
{
    // DirectShow media times count 100-nanosecond units, so the factor gives seconds: 25,000,000
    // becomes 2.5.
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    *pVal = static_cast<double>(m_owner.GetCurrentMediaTime()) * 1e-7;
    return S_OK;
}

STDMETHODIMP CCallbackProperties::get_CurrentFramePosition(long *pVal)
{
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    // The filter writes the frame number straight into the caller's variable.
    m_owner.ComputeFramePosition(pVal);
    return S_OK;
}
