/*
 * Passes automation property calls on to the filter through m_owner. Palettes travel between the
 * caller's VARIANT, wrapped and checked by CPaletteArray, and the filter by way of a local RGBQUAD
 * array.
 */
#include "callback_properties.h"

#include "automation/palette_array.h"
#include "baseclasses/hresult.h"

#include <cstring>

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
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    CPaletteArray array(pVal);
    RETURN_IF_FAILED(array.Result());
    RGBQUAD entries[kPaletteEntries];
    // The filter may deliver fewer entries than the array holds; the ones beyond cRead keep the
    // caller's values.
    const DWORD cRead = m_owner.ReadInputPalette(entries, array.Count());
    // Without an 8-bit input the caller's array stays as it was.
    if (cRead != 0)
        std::memcpy(array.Bytes(), entries, cRead * sizeof(RGBQUAD));
    return S_OK;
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
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    CPaletteArray array(pVal);
    RETURN_IF_FAILED(array.Result());
    RGBQUAD entries[kPaletteEntries];
    // Count() must not exceed kPaletteEntries, the size of the local buffer.
    m_owner.GetOutputPalette(entries, array.Count());
    if (array.Count() != 0)
        std::memcpy(array.Bytes(), entries, array.Count() * sizeof(RGBQUAD));
    return S_OK;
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
