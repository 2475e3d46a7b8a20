// IVideoFilterOwner: what the filter's automation objects may ask of the filter that holds them. The
// filter implements it and outlives the objects; each state change happens in the filter's own
// methods, under the filter's own locks, so the objects keep no state of the filter's.
#pragma once

#include <windows.h>

#include <strmif.h>

class IVideoFilterOwner
{
public:
    // The filter's owning unknown (the outer one when aggregated): every interface object delegates
    // QueryInterface, AddRef and Release to it.
    virtual IUnknown *OwningUnknown() = 0;

    // Installs pUnk's IZNTUserCallback (or none) for every later frame; from inside a frame step on
    // the streaming thread the change waits for the end of that step.
    virtual HRESULT SetUserCallback(IUnknown *pUnk) = 0;

    // Stream position of the last frame handed to the callback: media time (100 ns) and frame number.
    virtual REFERENCE_TIME GetCurrentMediaTime() const = 0;
    virtual void ComputeFramePosition(LONG *pFrames) = 0;

protected:
    ~IVideoFilterOwner() = default;
};
