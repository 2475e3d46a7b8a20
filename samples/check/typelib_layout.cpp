// Prints the layout of the type library in a module (run under Wine): the GUIDs, each interface's
// members in table order after IUnknown's and IDispatch's with their parameter counts (and DISPIDs
// for a dispatchable interface), the enumerations' constants by value; InteropLayout.cs prints the C#
// declarations the same way.
//   typelib_layout <module>
#include <windows.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace
{
// Keeps the low byte of each character, which is exact for ASCII identifiers. A null pointer gives
// an empty string.
std::string Narrow(const wchar_t *pText)
{
    std::string text;
    for (; pText != nullptr && *pText != 0; ++pText)
        text += static_cast<char>(*pText);
    return text;
}

std::string Braced(const GUID &guid)
{
    // A GUID in braces takes 38 characters and a terminator, 39 in all.
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return Narrow(text);
}

// MEMBERID_NIL asks for the name of the type itself. Where no name can be had the text is "?", so
// the line is still printed.
std::string NameOf(ITypeInfo *pInfo, MEMBERID memid)
{
    BSTR name = nullptr;
    std::string text =
        SUCCEEDED(pInfo->GetDocumentation(memid, &name, nullptr, nullptr, nullptr)) ? Narrow(name) : "?";
    // Narrow has already copied the text; SysFreeString accepts the null left by a failed call.
    SysFreeString(name);
    return text;
}

// The interface side of a dual interface; the type itself otherwise.
ComPtr<ITypeInfo> VtableSide(ITypeInfo *pInfo, const TYPEATTR &attr)
{
    ComPtr<ITypeInfo> side = pInfo;
    HREFTYPE href;
    // A dual interface is listed as TKIND_DISPATCH, and index -1 leads to its TKIND_INTERFACE
    // partner. There a property getter's result pointer counts as a parameter, so the counts match
    // the real vtable signatures.
    if (attr.typekind == TKIND_DISPATCH && (attr.wTypeFlags & TYPEFLAG_FDUAL) &&
        SUCCEEDED(pInfo->GetRefTypeOfImplType(-1, &href)))
        pInfo->GetRefTypeInfo(href, side.ReleaseAndGetAddressOf());
    return side;
}

// Recurses to the base before printing its own functions, so the output follows table order. For C
// derived from B derived from IDispatch, B's members come first, then C's.
void PrintMembers(ITypeInfo *pInfo, bool dispatchable)
{
    TYPEATTR *pAttr = nullptr;
    if (FAILED(pInfo->GetTypeAttr(&pAttr)))
        return;
    // Ends the recursion at the two standard roots, whose members are left out.
    const bool root = IsEqualGUID(pAttr->guid, IID_IUnknown) || IsEqualGUID(pAttr->guid, IID_IDispatch);
    const WORD cFuncs = pAttr->cFuncs, cImplTypes = pAttr->cImplTypes;
    // The attributes are invalid once released, so what is needed later was copied first.
    pInfo->ReleaseTypeAttr(pAttr);
    if (root)
        return;
    // The base's members come first in the table.
    HREFTYPE href;
    ComPtr<ITypeInfo> base;
    if (cImplTypes > 0 && SUCCEEDED(pInfo->GetRefTypeOfImplType(0, &href)) &&
        SUCCEEDED(pInfo->GetRefTypeInfo(href, &base)))
        PrintMembers(base.Get(), dispatchable);
    for (UINT i = 0; i < cFuncs; ++i)
    {
        FUNCDESC *pFunc = nullptr;
        if (FAILED(pInfo->GetFuncDesc(i, &pFunc)))
            continue;
        // Setting by value and setting by reference both print as "put ".
        const char *kind = pFunc->invkind == INVOKE_PROPERTYGET ? "get "
                           : pFunc->invkind == INVOKE_FUNC      ? ""
                                                                : "put ";
        std::printf("  %s%s %d", kind, NameOf(pInfo, pFunc->memid).c_str(), pFunc->cParams);
        // The flag is handed down from the interface being listed, so inherited members show their
        // ids too.
        if (dispatchable)
            std::printf(" id %ld", static_cast<long>(pFunc->memid));
        std::printf("\n");
        pInfo->ReleaseFuncDesc(pFunc);
    }
}

void PrintEnum(ITypeInfo *pInfo, WORD cVars)
{
    std::vector<std::pair<long, std::string>> values;
    for (UINT i = 0; i < cVars; ++i)
    {
        VARDESC *pVar = nullptr;
        if (FAILED(pInfo->GetVarDesc(i, &pVar)))
            continue;
        VARIANT value;
        VariantInit(&value);
        // lpvarValue is meaningful for VAR_CONST alone, so the kind is tested first. The
        // conversion to VT_I4 brings constants of other integer types to one form, and the result
        // owns nothing that needs clearing.
        if (pVar->varkind == VAR_CONST && SUCCEEDED(VariantChangeType(&value, pVar->lpvarValue, 0, VT_I4)))
            values.emplace_back(V_I4(&value), NameOf(pInfo, pVar->memid));
        pInfo->ReleaseVarDesc(pVar);
    }
    // Pairs order by number, then by name, which makes the output independent of declaration
    // order: B=1, A=1, C=0 prints as C, A, B.
    std::sort(values.begin(), values.end());
    for (const auto &[number, name] : values)
        std::printf("  %s %ld\n", name.c_str(), number);
}
}   // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: typelib_layout <module>\n");
        return 2;
    }
    wchar_t path[MAX_PATH];
    ComPtr<ITypeLib> lib;
    // LoadTypeLib may register a library given by bare file name; a full path prevents that and
    // also avoids a search.
    if (GetFullPathNameW(argv[1], MAX_PATH, path, nullptr) == 0 || FAILED(LoadTypeLib(path, &lib)))
    {
        std::fprintf(stderr, "no type library in %ls\n", argv[1]);
        return 1;
    }
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i)
    {
        ComPtr<ITypeInfo> info;
        TYPEATTR *pAttr = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info)) || FAILED(info->GetTypeAttr(&pAttr)))
            return 1;
        // A copy, since the original is released on the next line while the kind, GUID, flags and
        // counts are read further down.
        const TYPEATTR attr = *pAttr;
        info->ReleaseTypeAttr(pAttr);
        const std::string name = NameOf(info.Get(), MEMBERID_NIL);
        if (attr.typekind == TKIND_ENUM)
        {
            std::printf("enum %s\n", name.c_str());
            PrintEnum(info.Get(), attr.cVars);
        }
        else if (attr.typekind == TKIND_COCLASS)
        {
            std::printf("coclass %s %s\n", name.c_str(), Braced(attr.guid).c_str());
        }
        else if (attr.typekind == TKIND_INTERFACE || attr.typekind == TKIND_DISPATCH)
        {
            std::printf("interface %s %s\n", name.c_str(), Braced(attr.guid).c_str());
            // The members come from the vtable side, but the dispatchable flag is that of the
            // library's own entry.
            PrintMembers(VtableSide(info.Get(), attr).Get(), (attr.wTypeFlags & TYPEFLAG_FDISPATCHABLE) != 0);
        }
        // Ends each type's block. Types of other kinds, such as aliases and records, produce just
        // this blank line.
        std::printf("\n");
    }
    return 0;
}
