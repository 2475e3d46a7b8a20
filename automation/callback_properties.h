// CCallbackProperties: the filter's IZNTCallback / IZNTCallback1 object. Lives inside the filter,
// delegates its IUnknown to the filter's owner and forwards every member to the filter. Any client
// thread calls it; only put_ReceiveProcObj takes a lock (the filter's m_csCallback, in the filter).
#pragma once

#include "automation/automation_object.h"
#include "zntcallback.h"

class CCallbackProperties : public CAutomationObject<IZNTCallback>
{
public:
    explicit CCallbackProperties(IVideoFilterOwner &owner);

    // IZNTCallback1
    STDMETHODIMP put_ReceiveProcObj(IUnknown *pUnk) override;
    STDMETHODIMP get_InputPalette(VARIANT *pVal) override;
    STDMETHODIMP put_OutputPalette(VARIANT newVal) override;
    STDMETHODIMP get_OutputPalette(VARIANT *pVal) override;

    // IZNTCallback
    STDMETHODIMP get_CurrentPosition(double *pVal) override;
    STDMETHODIMP get_CurrentFramePosition(long *pVal) override;

    virtual ~CCallbackProperties();
};
