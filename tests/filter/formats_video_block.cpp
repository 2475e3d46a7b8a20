/*
 * Turns a description of a video format into the bytes a media type points to. The small builders
 * take a VideoBlock by value and return the changed copy, so calls can be nested in a table row.
 * Build then lays the bytes out front to back: zeroed headers, their fields, masks, palette,
 * trailing bytes. MediaTypeOver and the header accessors only refer to the resulting vector, so it
 * must outlive them and must not grow while they are in use.
 */
#include "tests/filter/formats_video_block.h"

#include <dvdmedia.h>

#include <cstddef>
#include <cstring>

namespace
{

// Copies each value in memory order, which is little-endian on Windows: 0x7C00 becomes 00 7C 00
// 00.
void AppendDwords(std::vector<BYTE> &block, std::initializer_list<DWORD> values)
{
    for (DWORD value : values)
    {
        const auto *bytes = reinterpret_cast<const BYTE *>(&value);
        block.insert(block.end(), bytes, bytes + sizeof(value));
    }
}

// Masks go in as red, green, blue; Bgr888 differs from Rgb888 only in having the outer two
// exchanged.
void AppendMasks(std::vector<BYTE> &block, Masks masks)
{
    switch (masks)
    {
    case Masks::None:
        break;
    case Masks::Rgb555:
        AppendDwords(block, {0x7C00, 0x03E0, 0x001F});
        break;
    case Masks::Rgb565:
        AppendDwords(block, {0xF800, 0x07E0, 0x001F});
        break;
    case Masks::Rgb888:
        AppendDwords(block, {0x00FF0000, 0x0000FF00, 0x000000FF});
        break;
    case Masks::Bgr888:
        AppendDwords(block, {0x000000FF, 0x0000FF00, 0x00FF0000});
        break;
    }
}

void AppendPalette(std::vector<BYTE> &block, Palette palette, DWORD entries)
{
    if (palette == Palette::None)
        return;
    for (DWORD i = 0; i < entries; ++i)
    {
        // Dividing by entries, not entries - 1, stops short of full white: with 256 entries the
        // last level is 254.
        const BYTE level = static_cast<BYTE>(i * 255 / entries);
        RGBQUAD entry{level, level, level, 0};
        // RGBQUAD starts with blue, so entry 1 is blue 1, green 254, red 7. The cast wraps red
        // from entry 37 on.
        if (palette == Palette::Colour)
            entry = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
        // One entry alone breaks the gray ramp, by the smallest step: with 256 entries, entry 128
        // becomes 127, 128, 127.
        if (palette == Palette::GrayOffByOne && i == entries / 2)
            entry.rgbGreen = static_cast<BYTE>(level + 1);
        const auto *bytes = reinterpret_cast<const BYTE *>(&entry);
        block.insert(block.end(), bytes, bytes + sizeof(entry));
    }
}

} // namespace

VideoBlock Bitmap(WORD bitCount, DWORD compression, Masks masks)
{
    VideoBlock block;
    block.bitCount = bitCount;
    block.compression = compression;
    block.masks = masks;
    return block;
}

VideoBlock Sized(VideoBlock block, LONG width, LONG height)
{
    block.width = width;
    block.height = height;
    return block;
}

VideoBlock WithBiSize(VideoBlock block, DWORD biSize)
{
    block.biSize = biSize;
    return block;
}

// A clrUsed of 0 is written to the header as 0, yet Build still appends a full palette for the bit
// count.
VideoBlock WithPalette(VideoBlock block, Palette palette, DWORD clrUsed)
{
    block.palette = palette;
    block.clrUsed = clrUsed;
    return block;
}

VideoBlock WithTrailing(VideoBlock block, DWORD trailingBytes)
{
    block.trailingBytes = trailingBytes;
    return block;
}

VideoBlock InfoTwo(VideoBlock block)
{
    block.videoInfo2 = true;
    return block;
}

DWORD HeaderOffset(bool videoInfo2)
{
    return videoInfo2 ? offsetof(VIDEOINFOHEADER2, bmiHeader) : offsetof(VIDEOINFOHEADER, bmiHeader);
}

// The flag must match the one the block was built with, or the reference lands on other fields.
BITMAPINFOHEADER &HeaderOf(std::vector<BYTE> &block, bool videoInfo2)
{
    return *reinterpret_cast<BITMAPINFOHEADER *>(block.data() + HeaderOffset(videoInfo2));
}

VIDEOINFOHEADER &VideoInfoHeaderOf(std::vector<BYTE> &block)
{
    return *reinterpret_cast<VIDEOINFOHEADER *>(block.data());
}

std::vector<BYTE> VideoBlock::Build() const
{
    // The header ends biSize bytes after its start, whatever biSize says; a biSize below the
    // structure leaves the block at the full structure.
    const DWORD offset = HeaderOffset(videoInfo2);
    const DWORD headerBytes = biSize >= sizeof(BITMAPINFOHEADER) ? biSize : sizeof(BITMAPINFOHEADER);
    std::vector<BYTE> block(offset + headerBytes, 0);
    // AvgTimePerFrame sits at byte 40 in both structures.
    std::memcpy(block.data() + offsetof(VIDEOINFOHEADER, AvgTimePerFrame), &avgTimePerFrame,
                sizeof(avgTimePerFrame));
    // This reference points into the vector, so all header fields are written before the appends
    // below, which may move the storage.
    BITMAPINFOHEADER &bmi = HeaderOf(block, videoInfo2);
    bmi.biSize = biSize;
    bmi.biWidth = width;
    bmi.biHeight = height;
    bmi.biPlanes = 1;
    bmi.biBitCount = bitCount;
    bmi.biCompression = compression;
    bmi.biClrUsed = clrUsed;
    const LONG rows = height < 0 ? -height : height;
    // Rows are padded to whole DWORDs: 320 pixels of 24 bits take 960 bytes, and 240 rows make
    // 230400.
    bmi.biSizeImage = static_cast<DWORD>((width * bitCount + 31) / 32 * 4 * rows);
    AppendMasks(block, masks);
    // For 8 bits without clrUsed this is 256 entries, 1024 bytes.
    AppendPalette(block, palette, clrUsed != 0 ? clrUsed : 1u << bitCount);
    block.insert(block.end(), trailingBytes, BYTE{0xA5});
    return block;
}

AM_MEDIA_TYPE MediaTypeOver(std::vector<BYTE> &block, const GUID &subtype, const GUID &formattype)
{
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = subtype;
    mt.formattype = formattype;
    mt.bFixedSizeSamples = TRUE;
    // Counts everything in the block, masks, palette and trailing bytes included.
    mt.cbFormat = static_cast<ULONG>(block.size());
    // Borrowed from the vector, so the record must not go to FreeMediaType, which would free
    // memory it does not own.
    mt.pbFormat = block.empty() ? nullptr : block.data();
    return mt;
}
