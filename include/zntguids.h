// The system's fixed identifiers that the type library does not carry. The library, the filter's
// class (CLSID_ZNTCallback) and the interfaces come from the generated zntcallback.h / _i.c.
#pragma once

#include <guiddef.h>

#include "zntcallback.h"

// The filter's About property page.
inline constexpr CLSID CLSID_ZNTAboutPage = {
    0x40993943, 0x549B, 0x4551, {0xA7, 0xDF, 0x4E, 0x8A, 0xD9, 0x3D, 0xE3, 0x38}};

// The filter category "ZANX Video Processors".
inline constexpr GUID CLSID_ZANXVideoProcessorsCategory = {
    0xF07EDB25, 0xA730, 0x49D4, {0xBE, 0x3F, 0x7D, 0xC7, 0xEA, 0x04, 0x41, 0x54}};

// The system's own gray video subtype: FOURCC "ZGRY" in the standard FOURCC GUID form.
inline constexpr GUID MEDIASUBTYPE_ZGRY = {
    0x5952475A, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
