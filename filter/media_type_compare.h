// The media type comparison behind every connection check: the GUIDs and the part of the format
// block that describes the picture, nothing else.
#pragma once

#include <dshow.h>

// The leading bytes of a VIDEOINFOHEADER block that describe the picture: the rectangles, rates and
// header, plus the colour masks or the palette it declares. Never more than cbFormat; 0 without a
// block. A block whose header is not all there, or declares a biSize below a BITMAPINFOHEADER, is
// significant in full (cbFormat), so such blocks compare by all their bytes.
DWORD SignificantFormatLength(const BYTE *pbFormat, DWORD cbFormat);

// Same major type, subtype and format type, and the same significant format bytes. Sample size,
// fixed-size and temporal-compression flags, cbFormat itself and pUnk are not compared.
bool IsSameMediaType(const AM_MEDIA_TYPE &a, const AM_MEDIA_TYPE &b);
