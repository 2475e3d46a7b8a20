/*
 * Reads and replaces the palette at the fixed offset sizeof(VIDEOINFOHEADER), whatever biSize
 * says.
 */
#include "filter/palette_format.h"

#include "baseclasses/hresult.h"
#include "filter/video_format.h"

#include <algorithm>
#include <cstring>

DWORD ReadVideoPalette(const AM_MEDIA_TYPE &mt, RGBQUAD *pEntries, DWORD cMax)
{
    const VIDEOINFOHEADER *pvi = VideoInfoOf(mt);
    if (pvi == nullptr)
        return 0;
    const DWORD declared = pvi->bmiHeader.biClrUsed != 0 ? pvi->bmiHeader.biClrUsed : 256;
    // The null check above guarantees a complete header, so the subtraction cannot wrap; a
    // 150-byte block gives 62 / 4 = 15 entries, the partial one dropped.
    const DWORD readable = (mt.cbFormat - sizeof(VIDEOINFOHEADER)) / sizeof(RGBQUAD);
    const DWORD count = std::min({declared, readable, cMax, DWORD{256}});
    if (count != 0)
        std::memcpy(pEntries, mt.pbFormat + sizeof(VIDEOINFOHEADER), count * sizeof(RGBQUAD));
    return count;
}

HRESULT WriteVideoPalette(AM_MEDIA_TYPE &mt, const RGBQUAD (&palette)[256])
{
    // Needs 88 + 1024 = 1112 bytes; biClrUsed is left as it was.
    RETURN_HR_IF(VFW_E_TYPE_NOT_ACCEPTED,
                 VideoInfoOf(mt) == nullptr || mt.cbFormat < sizeof(VIDEOINFOHEADER) + sizeof(palette));
    std::memcpy(mt.pbFormat + sizeof(VIDEOINFOHEADER), palette, sizeof(palette));
    return S_OK;
}
