// The palette transfer format of the automation interfaces: a VARIANT of VT_ARRAY | VT_UI1 whose
// one-dimensional byte array holds consecutive RGBQUAD entries. Read by its vt only.
#pragma once

#include <oaidl.h>
#include <windows.h>

// At most this many entries of an array are used.
inline constexpr DWORD kPaletteEntries = 256;

// For a getter given no array (VT_EMPTY): a new one-dimensional array of 256 zero entries (1024
// bytes) in *pVal, which the caller frees as any result VARIANT. E_OUTOFMEMORY leaves *pVal empty.
HRESULT PutNewPaletteArray(VARIANT *pVal);

// The array of a palette VARIANT, locked while this object lives. Result() is S_OK, E_INVALIDARG
// (another vt, no array, more than one dimension, elements other than bytes, or elements counted
// without data) or the error of SafeArrayAccessData; nothing is locked unless it is S_OK.
class CPaletteArray
{
public:
    explicit CPaletteArray(const VARIANT *pVal);
    ~CPaletteArray();
    CPaletteArray(const CPaletteArray &) = delete;
    CPaletteArray &operator=(const CPaletteArray &) = delete;

    HRESULT Result() const { return m_hr; }
    // Whole entries the array holds (a rest of fewer than 4 bytes is dropped), at most 256.
    DWORD Count() const { return m_cEntries; }
    BYTE *Bytes() const { return m_pBytes; }

private:
    SAFEARRAY *m_pArray = nullptr;   // set only while locked
    BYTE *m_pBytes = nullptr;
    DWORD m_cEntries = 0;
    HRESULT m_hr = E_INVALIDARG;
};
