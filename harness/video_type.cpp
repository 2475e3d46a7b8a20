/*
 * Turns a VideoShape into a video media type whose format block is assembled in a byte vector:
 * header first, then colour masks or palette, then zero padding, then an optional cut. The row
 * size feeds the image size, and that one result fills both biSizeImage and the sample size, so
 * the two agree. A cut shortens only the block and leaves the header fields as they were.
 */
#include "harness/video_type.h"

#include <uuids.h>

#include <cstdlib>
#include <cstring>
#include <vector>

DWORD VideoRowBytes(LONG width, WORD bitCount)
{
    // Rounds up to whole 32-bit units: width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4 units,
    // 16 bytes.
    return static_cast<DWORD>(((static_cast<ULONGLONG>(std::labs(width)) * bitCount + 31) / 32) * 4);
}

DWORD VideoImageBytes(const VideoShape &shape)
{
    return VideoRowBytes(shape.width, shape.bitCount) * static_cast<DWORD>(std::labs(shape.height));
}

namespace
{
GUID SubtypeFor(const VideoShape &shape)
{
    if (!IsEqualGUID(shape.subtype, GUID_NULL))
        return shape.subtype;
    switch (shape.bitCount)
    {
    case 1:
        return MEDIASUBTYPE_RGB1;
    case 4:
        return MEDIASUBTYPE_RGB4;
    case 8:
        return MEDIASUBTYPE_RGB8;
    case 16:
        // The green mask alone tells 565 from 555, and it counts only with BI_BITFIELDS, since the
        // masks have default values even for BI_RGB.
        return shape.compression == BI_BITFIELDS && shape.masks[1] == 0x07E0 ? MEDIASUBTYPE_RGB565
                                                                             : MEDIASUBTYPE_RGB555;
    case 32:
        return MEDIASUBTYPE_RGB32;
    default:
        return MEDIASUBTYPE_RGB24;
    }
}
}   // namespace

CMediaType MakeVideoType(const VideoShape &shape)
{
    std::vector<BYTE> block(sizeof(VIDEOINFOHEADER));
    // vih and bmi point into the vector's storage, which the inserts below may move, so the header
    // is completed before the block grows.
    auto *vih = reinterpret_cast<VIDEOINFOHEADER *>(block.data());
    vih->AvgTimePerFrame = shape.avgTimePerFrame;
    BITMAPINFOHEADER &bmi = vih->bmiHeader;
    bmi.biSize = sizeof(BITMAPINFOHEADER);
    bmi.biWidth = shape.width;
    bmi.biHeight = shape.height;
    bmi.biPlanes = 1;
    bmi.biBitCount = shape.bitCount;
    bmi.biCompression = shape.compression;
    bmi.biSizeImage = VideoImageBytes(shape);
    bmi.biClrUsed = shape.clrUsed;
    SetRect(&vih->rcSource, 0, 0, shape.width, std::labs(shape.height));
    vih->rcTarget = vih->rcSource;

    if (shape.compression == BI_BITFIELDS)
    {
        const auto *pMasks = reinterpret_cast<const BYTE *>(shape.masks);
        block.insert(block.end(), pMasks, pMasks + sizeof(shape.masks));
    }
    else if (shape.bitCount <= 8)
    {
        const DWORD entries = shape.clrUsed != 0 ? shape.clrUsed : (1u << shape.bitCount);
        for (DWORD i = 0; i < entries; ++i)
        {
            // The casts wrap at 256: with seed 10, entry 250 starts with 4.
            const RGBQUAD entry{static_cast<BYTE>(i + shape.paletteSeed), static_cast<BYTE>(255 - i),
                                static_cast<BYTE>(i ^ 0x55), 0};
            const auto *p = reinterpret_cast<const BYTE *>(&entry);
            block.insert(block.end(), p, p + sizeof(entry));
        }
    }
    block.resize(block.size() + shape.trailingBytes);
    if (shape.cutFormatTo != 0 && shape.cutFormatTo < block.size())
        block.resize(shape.cutFormatTo);

    CMediaType mt(&MEDIATYPE_Video);
    const GUID subtype = SubtypeFor(shape);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetTemporalCompression(FALSE);
    mt.SetSampleSize(VideoImageBytes(shape));
    mt.SetFormat(block.data(), static_cast<ULONG>(block.size()));
    return mt;
}
