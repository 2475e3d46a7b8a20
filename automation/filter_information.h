// CFilterInformation: the filter's IZNXCommon / IZNXCommon1 object, which reports the filter's name,
// state, pins, connections and picture sizes. Lives inside the filter, delegates its IUnknown to the
// filter's owner and reads the filter only through IVideoFilterOwner; it changes nothing and takes
// no lock. Any client thread calls it. Settings and audio members answer E_NOTIMPL.
#pragma once

#include "automation/automation_object.h"
#include "zntcallback.h"

class CFilterInformation : public CAutomationObject<IZNXCommon>
{
public:
    // IDispatch answers with IZNXCommon's type information, also when asked as IZNXCommon1.
    explicit CFilterInformation(IVideoFilterOwner &owner);

    // IZNXCommon1
    STDMETHODIMP get_FilterName(BSTR *pName) override;
    STDMETHODIMP ExportSettings(BSTR FileName) override;
    STDMETHODIMP ImportSettings(BSTR FileName) override;
    STDMETHODIMP LoadSettings() override;
    STDMETHODIMP CommitSettings() override;
    STDMETHODIMP LoadFromMemory(signed char *pMem) override;
    STDMETHODIMP WriteToMemory(signed char *pMem, LONG *lSize) override;
    STDMETHODIMP get_FilterState(LONG *pVal) override;
    STDMETHODIMP get_InputPinsCount(LONG *pVal) override;
    STDMETHODIMP get_OutputPinsCount(LONG *pVal) override;
    STDMETHODIMP get_InputPinName(LONG nPinIndex, BSTR *pName) override;
    STDMETHODIMP get_OutputPinName(LONG nPinIndex, BSTR *pName) override;
    STDMETHODIMP get_IsZANTInputPinConnected(LONG nPinIndex, VARIANT_BOOL *pVal) override;
    STDMETHODIMP get_IsZANTOutputPinConnected(LONG nPinIndex, VARIANT_BOOL *pVal) override;
    STDMETHODIMP get_InputPinStreamType(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_OutputPinStreamType(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_InWidth(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_InHeight(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_OutWidth(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_OutHeight(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_InBits(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_OutBits(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_InChannels(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_OutChannels(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_InBitsPerSample(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_OutBitsPerSample(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_InSamplesPerSec(LONG nPinIndex, LONG *pVal) override;
    STDMETHODIMP get_OutSamplesPerSec(LONG nPinIndex, LONG *pVal) override;

    // IZNXCommon
    STDMETHODIMP get_InputAspectRatioX(LONG nPinIndex, LONG *AspectRatioX) override;
    STDMETHODIMP get_InputAspectRatioY(LONG nPinIndex, LONG *AspectRatioY) override;
    STDMETHODIMP get_InputPinStreamSubType(LONG nPinIndex, BSTR *pVal) override;

    virtual ~CFilterInformation();

private:
    using HeaderField = LONG (*)(const BITMAPINFOHEADER &bmi);

    HRESULT PinName(LONG nPinIndex, PIN_DIRECTION direction, BSTR *pName);
    HRESULT IsUnconnected(LONG nPinIndex, PIN_DIRECTION direction, VARIANT_BOOL *pVal);
    HRESULT HeaderValue(LONG nPinIndex, PIN_DIRECTION direction, HeaderField field, LONG *pVal);
};
