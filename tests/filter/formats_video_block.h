// Builds video format blocks for the format tables: a VIDEOINFOHEADER (or VIDEOINFOHEADER2) with its
// bitmap header, optional colour masks or palette behind biSize, then optional trailing bytes.
#pragma once

#include <dshow.h>

#include <vector>

enum class Masks
{
    None,
    Rgb555,
    Rgb565,
    Rgb888,
    Bgr888
};
enum class Palette
{
    None,
    Gray,
    Colour,
    GrayOffByOne
};

struct VideoBlock
{
    LONG width = 320;
    LONG height = 240;
    WORD bitCount = 24;
    DWORD compression = BI_RGB;
    DWORD biSize = sizeof(BITMAPINFOHEADER);
    DWORD clrUsed = 0;
    Masks masks = Masks::None;
    Palette palette = Palette::None;
    bool videoInfo2 = false;
    REFERENCE_TIME avgTimePerFrame = 333333;
    DWORD trailingBytes = 0;

    std::vector<BYTE> Build() const;
};

// Builders for table rows: a default block changed in one respect each.
VideoBlock Bitmap(WORD bitCount, DWORD compression = BI_RGB, Masks masks = Masks::None);
VideoBlock Sized(VideoBlock block, LONG width, LONG height);
VideoBlock WithBiSize(VideoBlock block, DWORD biSize);
VideoBlock WithPalette(VideoBlock block, Palette palette, DWORD clrUsed = 0);
VideoBlock WithTrailing(VideoBlock block, DWORD trailingBytes);
VideoBlock InfoTwo(VideoBlock block);

// Offset of the bitmap header in the block.
DWORD HeaderOffset(bool videoInfo2);
BITMAPINFOHEADER &HeaderOf(std::vector<BYTE> &block, bool videoInfo2 = false);
VIDEOINFOHEADER &VideoInfoHeaderOf(std::vector<BYTE> &block);

// A record over the block (not owning it): MEDIATYPE_Video, the subtype, the format type.
AM_MEDIA_TYPE MediaTypeOver(std::vector<BYTE> &block, const GUID &subtype,
                            const GUID &formattype = FORMAT_VideoInfo);
