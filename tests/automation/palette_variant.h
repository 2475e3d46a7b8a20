// Palette arrays for the automation tests: a VARIANT of VT_ARRAY | VT_UI1 owning its byte array,
// and the RGBQUAD patterns the tests write and expect.
#pragma once

#include "baseclasses/unique_handle.h"

#include <windows.h>

#include <dshow.h>
#include <oleauto.h>

#include <vector>

class PaletteVariant
{
public:
    // cb bytes of the palette transfer type, each set to fill.
    explicit PaletteVariant(ULONG cb, BYTE fill = 0);
    // Any VARIANT a test builds; owned from then on.
    static PaletteVariant Of(VARIANT v);

    VARIANT *Get() { return m_v.Get(); }
    SAFEARRAY *Array() const { return V_ARRAY(m_v.Get()); }
    std::vector<BYTE> Read() const;
    void Write(const std::vector<BYTE> &bytes);

private:
    PaletteVariant() = default;
    UniqueVariant m_v;
};

// cEntries RGBQUAD entries as bytes, entry i being {i + seed, i * 3, 255 - i, 0}.
std::vector<BYTE> PalettePattern(DWORD cEntries, BYTE seed);
// The input palette VideoShape writes: entry i is {i + seed, 255 - i, i ^ 0x55, 0}.
std::vector<BYTE> SourcePalette(DWORD cEntries, BYTE seed);
std::vector<BYTE> Concat(std::vector<BYTE> a, const std::vector<BYTE> &b);
// The 1024 palette bytes right behind the VIDEOINFOHEADER of a pin's connection type.
std::vector<BYTE> ConnectionPalette(IPin *pPin);
