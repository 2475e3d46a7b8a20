// IVideoFilterOwner: what the filter's automation objects may ask of the filter that holds them. The
// filter implements it and outlives the objects; each state change happens in the filter's own
// methods, under the filter's own locks, so the objects keep no state of the filter's.
#pragma once

#include <windows.h>

#include <strmif.h>

#include "zntcallback.h"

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

    // Palettes, as RGBQUAD entries. The input's is read from the input connection's type, within its
    // format block, and only while the recorded input bit count is 8: at most cMax entries go to
    // pEntries, and their number is returned.
    virtual DWORD ReadInputPalette(RGBQUAD *pEntries, DWORD cMax) = 0;
    // Stores cEntries entries (at most 256; the rest become zero) and, while the output is
    // connected, applies them to the output type and the filters downstream.
    virtual void SetOutputPalette(const RGBQUAD *pEntries, DWORD cEntries) = 0;
    virtual void GetOutputPalette(RGBQUAD *pEntries, DWORD cEntries) = 0;

    // What the information object reads. The filter's state from its own GetState (infinite wait).
    virtual IZNXFilterName &FilterName() = 0;
    virtual HRESULT GetFilterState(FILTER_STATE *pState) = 0;
    // The filter's pin of that direction (no reference added; it lives as long as the filter), or
    // null when the pins could not be made.
    virtual IPin *PinOf(PIN_DIRECTION direction) = 0;
    // The bitmap header of the pin's connection type, read within its format block; false while
    // the pin is unconnected or its type has no complete VIDEOINFOHEADER.
    virtual bool ConnectedVideoHeader(PIN_DIRECTION direction, BITMAPINFOHEADER *pbmi) = 0;
    // Whether the pin of that direction is connected. Like the header, read without the filter
    // lock: these may be asked from inside a callback while a state change holds it.
    virtual bool IsPinConnected(PIN_DIRECTION direction) = 0;

protected:
    ~IVideoFilterOwner() = default;
};
