/*
 * Builds DirectShow video media types for tests from a VideoTypeSpec. MakeVideoType assembles one
 * byte block, a VIDEOINFOHEADER followed by colour masks or a palette, then pads or cuts it and
 * sets it as the format of a CMediaType. The size functions feed both the header's image size and
 * the type's sample size, so the two agree.
 */
#include "tests/harness/video_type.h"

#include <uuids.h>

#include <cstdlib>
#include <cstring>
#include <vector>

DWORD VideoRowBytes(LONG width, WORD bitCount)
{
    // Rows are padded to whole 32-bit words: width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes. The product is taken in 64 bits so that it cannot overflow before the
    // division.
    return static_cast<DWORD>(((static_cast<ULONGLONG>(std::labs(width)) * bitCount + 31) / 32) * 4);
}

DWORD VideoImageBytes(const VideoTypeSpec &spec)
{
    return VideoRowBytes(spec.width, spec.bitCount) * static_cast<DWORD>(std::labs(spec.height));
}

namespace
{
GUID SubtypeFor(const VideoTypeSpec &spec)
{
    if (!IsEqualGUID(spec.subtype, GUID_NULL))
        return spec.subtype;
    switch (spec.bitCount)
    {
    case 1:
        return MEDIASUBTYPE_RGB1;
    case 4:
        return MEDIASUBTYPE_RGB4;
    case 8:
        return MEDIASUBTYPE_RGB8;
    case 16:
        // The green mask alone decides: 0x07E0 has six bits, which means 5-6-5.
        return spec.compression == BI_BITFIELDS && spec.masks[1] == 0x07E0 ? MEDIASUBTYPE_RGB565
                                                                          : MEDIASUBTYPE_RGB555;
    case 32:
        return MEDIASUBTYPE_RGB32;
    default:
        return MEDIASUBTYPE_RGB24;
    }
}
}

CMediaType MakeVideoType(const VideoTypeSpec &spec)
{
    std::vector<BYTE> block(sizeof(VIDEOINFOHEADER));
    auto *vih = reinterpret_cast<VIDEOINFOHEADER *>(block.data());
    vih->AvgTimePerFrame = spec.avgTimePerFrame;
    BITMAPINFOHEADER &bmi = vih->bmiHeader;
    bmi.biSize = sizeof(BITMAPINFOHEADER);
    bmi.biWidth = spec.width;
    bmi.biHeight = spec.height;
    bmi.biPlanes = 1;
    bmi.biBitCount = spec.bitCount;
    bmi.biCompression = spec.compression;
    bmi.biSizeImage = VideoImageBytes(spec);
    bmi.biClrUsed = spec.clrUsed;
    SetRect(&vih->rcSource, 0, 0, spec.width, std::labs(spec.height));
    vih->rcTarget = vih->rcSource;

    if (spec.compression == BI_BITFIELDS)
    {
        const auto *pMasks = reinterpret_cast<const BYTE *>(spec.masks);
        block.insert(block.end(), pMasks, pMasks + sizeof(spec.masks));
    }
    else if (spec.bitCount <= 8)
    {
        // A zero clrUsed means a full table, so 8 bits gives 256 entries.
        const DWORD entries = spec.clrUsed != 0 ? spec.clrUsed : (1u << spec.bitCount);
        for (DWORD i = 0; i < entries; ++i)
        {
            const RGBQUAD entry{static_cast<BYTE>(i + spec.paletteSeed), static_cast<BYTE>(255 - i),
                                static_cast<BYTE>(i ^ 0x55), 0};
            const auto *p = reinterpret_cast<const BYTE *>(&entry);
            block.insert(block.end(), p, p + sizeof(entry));
        }
    }
    block.resize(block.size() + spec.trailingBytes);
    // The cut comes after the padding and can only shorten the block; zero means no cut. The
    // header fields keep the values they had before it.
    if (spec.cutFormatTo != 0 && spec.cutFormatTo < block.size())
        block.resize(spec.cutFormatTo);

    CMediaType mt(&MEDIATYPE_Video);
    const GUID subtype = SubtypeFor(spec);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetTemporalCompression(FALSE);
    mt.SetSampleSize(VideoImageBytes(spec));
    mt.SetFormat(block.data(), static_cast<ULONG>(block.size()));
    return mt;
}
