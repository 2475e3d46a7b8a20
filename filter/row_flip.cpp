/*
 * Reverses a picture's rows by swapping pairs from the outer edges inward, each pair passing
 * through a small stack buffer piece by piece.
 */
#include "filter/row_flip.h"

#include "baseclasses/hresult.h"
#include "filter/video_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Rows wider than this are exchanged in pieces.
constexpr DWORD kChunkBytes = 4096;

void SwapRows(BYTE *pFirst, BYTE *pSecond, DWORD stride)
{
    BYTE chunk[kChunkBytes];
    for (DWORD done = 0; done < stride;)
    {
        // A stride of 10000 goes in pieces of 4096, 4096 and 1808 bytes.
        const DWORD piece = std::min(kChunkBytes, stride - done);
        std::memcpy(chunk, pFirst + done, piece);
        std::memcpy(pFirst + done, pSecond + done, piece);
        std::memcpy(pSecond + done, chunk, piece);
        done += piece;
    }
}

} // namespace

HRESULT FlipRowsInPlace(const BITMAPINFOHEADER &bmi, BYTE *pBuffer, DWORD cbBuffer)
{
    RETURN_HR_IF(E_POINTER, pBuffer == nullptr);
    RETURN_HR_IF(E_INVALIDARG, bmi.biWidth < 0);
    const DWORD stride = RowStride(bmi);
    RETURN_HR_IF(E_INVALIDARG, stride == 0 && bmi.biWidth != 0 && bmi.biBitCount != 0);
    // Widened first: the magnitude of the lowest LONG does not fit a LONG.
    const ULONGLONG rows = static_cast<ULONGLONG>(std::llabs(static_cast<LONGLONG>(bmi.biHeight)));
    // stride and rows are both below 2^32, so the product cannot wrap.
    RETURN_HR_IF(E_INVALIDARG, stride * rows > cbBuffer);
    // With five rows, 0 and 4, then 1 and 3 change places; the middle row stays.
    for (ULONGLONG i = 0; i < rows / 2; ++i)
        SwapRows(pBuffer + i * stride, pBuffer + (rows - 1 - i) * stride, stride);
    return S_OK;
}
