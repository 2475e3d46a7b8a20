/*
 * Compares media types by their GUIDs, then by the leading format bytes that
 * SignificantFormatLength measures for each side, so padding behind an uncompressed picture's
 * description is ignored.
 */
#include "filter/media_type_compare.h"

#include "filter/video_format.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{

constexpr ULONGLONG kHeaderOffset = offsetof(VIDEOINFOHEADER, bmiHeader);
constexpr ULONGLONG kColourMasksSize = 3 * sizeof(DWORD);

bool HasFormatBlock(const BYTE *pbFormat, DWORD cbFormat)
{
    return pbFormat != nullptr && cbFormat != 0;
}

} // namespace

DWORD SignificantFormatLength(const BYTE *pbFormat, DWORD cbFormat)
{
    if (!HasFormatBlock(pbFormat, cbFormat))
        return 0;
    if (!FormatHolds(cbFormat, kHeaderOffset, sizeof(BITMAPINFOHEADER)))
        return cbFormat;
    const auto &bmi = *reinterpret_cast<const BITMAPINFOHEADER *>(pbFormat + kHeaderOffset);
    if (bmi.biSize < sizeof(BITMAPINFOHEADER))
        return cbFormat;
    // 64-bit sums: biSize and biClrUsed come from the peer and may be anything.
    const ULONGLONG headerEnd = kHeaderOffset + bmi.biSize;
    ULONGLONG length;
    // With a 40-byte header at offset 48, bit fields end at 88 + 12 = 100 and 24-bit RGB at 88;
    // other compressions count the whole block.
    if (bmi.biCompression == BI_BITFIELDS)
        length = headerEnd + kColourMasksSize;
    else if (bmi.biCompression != BI_RGB)
        length = cbFormat;
    else if (bmi.biBitCount > 8)
        length = headerEnd;
    else
    {
        // The depth is at most 8 here, so the shift cannot overflow; 8 bits with biClrUsed 0 end
        // at 88 + 1024 = 1112.
        const ULONGLONG entries = bmi.biClrUsed != 0 ? bmi.biClrUsed : 1ULL << bmi.biBitCount;
        length = headerEnd + entries * sizeof(RGBQUAD);
    }
    // A length declared past the block is cut to cbFormat, keeping the later memcmp inside it.
    return static_cast<DWORD>(std::min<ULONGLONG>(length, cbFormat));
}

bool IsSameMediaType(const AM_MEDIA_TYPE &a, const AM_MEDIA_TYPE &b)
{
    if (a.majortype != b.majortype || a.subtype != b.subtype || a.formattype != b.formattype)
        return false;
    const DWORD length = SignificantFormatLength(a.pbFormat, a.cbFormat);
    if (length != SignificantFormatLength(b.pbFormat, b.cbFormat))
        return false;
    // A non-zero length implies both blocks exist and hold that many bytes.
    return length == 0 || std::memcmp(a.pbFormat, b.pbFormat, length) == 0;
}
