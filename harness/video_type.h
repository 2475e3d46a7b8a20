// Video media types for test graphs: uncompressed bitmaps with palettes, colour masks, top-down
// heights and format blocks cut short or padded.
#pragma once

#include "baseclasses/mediatype.h"

#include <dshow.h>

struct VideoShape
{
    LONG width = 32;
    LONG height = 16;           // negative: top-down
    WORD bitCount = 24;
    DWORD compression = BI_RGB;
    DWORD clrUsed = 0;          // palette entries for 8 bits or less; 0 means 2^bitCount
    DWORD masks[3] = {0xF800, 0x07E0, 0x001F};   // behind the header for BI_BITFIELDS
    DWORD trailingBytes = 0;    // zero bytes after what the format needs
    DWORD cutFormatTo = 0;      // when not 0, cbFormat is cut to this many bytes
    GUID subtype = GUID_NULL;   // GUID_NULL: the RGB subtype for bitCount (and masks)
    REFERENCE_TIME avgTimePerFrame = 400000;
    BYTE paletteSeed = 0;       // entry i is {i + seed, 255 - i, i ^ 0x55}
};

// Bytes per row: rows start on 4-byte boundaries.
DWORD VideoRowBytes(LONG width, WORD bitCount);
DWORD VideoImageBytes(const VideoShape &shape);
// MEDIATYPE_Video, FORMAT_VideoInfo, fixed-size samples of the image size.
CMediaType MakeVideoType(const VideoShape &shape = {});
