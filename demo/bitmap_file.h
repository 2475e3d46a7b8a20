// Writes one video frame as a .bmp file (bottom-up or top-down as the frame's header says).
#pragma once

#include <windows.h>

// pPath is UTF-8. bmi describes the frame; pExtra holds what follows the header in the format block (palette
// entries or the three bit-field masks), cbExtra its length; pBits/cbBits the picture.
bool WriteBitmapFile(const char *pPath, const BITMAPINFOHEADER &bmi, const BYTE *pExtra, DWORD cbExtra,
                     const BYTE *pBits, DWORD cbBits);
