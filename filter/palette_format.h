// The palette of a video format block, as a VIDEOINFO's bmiColors: right behind the VIDEOINFOHEADER.
// Every access stays inside cbFormat.
#pragma once

#include <dshow.h>

// Copies at most cMax entries of the block's palette to pEntries and returns their number:
// biClrUsed entries (256 when it is 0), never more than 256 nor than the block holds. 0 for a type
// without a complete VIDEOINFOHEADER.
DWORD ReadVideoPalette(const AM_MEDIA_TYPE &mt, RGBQUAD *pEntries, DWORD cMax);

// Writes all 256 entries; VFW_E_TYPE_NOT_ACCEPTED, writing nothing, when the block cannot hold them.
HRESULT WriteVideoPalette(AM_MEDIA_TYPE &mt, const RGBQUAD (&palette)[256]);
