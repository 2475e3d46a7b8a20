// Bounded access to the bitmap header inside a video format block. Every reader of a peer's format
// block goes through these, so no field is read past cbFormat.
#pragma once

#include <dshow.h>

// The BITMAPINFOHEADER that starts headerOffset bytes into the block, or null unless the whole
// header is inside the block and its biSize is at least a BITMAPINFOHEADER and ends inside it too.
const BITMAPINFOHEADER *BitmapHeaderAt(const BYTE *pbFormat, DWORD cbFormat, DWORD headerOffset);

// True when the block holds cb bytes starting at offset (computed in 64 bits, so no wrap).
bool FormatHolds(DWORD cbFormat, ULONGLONG offset, ULONGLONG cb);

// Null unless the type is FORMAT_VideoInfo and the whole header and a biSize inside the block are there.
const VIDEOINFOHEADER *VideoInfoOf(const AM_MEDIA_TYPE &mt);

// Bytes per row: width times bit count rounded up to 32 bits. 0 for a negative width or a stride
// that does not fit in 32 bits.
DWORD RowStride(const BITMAPINFOHEADER &bmi);

// True when the picture is at least one pixel wide and its rows times its height (either sign) fit
// in the 31 bits that sample sizes and the callback's image size are counted in.
bool PictureFitsSizes(const BITMAPINFOHEADER &bmi);
