#include "filter/video_format.h"

#include <cstddef>

bool FormatHolds(DWORD cbFormat, ULONGLONG offset, ULONGLONG cb)
{
    // offset is tested first, so the subtraction cannot go below zero, whereas offset + cb could
    // wrap.
    return offset <= cbFormat && cb <= cbFormat - offset;
}

const BITMAPINFOHEADER *BitmapHeaderAt(const BYTE *pbFormat, DWORD cbFormat, DWORD headerOffset)
{
    if (pbFormat == nullptr || !FormatHolds(cbFormat, headerOffset, sizeof(BITMAPINFOHEADER)))
        return nullptr;
    auto *bmi = reinterpret_cast<const BITMAPINFOHEADER *>(pbFormat + headerOffset);
    const DWORD biSize = bmi->biSize;
    return biSize >= sizeof(BITMAPINFOHEADER) && FormatHolds(cbFormat, headerOffset, biSize) ? bmi : nullptr;
}

const VIDEOINFOHEADER *VideoInfoOf(const AM_MEDIA_TYPE &mt)
{
    if (mt.formattype != FORMAT_VideoInfo || mt.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    const DWORD headerOffset = offsetof(VIDEOINFOHEADER, bmiHeader);
    return BitmapHeaderAt(mt.pbFormat, mt.cbFormat, headerOffset) != nullptr
               ? reinterpret_cast<const VIDEOINFOHEADER *>(mt.pbFormat)
               : nullptr;
}

DWORD RowStride(const BITMAPINFOHEADER &bmi)
{
    if (bmi.biWidth < 0)
        return 0;
    // Width 3 at 24 bits is 72 bits: (72 + 31) / 32 = 3 DWORDs, so 12 bytes.
    const ULONGLONG stride = (static_cast<ULONGLONG>(bmi.biWidth) * bmi.biBitCount + 31) / 32 * 4;
    return stride <= MAXDWORD ? static_cast<DWORD>(stride) : 0;
}

bool PictureFitsSizes(const BITMAPINFOHEADER &bmi)
{
    if (bmi.biWidth < 1)
        return false;
    // In 64 bits: a 31-bit width times 32 bits per pixel, and the magnitude of the most negative height.
    const ULONGLONG stride = (static_cast<ULONGLONG>(bmi.biWidth) * bmi.biBitCount + 31) / 32 * 4;
    const ULONGLONG rows = bmi.biHeight < 0 ? 0 - static_cast<ULONGLONG>(static_cast<LONGLONG>(bmi.biHeight))
                                            : static_cast<ULONGLONG>(bmi.biHeight);
    return stride * rows <= static_cast<ULONGLONG>(MAXLONG);
}
