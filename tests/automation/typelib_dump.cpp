// Prints everything a client can read of a type library, one fact a line: the library's attributes
// and documentation; each type's attributes, documentation, implemented types, members (ids, kinds,
// calling conventions, table offsets, flags, parameter names, types and flags, help) and constants.
// The library of a built module is held to the dump of the library it must stay (typelib_dump.cmake).
//   typelib_dump <module or .tlb>
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "baseclasses/comptr.h"
#include "baseclasses/unique_handle.h"
#include "harness/low_address_space.h"

namespace
{
// A character at or above 0x80 becomes one '?', so the dump stays plain ASCII whatever the
// console's code page. A null pointer gives an empty string, which is how a string the library
// leaves out is printed.
std::string Narrow(const wchar_t *pText)
{
    std::string text;
    for (; pText != nullptr && *pText != 0; ++pText)
        text += *pText < 0x80 ? static_cast<char>(*pText) : '?';
    return text;
}

// The braced form has 38 characters and a terminator, so 40 leaves room for it.
std::string Guid(const GUID &guid)
{
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return Narrow(text);
}

// The value has no padding: 0 prints as 0x0. The longest 32-bit value, 0xffffffff, needs 11
// characters with its terminator and so fits in 16.
std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

// A type's member (ITypeInfo) or the library's own (ITypeLib, MEMBERID_NIL) documentation.
template <class Documented>
std::string Documentation(Documented *pDocumented, MEMBERID memid)
{
    // These start as null so that a string the library does not supply prints as ''.
    BSTR name = nullptr, help = nullptr, file = nullptr;
    DWORD context = 0;
    if (FAILED(pDocumented->GetDocumentation(memid, &name, &help, &context, &file)))
        return "no documentation";
    // The strings belong to the caller once GetDocumentation has succeeded. The owners free them
    // on the way out, after the returned text has been built from the raw pointers.
    UniqueBstr n(name), h(help), f(file);
    return "name '" + Narrow(name) + "' help '" + Narrow(help) + "' context " + std::to_string(context) +
           " file '" + Narrow(file) + "'";
}

// An HREFTYPE has a meaning only to the type info that gave it out, so the dump names its target
// instead, as in stdole.IUnknown. A reference that cannot be followed prints as "?".
std::string TypeName(ITypeInfo *pInfo, HREFTYPE ref)
{
    ComPtr<ITypeInfo> other;
    if (FAILED(pInfo->GetRefTypeInfo(ref, other.Put())))
        return "?";
    BSTR name = nullptr;
    other->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    UniqueBstr owner(name);
    ComPtr<ITypeLib> container;
    UINT index = 0;
    BSTR library = nullptr;
    if (SUCCEEDED(other->GetContainingTypeLib(container.Put(), &index)))
        container->GetDocumentation(MEMBERID_NIL, &library, nullptr, nullptr, nullptr);
    // Both owners live until the joined name has been made from the raw pointers.
    UniqueBstr libraryOwner(library);
    return Narrow(library) + "." + Narrow(name);
}

// Spells a type by following its description inwards until it reaches one that is neither a
// pointer nor a safe array. A pointer to a VT_I4, for instance, prints as ptr(vt3). The vt decides
// which member of the TYPEDESC union may be read: lptdesc for pointers and arrays, hreftype for
// user-defined types.
std::string Type(ITypeInfo *pInfo, const TYPEDESC &desc)
{
    switch (desc.vt)
    {
    case VT_PTR:
        return "ptr(" + Type(pInfo, *desc.lptdesc) + ")";
    case VT_SAFEARRAY:
        return "safearray(" + Type(pInfo, *desc.lptdesc) + ")";
    case VT_USERDEFINED:
        return "user(" + TypeName(pInfo, desc.hreftype) + ")";
    default:
        return "vt" + std::to_string(desc.vt);
    }
}

// Used for return values, parameters and variables alike. An out, retval pointer to a long gives
// "ptr(vt3) flags 0xa", from PARAMFLAG_FOUT (2) and PARAMFLAG_FRETVAL (8).
std::string Element(ITypeInfo *pInfo, const ELEMDESC &elem)
{
    std::string text = Type(pInfo, elem.tdesc) + " flags " + Hex(elem.paramdesc.wParamFlags);
    // The pointer to the default value has a meaning only with this flag. Only the type of the
    // default is printed, not its value.
    if ((elem.paramdesc.wParamFlags & PARAMFLAG_FHASDEFAULT) && elem.paramdesc.pparamdescex != nullptr)
        text += " default vt" + std::to_string(V_VT(&elem.paramdesc.pparamdescex->varDefaultValue));
    return text;
}

// Prints one line for the function itself, then its documentation, its return type and a line for
// each parameter. The ids are cast to unsigned long so that a negative one prints as its bit
// pattern: -4 becomes 0xfffffffc.
void PrintFunction(ITypeInfo *pInfo, UINT i, const FUNCDESC &func, const char *pIndent)
{
    std::printf("%sfunc %u: memid %s funckind %d invkind %d callconv %d params %d optional %d vtable %d "
                "flags %s scodes %d\n",
                pIndent, i, Hex(static_cast<unsigned long>(func.memid)).c_str(), func.funckind, func.invkind,
                func.callconv, func.cParams, func.cParamsOpt, func.oVft, Hex(func.wFuncFlags).c_str(),
                func.cScodes);
    std::printf("%s  %s\n", pIndent, Documentation(pInfo, func.memid).c_str());
    std::printf("%s  returns %s\n", pIndent, Element(pInfo, func.elemdescFunc).c_str());
    // GetNames answers the member's own name first and its parameters' after it, so 32 entries
    // hold up to 31 parameter names.
    BSTR names[32] = {};
    UINT cNames = 0;
    pInfo->GetNames(func.memid, names, 32, &cNames);
    // The owners free the names when the function returns, since the loop below still reads them
    // through the raw pointers.
    UniqueBstr owners[32];
    for (UINT n = 0; n < cNames; ++n)
        owners[n].Reset(names[n]);
    for (SHORT p = 0; p < func.cParams; ++p)
    {
        // Parameter 0 has its name at index 1, and so on. A parameter without a name, such as the
        // value of a property put, lies beyond cNames and prints as ''.
        const UINT n = static_cast<UINT>(p) + 1;
        std::printf("%s  param %d '%s': %s\n", pIndent, p, n < cNames ? Narrow(names[n]).c_str() : "",
                    Element(pInfo, func.lprgelemdescParam[p]).c_str());
    }
}

// The newline is held back until the second half, so that a constant's value can follow on the
// same line.
void PrintVariable(ITypeInfo *pInfo, UINT i, const VARDESC &var, const char *pIndent)
{
    std::printf("%svar %u: memid %s varkind %d flags %s type %s", pIndent, i,
                Hex(static_cast<unsigned long>(var.memid)).c_str(), var.varkind, Hex(var.wVarFlags).c_str(),
                Element(pInfo, var.elemdescVar).c_str());
    // lpvarValue shares a union with the offset of an instance variable, so it may be followed
    // only for a constant.
    if (var.varkind == VAR_CONST && var.lpvarValue != nullptr)
    {
        // The value is converted into a variant of its own, with a fixed locale (1033), so the
        // text does not vary with the user's settings. The vt printed is that of the stored value:
        // a long of 100 gives "value vt3 100".
        UniqueVariant text;
        if (SUCCEEDED(VariantChangeTypeEx(text.Put(), var.lpvarValue, 1033, 0, VT_BSTR)))
            std::printf(" value vt%d %s", V_VT(var.lpvarValue), Narrow(V_BSTR(text.Get())).c_str());
    }
    std::printf("\n%s  %s\n", pIndent, Documentation(pInfo, var.memid).c_str());
}

// Each of a type's count descriptions of one kind (functions, variables), given back once printed;
// one that cannot be read is said as such.
template <class Desc>
void PrintEach(ITypeInfo *pInfo, UINT count, const char *pIndent, const char *pKind,
               HRESULT (STDMETHODCALLTYPE ITypeInfo::*get)(UINT, Desc **),
               void (STDMETHODCALLTYPE ITypeInfo::*release)(Desc *),
               void (*print)(ITypeInfo *, UINT, const Desc &, const char *))
{
    // An unreadable description does not end the loop: the ones after it are still printed under
    // their own indexes.
    for (UINT i = 0; i < count; ++i)
    {
        Desc *pDesc = nullptr;
        if (FAILED((pInfo->*get)(i, &pDesc)))
        {
            std::printf("%s%s %u: unreadable\n", pIndent, pKind, i);
            continue;
        }
        // The description stays valid only until the matching release on the next line, so a print
        // function must not keep a pointer into it.
        print(pInfo, i, *pDesc, pIndent);
        (pInfo->*release)(pDesc);
    }
}

// Prints one type and, for a dual interface, calls itself once more for its interface part. It
// does not go on to print the members of the types it names as implemented.
void PrintType(ITypeInfo *pInfo, const char *pIndent)
{
    TYPEATTR *pAttr = nullptr;
    if (FAILED(pInfo->GetTypeAttr(&pAttr)))
    {
        std::printf("%sunreadable\n", pIndent);
        return;
    }
    // Refers to memory of the type info, valid until ReleaseTypeAttr below.
    const TYPEATTR &attr = *pAttr;
    std::printf("%s%s guid %s lcid %lu kind %d flags %s version %u.%u\n", pIndent,
                Documentation(pInfo, MEMBERID_NIL).c_str(), Guid(attr.guid).c_str(), attr.lcid, attr.typekind,
                Hex(attr.wTypeFlags).c_str(), attr.wMajorVerNum, attr.wMinorVerNum);
    std::printf("%s  funcs %u vars %u impltypes %u vtable %u instance %lu alignment %u idlflags %s\n",
                pIndent, attr.cFuncs, attr.cVars, attr.cImplTypes, attr.cbSizeVft, attr.cbSizeInstance,
                attr.cbAlignment, Hex(attr.idldescType.wIDLFlags).c_str());
    // tdescAlias describes something only when the type is an alias.
    if (attr.typekind == TKIND_ALIAS)
        std::printf("%s  alias of %s\n", pIndent, Type(pInfo, attr.tdescAlias).c_str());
    for (UINT i = 0; i < attr.cImplTypes; ++i)
    {
        HREFTYPE ref = 0;
        INT flags = 0;
        pInfo->GetRefTypeOfImplType(i, &ref);
        pInfo->GetImplTypeFlags(i, &flags);
        std::printf("%s  implements %s flags %s\n", pIndent, TypeName(pInfo, ref).c_str(),
                    Hex(static_cast<unsigned long>(flags)).c_str());
    }
    PrintEach(pInfo, attr.cFuncs, pIndent, "func", &ITypeInfo::GetFuncDesc, &ITypeInfo::ReleaseFuncDesc,
              PrintFunction);
    PrintEach(pInfo, attr.cVars, pIndent, "var", &ITypeInfo::GetVarDesc, &ITypeInfo::ReleaseVarDesc,
              PrintVariable);
    // Worked out before the attributes are given back, because attr cannot be read after that.
    const bool dual = attr.typekind == TKIND_DISPATCH && (attr.wTypeFlags & TYPEFLAG_FDUAL);
    pInfo->ReleaseTypeAttr(pAttr);
    HREFTYPE ref = 0;
    ComPtr<ITypeInfo> vtable;
    // Index -1 asks a dual dispinterface for its interface part. That part is a TKIND_INTERFACE,
    // so dual is false when it is printed and the recursion stops there.
    if (dual && SUCCEEDED(pInfo->GetRefTypeOfImplType(-1, &ref)) &&
        SUCCEEDED(pInfo->GetRefTypeInfo(ref, vtable.Put())))
    {
        std::printf("%s  interface side:\n", pIndent);
        PrintType(vtable.Get(), "      ");
    }
}
} // namespace

// Answers 0 when the library was loaded, 1 when it could not be and 2 for a wrong command line. A
// type or member that cannot be read leaves the result at 0.
int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: typelib_dump <module or .tlb>\n");
        return 2;
    }
    // As every test program: in a 64-bit one nothing is allocated below 4 GB.
    ReserveAddressSpaceBelow4GB();
    CoInitialize(nullptr);
    int result = 0;
    {
        // The block makes sure the library is released before CoUninitialize.
        ComPtr<ITypeLib> library;
        // REGKIND_NONE loads the library without registering it, so a dump leaves the registry as
        // it was.
        const HRESULT hr = LoadTypeLibEx(argv[1], REGKIND_NONE, library.Put());
        if (FAILED(hr))
        {
            std::fprintf(stderr, "typelib_dump: LoadTypeLibEx failed (0x%08lx)\n",
                         static_cast<unsigned long>(hr));
            result = 1;
        }
        else
        {
            TLIBATTR *pAttr = nullptr;
            library->GetLibAttr(&pAttr);
            // The loader's own flag (a library read from a file) says nothing of the library.
            std::printf("library guid %s lcid %lu syskind %d version %u.%u flags %s\n",
                        Guid(pAttr->guid).c_str(), pAttr->lcid, pAttr->syskind, pAttr->wMajorVerNum,
                        pAttr->wMinorVerNum, Hex(pAttr->wLibFlags & ~LIBFLAG_FHASDISKIMAGE).c_str());
            library->ReleaseTLibAttr(pAttr);
            std::printf("  %s\n", Documentation(library.Get(), MEMBERID_NIL).c_str());
            const UINT cTypes = library->GetTypeInfoCount();
            std::printf("  types %u\n", cTypes);
            for (UINT i = 0; i < cTypes; ++i)
            {
                ComPtr<ITypeInfo> info;
                std::printf("type %u:\n", i);
                if (SUCCEEDED(library->GetTypeInfo(i, info.Put())))
                    PrintType(info.Get(), "  ");
            }
        }
    }
    CoUninitialize();
    return result;
}
