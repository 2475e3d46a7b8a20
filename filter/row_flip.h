// Reversal of a picture's row order in place, for a buffer whose row order differs from the input's.
// Runs on the streaming thread, per frame: no heap allocation.
#pragma once

#include <windows.h>

// Exchanges row i with row |biHeight| - 1 - i (rows of RowStride bytes from the buffer's start).
// E_POINTER for a null buffer; E_INVALIDARG, touching nothing, for a negative width, a stride
// beyond 32 bits or a picture larger than cbBuffer.
HRESULT FlipRowsInPlace(const BITMAPINFOHEADER &bmi, BYTE *pBuffer, DWORD cbBuffer);
