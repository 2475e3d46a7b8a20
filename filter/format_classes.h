// The video format classes (VIDFMT_*) and the check of a media type against a mask of them, held by
// CZANTCommon, the utility class the filter shares with its sibling filters (the downstream rebuild
// is its other operation). They use no member data; any thread may call them.
#pragma once

#include <dshow.h>

// Format classes of CheckVideoFormat's mask, one bit each; only the low 11 bits mean anything.
inline constexpr DWORD VIDFMT_RGB8_GRAY = 0x001;   // 8-bit RGB with a gray palette
inline constexpr DWORD VIDFMT_RGB8 = 0x002;        // 8-bit RGB, any palette
inline constexpr DWORD VIDFMT_RGB555 = 0x004;
inline constexpr DWORD VIDFMT_RGB565 = 0x008;
inline constexpr DWORD VIDFMT_RGB24 = 0x010;
inline constexpr DWORD VIDFMT_RGB32 = 0x020;
inline constexpr DWORD VIDFMT_YUY2 = 0x040;
inline constexpr DWORD VIDFMT_UYVY = 0x080;
inline constexpr DWORD VIDFMT_YV12 = 0x100;
inline constexpr DWORD VIDFMT_GRAY12 = 0x200;
inline constexpr DWORD VIDFMT_GRAY16 = 0x400;
inline constexpr DWORD VIDFMT_ALL = 0x7FF;
// What the callback filter admits on its input.
inline constexpr DWORD VIDFMT_INPUT =
    VIDFMT_RGB8_GRAY | VIDFMT_RGB8 | VIDFMT_RGB555 | VIDFMT_RGB24 | VIDFMT_RGB32;

class CZANTCommon
{
public:
    // S_OK when the type belongs to one of the classes in dwFormats, else VFW_E_TYPE_NOT_ACCEPTED.
    // bVideoInfo2 selects FORMAT_VideoInfo2 over FORMAT_VideoInfo. A format block too short for
    // the header, the colour masks or the palette that a class needs is refused.
    HRESULT CheckVideoFormat(const AM_MEDIA_TYPE *pmt, DWORD dwFormats, BOOL bVideoInfo2) const;

    // Rebuilds every connection below pOutPin, the pin's own with pmt, stopping the graph for it and
    // restarting it when it was running. A connection that could not be made again is a failure.
    HRESULT ReconnectDownstream(IGraphBuilder *pGraph, IPin *pOutPin, const AM_MEDIA_TYPE *pmt) const;
};
