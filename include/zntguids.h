/* The system's fixed identifiers that the type library does not carry. The library, the filter's
 * class (CLSID_ZNTCallback) and the interfaces come from the generated zntcallback.h / _i.c.
 * Shipped for clients in C (C89 and later, so no line comments) and C++ (any standard): each
 * identifier is defined here, for any number of sources. */
#pragma once

#include <guiddef.h>

#include "zntcallback.h"

#if defined(__cplusplus) && (__cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L))
#define ZNT_FIXED_GUID(type, name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                                \
    inline constexpr type name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#else
/* C and C++ before 17 have no inline variables: a constant of each source's own, which a source that
 * never reads it must not be warned about. */
#if defined(__GNUC__)
#define ZNT_FIXED_GUID_UNUSED __attribute__((unused))
#else
#define ZNT_FIXED_GUID_UNUSED
#endif
#define ZNT_FIXED_GUID(type, name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                                \
    static const type ZNT_FIXED_GUID_UNUSED name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#endif

/* The filter's About property page {40993943-549B-4551-A7DF-4E8AD93DE338}. */
ZNT_FIXED_GUID(CLSID, CLSID_ZNTAboutPage, 0x40993943, 0x549B, 0x4551, 0xA7, 0xDF, 0x4E, 0x8A, 0xD9, 0x3D,
               0xE3, 0x38);

/* The filter category "ZANX Video Processors" {F07EDB25-A730-49D4-BE3F-7DC7EA044154}. */
ZNT_FIXED_GUID(GUID, CLSID_ZANXVideoProcessorsCategory, 0xF07EDB25, 0xA730, 0x49D4, 0xBE, 0x3F, 0x7D, 0xC7,
               0xEA, 0x04, 0x41, 0x54);

/* The system's own gray video subtype: FOURCC "ZGRY" in the standard FOURCC GUID form. */
ZNT_FIXED_GUID(GUID, MEDIASUBTYPE_ZGRY, 0x5952475A, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
               0x71);
