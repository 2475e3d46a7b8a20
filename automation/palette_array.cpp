#include "automation/palette_array.h"

#include "baseclasses/hresult.h"

#include <oleauto.h>

#include <algorithm>
#include <cstring>

HRESULT PutNewPaletteArray(VARIANT *pVal)
{
    SAFEARRAY *pArray = SafeArrayCreateVector(VT_UI1, 0, kPaletteEntries * sizeof(RGBQUAD));
    RETURN_HR_IF(E_OUTOFMEMORY, pArray == nullptr);
    void *pData = nullptr;
    if (FAILED(SafeArrayAccessData(pArray, &pData)) || pData == nullptr)
    {
        SafeArrayDestroy(pArray);
        return E_OUTOFMEMORY;
    }
    std::memset(pData, 0, kPaletteEntries * sizeof(RGBQUAD));
    SafeArrayUnaccessData(pArray);
    V_VT(pVal) = VT_ARRAY | VT_UI1;
    V_ARRAY(pVal) = pArray;
    return S_OK;
}

CPaletteArray::CPaletteArray(const VARIANT *pVal)
{
    if (pVal == nullptr || V_VT(pVal) != (VT_ARRAY | VT_UI1))
        return;
    SAFEARRAY *pArray = V_ARRAY(pVal);
    // The count is taken from the one dimension, so the elements must be the bytes it counts.
    if (pArray == nullptr || SafeArrayGetDim(pArray) != 1 || SafeArrayGetElemsize(pArray) != 1)
        return;
    void *pData = nullptr;
    m_hr = SafeArrayAccessData(pArray, &pData);
    if (FAILED(m_hr))
        return;
    // A descriptor may count elements it has no data for; the platform still locks it.
    if (pData == nullptr && pArray->rgsabound[0].cElements != 0)
    {
        SafeArrayUnaccessData(pArray);
        m_hr = E_INVALIDARG;
        return;
    }
    m_pArray = pArray;
    m_pBytes = static_cast<BYTE *>(pData);
    m_cEntries = std::min<DWORD>(pArray->rgsabound[0].cElements / sizeof(RGBQUAD), kPaletteEntries);
}

CPaletteArray::~CPaletteArray()
{
    if (m_pArray != nullptr)
        SafeArrayUnaccessData(m_pArray);
}
