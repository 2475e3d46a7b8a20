// Writes one video frame as a .bmp file (bottom-up or top-down as the frame's header says).
#pragma once

#include <windows.h>

// pPath is UTF-8. bmi describes the frame; pExtra holds what follows the header in the format block
// (palette entries or the three bit-field masks), cbExtra its length; pBits/cbBits the picture.
// The spare fourth byte of 32-bit pixels is written as 0xFF, whatever the frame holds there:
// viewers that read it as alpha would show a picture with 0 there as nearly blank. That holds for
// ARGB32 frames too: the platform's decoders deliver opaque video so, and a callback that changes
// the colours (the demo's inverts whole rows) changes that byte with them.
bool WriteBitmapFile(const char *pPath, const BITMAPINFOHEADER &bmi, const BYTE *pExtra, DWORD cbExtra,
                     const BYTE *pBits, DWORD cbBits);
