#include "automation/filter_information.h"

#include "baseclasses/comptr.h"
#include "baseclasses/guarded_store.h"
#include "baseclasses/hresult.h"
#include "baseclasses/unique_handle.h"

namespace
{
// The filter has one pin of each direction: index 0.
HRESULT CheckPinIndex(LONG nPinIndex)
{
    return nPinIndex == 0 ? S_OK : E_INVALIDARG;
}

LONG WidthOf(const BITMAPINFOHEADER &bmi)
{
    return bmi.biWidth;
}

// With its sign as stored: negative for a top-down picture.
LONG HeightOf(const BITMAPINFOHEADER &bmi)
{
    return bmi.biHeight;
}

// biBitCount is an unsigned WORD, so the widened value is never negative and cannot be confused
// with the -1 that HeaderValue gives when there is no header.
LONG BitsOf(const BITMAPINFOHEADER &bmi)
{
    return bmi.biBitCount;
}
} // namespace

CFilterInformation::CFilterInformation(IVideoFilterOwner &owner) : CAutomationObject(owner, IID_IZNXCommon) {}

CFilterInformation::~CFilterInformation() = default;

STDMETHODIMP CFilterInformation::get_FilterName(BSTR *pName)
{
    return m_owner.FilterName().GetFilterName(pName);
}

// The settings members mean nothing for this filter: they look at no argument and write nothing.
STDMETHODIMP CFilterInformation::ExportSettings(BSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::ImportSettings(BSTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::LoadSettings()
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::CommitSettings()
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::LoadFromMemory(signed char *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::WriteToMemory(signed char *, LONG *)
{
    return E_NOTIMPL;
}

// The state and the pin names are written through GuardedStore: a caller's pointer into memory it
// may not write gives E_FAIL, not a fault in the module.
STDMETHODIMP CFilterInformation::get_FilterState(LONG *pVal)
{
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    FILTER_STATE state = State_Stopped;
    RETURN_IF_FAILED(m_owner.GetFilterState(&state));
    return GuardedStore(pVal, state);
}

STDMETHODIMP CFilterInformation::get_InputPinsCount(LONG *pVal)
{
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    *pVal = 1;
    return S_OK;
}

STDMETHODIMP CFilterInformation::get_OutputPinsCount(LONG *pVal)
{
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    *pVal = 1;
    return S_OK;
}

HRESULT CFilterInformation::PinName(LONG nPinIndex, PIN_DIRECTION direction, BSTR *pName)
{
    RETURN_IF_FAILED(CheckPinIndex(nPinIndex));
    // A null result pointer and a missing pin would fault: they answer E_FAIL, as a fault does.
    RETURN_HR_IF(E_FAIL, pName == nullptr);
    IPin *pPin = m_owner.PinOf(direction);
    RETURN_HR_IF(E_FAIL, pPin == nullptr);
    PIN_INFO info{};
    pPin->QueryPinInfo(&info);
    ComPtr<IBaseFilter> filter;
    filter.Attach(info.pFilter);   // QueryPinInfo handed us a reference
    info.achName[MAX_PIN_NAME - 1] = L'\0';
    // One store hands the name over (null when none could be made). Where the store faults, the
    // caller gets nothing and the string is freed here.
    UniqueBstr name(SysAllocString(info.achName));
    RETURN_IF_FAILED(GuardedStore(pName, name.Get()));
    RETURN_HR_IF(E_OUTOFMEMORY, name.Get() == nullptr);
    name.Release();   // the caller's now
    return S_OK;
}

STDMETHODIMP CFilterInformation::get_InputPinName(LONG nPinIndex, BSTR *pName)
{
    return PinName(nPinIndex, PINDIR_INPUT, pName);
}

STDMETHODIMP CFilterInformation::get_OutputPinName(LONG nPinIndex, BSTR *pName)
{
    return PinName(nPinIndex, PINDIR_OUTPUT, pName);
}

HRESULT CFilterInformation::IsUnconnected(LONG nPinIndex, PIN_DIRECTION direction, VARIANT_BOOL *pVal)
{
    RETURN_IF_FAILED(CheckPinIndex(nPinIndex));
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    *pVal = m_owner.IsPinConnected(direction) ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// Callers rely on the reversed answer of these two: VARIANT_TRUE (-1) for an unconnected pin, as
// the dimension members give -1 for one.
STDMETHODIMP CFilterInformation::get_IsZANTInputPinConnected(LONG nPinIndex, VARIANT_BOOL *pVal)
{
    return IsUnconnected(nPinIndex, PINDIR_INPUT, pVal);
}

STDMETHODIMP CFilterInformation::get_IsZANTOutputPinConnected(LONG nPinIndex, VARIANT_BOOL *pVal)
{
    return IsUnconnected(nPinIndex, PINDIR_OUTPUT, pVal);
}

// The answer is 1 whether or not the pin is connected, as the owner is not asked.
STDMETHODIMP CFilterInformation::get_InputPinStreamType(LONG nPinIndex, LONG *pVal)
{
    RETURN_IF_FAILED(CheckPinIndex(nPinIndex));
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    *pVal = 1;
    return S_OK;
}

STDMETHODIMP CFilterInformation::get_OutputPinStreamType(LONG nPinIndex, LONG *pVal)
{
    // Both directions share one constant and the same checks, so a change to the input member
    // changes this one too.
    return get_InputPinStreamType(nPinIndex, pVal);
}

// Having no header is not an error: the result is S_OK with -1 in *pVal, so callers must look at
// the value as well. For a connected top-down picture of 640 by 480 at 24 bits, the three field
// functions give 640, -480 and 24.
HRESULT CFilterInformation::HeaderValue(LONG nPinIndex, PIN_DIRECTION direction, HeaderField field,
                                        LONG *pVal)
{
    RETURN_IF_FAILED(CheckPinIndex(nPinIndex));
    RETURN_HR_IF(E_POINTER, pVal == nullptr);
    BITMAPINFOHEADER bmi{};
    *pVal = m_owner.ConnectedVideoHeader(direction, &bmi) ? field(bmi) : -1;
    return S_OK;
}

STDMETHODIMP CFilterInformation::get_InWidth(LONG nPinIndex, LONG *pVal)
{
    return HeaderValue(nPinIndex, PINDIR_INPUT, WidthOf, pVal);
}

STDMETHODIMP CFilterInformation::get_InHeight(LONG nPinIndex, LONG *pVal)
{
    return HeaderValue(nPinIndex, PINDIR_INPUT, HeightOf, pVal);
}

STDMETHODIMP CFilterInformation::get_OutWidth(LONG nPinIndex, LONG *pVal)
{
    return HeaderValue(nPinIndex, PINDIR_OUTPUT, WidthOf, pVal);
}

// Callers that need a row count must take the absolute value, after ruling out the -1 for a
// missing header.
STDMETHODIMP CFilterInformation::get_OutHeight(LONG nPinIndex, LONG *pVal)
{
    return HeaderValue(nPinIndex, PINDIR_OUTPUT, HeightOf, pVal);
}

STDMETHODIMP CFilterInformation::get_InBits(LONG nPinIndex, LONG *pVal)
{
    return HeaderValue(nPinIndex, PINDIR_INPUT, BitsOf, pVal);
}

STDMETHODIMP CFilterInformation::get_OutBits(LONG nPinIndex, LONG *pVal)
{
    return HeaderValue(nPinIndex, PINDIR_OUTPUT, BitsOf, pVal);
}

// The audio members, and those IZNXCommon adds, mean nothing for this filter either.
STDMETHODIMP CFilterInformation::get_InChannels(LONG, LONG *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::get_OutChannels(LONG, LONG *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::get_InBitsPerSample(LONG, LONG *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::get_OutBitsPerSample(LONG, LONG *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::get_InSamplesPerSec(LONG, LONG *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::get_OutSamplesPerSec(LONG, LONG *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::get_InputAspectRatioX(LONG, LONG *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CFilterInformation::get_InputAspectRatioY(LONG, LONG *)
{
    return E_NOTIMPL;
}

// The BSTR pointer is not cleared here, so a caller must test the result before reading or freeing
// it.
STDMETHODIMP CFilterInformation::get_InputPinStreamSubType(LONG, BSTR *)
{
    return E_NOTIMPL;
}
