#include "filter/format_classes.h"

#include "automation/downstream_reconnection.h"
#include "baseclasses/hresult.h"
#include "filter/video_format.h"
#include "include/zntguids.h"

#include <dvdmedia.h>

#include <cstddef>
#include <cstring>

namespace
{

constexpr DWORD kVideoInfoHeaderOffset = offsetof(VIDEOINFOHEADER, bmiHeader);
constexpr DWORD kVideoInfo2HeaderOffset = offsetof(VIDEOINFOHEADER2, bmiHeader);
static_assert(kVideoInfoHeaderOffset == 48 && kVideoInfo2HeaderOffset == 72);

struct ColourMasks
{
    DWORD red, green, blue;
    bool operator==(const ColourMasks &) const = default;
};

constexpr ColourMasks kMasks555 = {0x7C00, 0x03E0, 0x001F};
constexpr ColourMasks kMasks565 = {0xF800, 0x07E0, 0x001F};
constexpr ColourMasks kMasks888 = {0x00FF0000, 0x0000FF00, 0x000000FF};

// The header, already known to lie inside the block, and the block behind it.
struct FormatView
{
    const BYTE *pbFormat;
    DWORD cbFormat;
    DWORD headerOffset;
    const BITMAPINFOHEADER &bmi;

    // Start of what follows the header (masks or palette), as an offset into the block.
    ULONGLONG TailOffset() const { return static_cast<ULONGLONG>(headerOffset) + bmi.biSize; }
};

// BI_BITFIELDS with exactly these masks; masks that do not fit in the block never match.
bool HasBitFields(const FormatView &view, const ColourMasks &expected)
{
    if (view.bmi.biCompression != BI_BITFIELDS ||
        !FormatHolds(view.cbFormat, view.TailOffset(), sizeof(ColourMasks)))
        return false;
    ColourMasks masks;
    std::memcpy(&masks, view.pbFormat + view.TailOffset(), sizeof(masks));
    return masks == expected;
}

bool IsRgbOrBitFields(const FormatView &view, const ColourMasks &expected)
{
    return view.bmi.biCompression == BI_RGB || HasBitFields(view, expected);
}

// Every entry i of n is gray at level (i * 255) / n; a palette that does not fit in the block fails.
bool HasGrayPalette(const FormatView &view)
{
    const ULONGLONG entries = view.bmi.biClrUsed != 0 ? view.bmi.biClrUsed : 1ULL << view.bmi.biBitCount;
    if (entries == 0 || !FormatHolds(view.cbFormat, view.TailOffset(), entries * sizeof(RGBQUAD)))
        return false;
    const BYTE *palette = view.pbFormat + view.TailOffset();
    for (ULONGLONG i = 0; i < entries; ++i)
    {
        RGBQUAD entry;
        std::memcpy(&entry, palette + i * sizeof(RGBQUAD), sizeof(entry));
        const ULONGLONG level = i * 255 / entries;
        if (entry.rgbBlue != level || entry.rgbGreen != level || entry.rgbRed != level)
            return false;
    }
    return true;
}

bool IsEven(LONG value)
{
    return (value & 1) == 0;
}

HRESULT Verdict(bool accept)
{
    return accept ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// The class tests in their fixed order; a subtype match of the RGB32, RGB24 and RGB8 classes is final.
HRESULT CheckClasses(const GUID &subtype, const FormatView &view, DWORD dwFormats)
{
    const BITMAPINFOHEADER &bmi = view.bmi;
    if ((dwFormats & VIDFMT_RGB32) && (subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_ARGB32))
        return Verdict(bmi.biBitCount == 32 && IsRgbOrBitFields(view, kMasks888));
    if ((dwFormats & VIDFMT_RGB24) && subtype == MEDIASUBTYPE_RGB24)
        return Verdict(bmi.biBitCount == 24 && bmi.biCompression == BI_RGB);
    if ((dwFormats & (VIDFMT_RGB8_GRAY | VIDFMT_RGB8)) && subtype == MEDIASUBTYPE_RGB8)
    {
        if (bmi.biBitCount != 8 || bmi.biCompression != BI_RGB)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return Verdict((dwFormats & VIDFMT_RGB8) || HasGrayPalette(view));
    }
    if ((dwFormats & VIDFMT_RGB565) && subtype == MEDIASUBTYPE_RGB565 && bmi.biBitCount == 16 &&
        HasBitFields(view, kMasks565))
        return S_OK;
    if ((dwFormats & VIDFMT_RGB555) && (subtype == MEDIASUBTYPE_RGB555 || subtype == MEDIASUBTYPE_ARGB1555) &&
        bmi.biBitCount == 16 && IsRgbOrBitFields(view, kMasks555))
        return S_OK;
    if ((dwFormats & VIDFMT_YUY2) && subtype == MEDIASUBTYPE_YUY2 && bmi.biBitCount == 16 &&
        IsEven(bmi.biWidth))
        return S_OK;
    if ((dwFormats & VIDFMT_UYVY) && subtype == MEDIASUBTYPE_UYVY && bmi.biBitCount == 16 &&
        IsEven(bmi.biWidth))
        return S_OK;
    if ((dwFormats & VIDFMT_YV12) && subtype == MEDIASUBTYPE_YV12 && bmi.biBitCount == 12 &&
        IsEven(bmi.biWidth) && IsEven(bmi.biHeight))
        return S_OK;
    if (!(dwFormats & (VIDFMT_GRAY12 | VIDFMT_GRAY16)) || subtype != MEDIASUBTYPE_ZGRY)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return Verdict((bmi.biBitCount == 16 && (dwFormats & VIDFMT_GRAY16)) ||
                   (bmi.biBitCount == 12 && (dwFormats & VIDFMT_GRAY12)));
}

} // namespace

HRESULT CZANTCommon::CheckVideoFormat(const AM_MEDIA_TYPE *pmt, DWORD dwFormats, BOOL bVideoInfo2) const
{
    RETURN_HR_IF(VFW_E_TYPE_NOT_ACCEPTED, pmt == nullptr);
    const GUID &expectedFormat = bVideoInfo2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
    RETURN_HR_IF(VFW_E_TYPE_NOT_ACCEPTED, pmt->formattype != expectedFormat);
    RETURN_HR_IF(VFW_E_TYPE_NOT_ACCEPTED, (dwFormats & VIDFMT_ALL) == 0);
    RETURN_HR_IF(VFW_E_TYPE_NOT_ACCEPTED, pmt->majortype != MEDIATYPE_Video);
    const DWORD headerOffset = bVideoInfo2 ? kVideoInfo2HeaderOffset : kVideoInfoHeaderOffset;
    // No block, or one too short for the header it declares, is refused before any field is read.
    const BITMAPINFOHEADER *bmi = BitmapHeaderAt(pmt->pbFormat, pmt->cbFormat, headerOffset);
    RETURN_HR_IF(VFW_E_TYPE_NOT_ACCEPTED, bmi == nullptr);
    const FormatView view{pmt->pbFormat, pmt->cbFormat, headerOffset, *bmi};
    return CheckClasses(pmt->subtype, view, dwFormats);
}

HRESULT CZANTCommon::ReconnectDownstream(IGraphBuilder *pGraph, IPin *pOutPin, const AM_MEDIA_TYPE *pmt) const
{
    return RebuildDownstreamChain(pGraph, pOutPin, pmt);
}
