// The type library as stored in the module (TYPELIB 1 of this program's own file), walked with
// ITypeLib/ITypeInfo and compared with what clients of ZNTCallbackLib 1.0 depend on.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "baseclasses/comptr.h"
#include "baseclasses/unique_handle.h"
#include "zntcallback.h"

namespace
{
// Takes over a string that a type library call handed out: it is freed here once its text has been
// copied. A null BSTR counts as an empty string, so the expected tables can say L"" for either.
std::wstring Bstr(BSTR s)
{
    UniqueBstr owner(s);
    return s != nullptr ? s : L"";
}

// Spells a type as an IDL declaration would, so that expected signatures can be read as text. A
// pointer is its target followed by "*": VT_PTR to VT_BSTR gives "BSTR*".
std::wstring TypeText(const TYPEDESC &desc, ITypeInfo *pInfo)
{
    switch (desc.vt)
    {
    case VT_PTR:
        return TypeText(*desc.lptdesc, pInfo) + L"*";
    case VT_I4:
        return L"long";
    case VT_I8:
        return L"hyper";
    case VT_I1:
        return L"signed char";
    case VT_R8:
        return L"double";
    case VT_BSTR:
        return L"BSTR";
    case VT_BOOL:
        return L"VARIANT_BOOL";
    case VT_VARIANT:
        return L"VARIANT";
    // VT_UNKNOWN is already an interface pointer, with no VT_PTR around it, so the asterisk is
    // part of the name here.
    case VT_UNKNOWN:
        return L"IUnknown*";
    case VT_HRESULT:
        return L"HRESULT";
    // A type that is not listed still gets a text of its own, so a mismatch shows its number in
    // the failure message.
    default:
        return L"vt" + std::to_wstring(desc.vt);
    }
}

// The words come in a fixed order, each with a space after it, so the type can be appended
// directly: PARAMFLAG_FOUT with PARAMFLAG_FRETVAL gives "out retval ". A parameter without flags
// gives nothing, as the signature of InputAspectRatioX expects.
std::wstring DirectionText(USHORT flags)
{
    std::wstring text;
    if (flags & PARAMFLAG_FIN)
        text += L"in ";
    if (flags & PARAMFLAG_FOUT)
        text += L"out ";
    if (flags & PARAMFLAG_FRETVAL)
        text += L"retval ";
    // Flags without a word here are shown as a number rather than dropped. An optional input
    // parameter (16 with PARAMFLAG_FIN) would read "in flags16 " and so fail the comparison.
    const USHORT others = flags & ~(PARAMFLAG_FIN | PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    if (others != 0)
        text += L"flags" + std::to_wstring(others) + L" ";
    return text;
}

// An ordinary method gets no prefix, which is why LoadSettings is expected as just
// "LoadSettings()".
const wchar_t *InvokeKindText(INVOKEKIND kind)
{
    switch (kind)
    {
    case INVOKE_PROPERTYGET:
        return L"get ";
    case INVOKE_PROPERTYPUT:
        return L"put ";
    case INVOKE_PROPERTYPUTREF:
        return L"putref ";
    default:
        return L"";
    }
}

// "get InWidth(in long nPinIndex, out retval long* pVal)", the way the vtable member is declared.
std::wstring Signature(ITypeInfo *pInfo, const FUNCDESC &func)
{
    // The member's own name comes first and the parameters' follow, so there is room for 15 named
    // parameters.
    BSTR names[16] = {};
    UINT cNames = 0;
    pInfo->GetNames(func.memid, names, 16, &cNames);
    // Bstr frees each name as it copies it, so from here on only these copies are used.
    std::vector<std::wstring> owned;
    for (UINT i = 0; i < cNames; ++i)
        owned.push_back(Bstr(names[i]));
    std::wstring text = InvokeKindText(func.invkind) + owned[0] + L"(";
    for (SHORT i = 0; i < func.cParams; ++i)
    {
        // The descriptions belong to the FUNCDESC, which the caller must not release before this
        // function has returned.
        const ELEMDESC &param = func.lprgelemdescParam[i];
        if (i > 0)
            text += L", ";
        text += DirectionText(param.paramdesc.wParamFlags) + TypeText(param.tdesc, pInfo);
        // Parameter i has its name at i + 1, after the member's. When GetNames gave fewer names
        // the type stands alone, as in "put ReceiveProcObj(in IUnknown*)".
        const size_t nameIndex = static_cast<size_t>(i) + 1;
        if (nameIndex < owned.size())
            text += L" " + owned[nameIndex];
    }
    return text + L")";
}

// Loads the library from the running program's own file. A failure is recorded with EXPECT,
// because ASSERT cannot be used in a function that returns a value. Each test therefore checks the
// returned pointer with ASSERT_TRUE before using it.
ComPtr<ITypeLib> LoadOwnTypeLibrary()
{
    wchar_t path[MAX_PATH];
    // A null module handle stands for the executable of this process.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    ComPtr<ITypeLib> typeLib;
    EXPECT_EQ(LoadTypeLib(path, typeLib.Put()), S_OK);
    return typeLib;
}

// What is expected of one type; the row's position in kTypes is the type's index in the library.
// For a dual interface the row describes both halves, the dispinterface and the interface behind
// it.
struct TypeRow
{
    const wchar_t *name;
    TYPEKIND kind;
    WORD flags;             // of the dispinterface for a dual interface
    // Being nonzero is also what tells the test to look for an interface part and check it.
    WORD interfaceFlags;    // of its interface part; 0 when not dual
    // Empty for the enumeration, which implements nothing, and for the class, whose interfaces
    // have a test of their own.
    const wchar_t *base;
    const wchar_t *help;
    const GUID *guid;
};

// The two halves of a dual interface are expected to differ in one flag: only the interface part
// carries TYPEFLAG_FOLEAUTOMATION.
constexpr WORD kDualDispatch = TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE;
constexpr WORD kDualInterface = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

// In the library's order, but for the last two: widl writes an interface's base before it, so
// IZNXCommon1 comes out at 5 and IZNXCommon at 6.
const TypeRow kTypes[] = {
    {L"VdCalBkErrConstants", TKIND_ENUM, 0, 0, L"", L"", &GUID_NULL},
    {L"IZNTUserCallback", TKIND_INTERFACE, 0, 0, L"IUnknown", L"IZNTUserCallback interface",
     &IID_IZNTUserCallback},
    {L"IZNTCallback1", TKIND_DISPATCH, kDualDispatch, kDualInterface, L"IDispatch",
     L"IZNTCallback1 interface (old)", &IID_IZNTCallback1},
    {L"IZNTCallback", TKIND_DISPATCH, kDualDispatch, kDualInterface, L"IZNTCallback1",
     L"IZNTCallback interface", &IID_IZNTCallback},
    {L"ZNTCallback", TKIND_COCLASS, TYPEFLAG_FCANCREATE, 0, L"", L"ZANT Video Callback Filter (2.0)",
     &CLSID_ZNTCallback},
    {L"IZNXCommon1", TKIND_INTERFACE, TYPEFLAG_FDISPATCHABLE, 0, L"IDispatch", L"", &IID_IZNXCommon1},
    {L"IZNXCommon", TKIND_INTERFACE, TYPEFLAG_FDISPATCHABLE, 0, L"IZNXCommon1", L"", &IID_IZNXCommon},
};

// For an interface, index 0 is its base; for a class, the index runs through the interfaces it
// implements. An empty answer means there is no such entry, while "?" means there is one whose
// type could not be reached, so a failed comparison tells the two apart.
std::wstring BaseName(ITypeInfo *pInfo, int index)
{
    HREFTYPE ref = 0;
    if (FAILED(pInfo->GetRefTypeOfImplType(index, &ref)))
        return L"";
    ComPtr<ITypeInfo> base;
    if (FAILED(pInfo->GetRefTypeInfo(ref, base.Put())))
        return L"?";
    BSTR name = nullptr;
    base->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    return Bstr(name);
}

// The interface part of a dual interface, else the type itself.
ComPtr<ITypeInfo> VtableInfo(ITypeInfo *pInfo)
{
    // The attributes are needed only for the decision below and are given back before the
    // interface part is looked up.
    TYPEATTR *pAttr = nullptr;
    pInfo->GetTypeAttr(&pAttr);
    // Both conditions matter: the interface part of a dual interface carries TYPEFLAG_FDUAL too,
    // but its kind is TKIND_INTERFACE, so it is returned as it is.
    const bool dual = pAttr->typekind == TKIND_DISPATCH && (pAttr->wTypeFlags & TYPEFLAG_FDUAL);
    pInfo->ReleaseTypeAttr(pAttr);
    ComPtr<ITypeInfo> result(pInfo);
    HREFTYPE ref = 0;
    // Index -1 is the special index by which a dual dispinterface gives its interface part;
    // ordinary implemented types count from 0.
    if (dual && SUCCEEDED(pInfo->GetRefTypeOfImplType(-1, &ref)))
        pInfo->GetRefTypeInfo(ref, result.Put());
    return result;
}

// Checks the identity by which clients find the library (its GUID, version and locale), then the
// library's own name and help texts.
TEST(TypeLibrary, LibraryAttributes) {
    ComPtr<ITypeLib> typeLib = LoadOwnTypeLibrary();
    ASSERT_TRUE(typeLib);
    TLIBATTR *pAttr = nullptr;
    ASSERT_EQ(typeLib->GetLibAttr(&pAttr), S_OK);
    EXPECT_TRUE(IsEqualGUID(pAttr->guid, LIBID_ZNTCallbackLib));
    EXPECT_EQ(pAttr->wMajorVerNum, 1);
    EXPECT_EQ(pAttr->wMinorVerNum, 0);
    EXPECT_EQ(pAttr->lcid, 0u);
    // The library must be marked for the same bitness as the program that carries it.
    EXPECT_EQ(pAttr->syskind, sizeof(void *) == 8 ? SYS_WIN64 : SYS_WIN32);
    // The loader reports a library read from a file as having a disk image; nothing else is set.
    EXPECT_EQ(pAttr->wLibFlags & ~LIBFLAG_FHASDISKIMAGE, 0);
    typeLib->ReleaseTLibAttr(pAttr);

    BSTR name = nullptr, help = nullptr, helpFile = nullptr;
    // Starts at 1 so that the 0 expected below has to come from the call.
    DWORD helpContext = 1;
    ASSERT_EQ(typeLib->GetDocumentation(MEMBERID_NIL, &name, &help, &helpContext, &helpFile), S_OK);
    EXPECT_EQ(Bstr(name), L"ZNTCallbackLib");
    EXPECT_EQ(Bstr(help), L"ZANT Video Callback Filter (2.0) Library");
    EXPECT_EQ(Bstr(helpFile), L"");
    EXPECT_EQ(helpContext, 0u);
}

// Walks the library by index beside kTypes, checking each type's documentation, its attributes and
// its base, then the interface part where there is one.
TEST(TypeLibrary, TypesInOrderWithKindsFlagsBasesAndHelp) {
    ComPtr<ITypeLib> typeLib = LoadOwnTypeLibrary();
    ASSERT_TRUE(typeLib);
    // The loop uses one index for both the table and the library, so a differing count ends the
    // test before rows are compared with the wrong types.
    ASSERT_EQ(typeLib->GetTypeInfoCount(), std::size(kTypes));
    for (UINT i = 0; i < std::size(kTypes); ++i)
    {
        const TypeRow &row = kTypes[i];
        SCOPED_TRACE(testing::Message() << "type " << i);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(typeLib->GetTypeInfo(i, info.Put()), S_OK);
        BSTR name = nullptr, help = nullptr;
        // As for the library, a value other than the expected 0, so that an answer left unwritten
        // is noticed.
        DWORD helpContext = 1;
        ASSERT_EQ(typeLib->GetDocumentation(i, &name, &help, &helpContext, nullptr), S_OK);
        EXPECT_EQ(Bstr(name), row.name);
        EXPECT_EQ(Bstr(help), row.help);
        EXPECT_EQ(helpContext, 0u);

        TYPEATTR *pAttr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&pAttr), S_OK);
        EXPECT_EQ(pAttr->typekind, row.kind);
        EXPECT_EQ(pAttr->wTypeFlags, row.flags);
        EXPECT_TRUE(IsEqualGUID(pAttr->guid, *row.guid));
        EXPECT_EQ(pAttr->lcid, 0u);
        // Kept apart because the attributes are released on the next line and the kind is needed
        // after that.
        const TYPEKIND kind = pAttr->typekind;
        info->ReleaseTypeAttr(pAttr);
        // A dispinterface derives from IDispatch; the base named is that of its interface part.
        if (kind != TKIND_COCLASS)
        {
            // IZNTCallback shows the difference: its dispinterface must name IDispatch here, and
            // its interface part must name IZNTCallback1 further down. An enumeration has no
            // implemented type, so BaseName answers the empty string its row holds. A class is
            // left out because its entry 0 is an interface it implements, not a base.
            EXPECT_EQ(BaseName(info.Get(), 0), row.interfaceFlags != 0 ? L"IDispatch" : row.base);
        }

        ComPtr<ITypeInfo> vtable = VtableInfo(info.Get());
        if (row.interfaceFlags != 0)
        {
            // VtableInfo gives back the type it was passed when it finds no dual interface, so a
            // different pointer shows that the interface part was reached.
            ASSERT_NE(vtable.Get(), info.Get());
            ASSERT_EQ(vtable->GetTypeAttr(&pAttr), S_OK);
            EXPECT_EQ(pAttr->typekind, TKIND_INTERFACE);
            EXPECT_EQ(pAttr->wTypeFlags, row.interfaceFlags);
            vtable->ReleaseTypeAttr(pAttr);
            // The inheritance that decides the vtable's layout is found here, on the interface
            // part, and not on the dispinterface.
            EXPECT_EQ(BaseName(vtable.Get(), 0), row.base);
        }
    }
}

// The order and the default mark both count: a client that asks for the class's default interface
// must get IZNTCallback, the newer of the two callback interfaces.
TEST(TypeLibrary, ClassImplementsItsInterfacesInOrder) {
    ComPtr<ITypeLib> typeLib = LoadOwnTypeLibrary();
    ASSERT_TRUE(typeLib);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(typeLib->GetTypeInfoOfGuid(CLSID_ZNTCallback, info.Put()), S_OK);
    // The flags are compared whole, so the two other interfaces must be neither default nor source
    // nor restricted.
    const std::pair<const wchar_t *, INT> expected[] = {
        {L"IZNTCallback", IMPLTYPEFLAG_FDEFAULT}, {L"IZNTCallback1", 0}, {L"IZNXCommon", 0}};
    TYPEATTR *pAttr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&pAttr), S_OK);
    // Together with the loop over 0 to 2 this makes the list exact. A wrong count does not end the
    // test, so the entries are still compared and reported.
    EXPECT_EQ(pAttr->cImplTypes, 3);
    info->ReleaseTypeAttr(pAttr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(BaseName(info.Get(), i), expected[i].first);
        // -1 cannot equal an expected value, so flags left unwritten are not taken for 0.
        INT flags = -1;
        EXPECT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
        EXPECT_EQ(flags, expected[i].second);
    }
}

// Clients compile or look up these names and numbers as a callback's results, so both are held
// fixed.
TEST(TypeLibrary, ResultConstants) {
    ComPtr<ITypeLib> typeLib = LoadOwnTypeLibrary();
    ASSERT_TRUE(typeLib);
    ComPtr<ITypeInfo> info;
    // Type 0 is the enumeration, as the first row of kTypes says.
    ASSERT_EQ(typeLib->GetTypeInfo(0, info.Put()), S_OK);
    const std::pair<const wchar_t *, LONG> expected[] = {
        {L"VDCALBK_ERR_OK", 0}, {L"VDCALBK_ERR_DROP", 1}, {L"VDCALBK_ERR_DELIVERLASTFRAME", 100}};
    for (UINT i = 0; i < 3; ++i)
    {
        VARDESC *pVar = nullptr;
        ASSERT_EQ(info->GetVarDesc(i, &pVar), S_OK);
        BSTR name = nullptr;
        UINT cNames = 0;
        // A constant has no parameters, so there is one name at most to receive.
        info->GetNames(pVar->memid, &name, 1, &cNames);
        EXPECT_EQ(Bstr(name), expected[i].first);
        // Only a VAR_CONST keeps its value behind lpvarValue; for other kinds of variable the same
        // union holds an offset.
        EXPECT_EQ(pVar->varkind, VAR_CONST);
        EXPECT_EQ(V_VT(pVar->lpvarValue), VT_I4);
        EXPECT_EQ(V_I4(pVar->lpvarValue), expected[i].second);
        info->ReleaseVarDesc(pVar);
    }
}

// One expected member. The type's name is repeated in each row so that a member found under the
// wrong interface is reported, even when its id and signature are right.
struct MemberRow
{
    const wchar_t *type;
    // Not a key: OutputPalette's put and get share id 3 and stand in two rows, so rows are matched
    // by position.
    MEMBERID memid;
    // Compared letter for letter with what Signature builds, including its spaces and the missing
    // names of unnamed parameters.
    const wchar_t *signature;
    const wchar_t *help;
};

// Each interface's own members, in vtable order. The frame's address is pointer-sized.
const MemberRow kMembers[] = {
    {L"IZNTUserCallback", 0x60010000,
     sizeof(void *) == 8 ? L"ReceiveProc(in hyper pData, in long lWidth, in long lHeight, in long lBitCount, "
                           L"in long lSize, in long bTopDown)"
                         : L"ReceiveProc(in long pData, in long lWidth, in long lHeight, in long lBitCount, "
                           L"in long lSize, in long bTopDown)",
     L""},
    {L"IZNTCallback1", 1, L"put ReceiveProcObj(in IUnknown*)", L"property ReceiveProcObj"},
    {L"IZNTCallback1", 2, L"get InputPalette(out retval VARIANT* pVal)", L"property InputPalette"},
    {L"IZNTCallback1", 3, L"put OutputPalette(in VARIANT)", L"property OutputPalette"},
    // GetNames answers for the first member with an id: the put's, whose parameter has no name.
    {L"IZNTCallback1", 3, L"get OutputPalette(out retval VARIANT*)", L"property OutputPalette"},
    {L"IZNTCallback", 4, L"get CurrentPosition(out retval double* pVal)",
     L"property CurrentPosition: (read-only) The absolute current position in time units"},
    {L"IZNTCallback", 5, L"get CurrentFramePosition(out retval long* pVal)",
     L"property CurrentFramePosition: (read-only) The absolute current position in frame units"},
    {L"IZNXCommon1", 1, L"get FilterName(out BSTR* pName)",
     L"property FilterName, returns the name of this filter"},
    {L"IZNXCommon1", 2, L"ExportSettings(in BSTR FileName)",
     L"method ExportSettings, write filter settings to INI file"},
    {L"IZNXCommon1", 3, L"ImportSettings(in BSTR FileName)",
     L"method ImportSettings, read filter settings form INI file"},
    {L"IZNXCommon1", 4, L"LoadSettings()", L"method LoadSettings, read filter settings from registry"},
    {L"IZNXCommon1", 5, L"CommitSettings()", L"method CommitSettings, write filter settings to registry"},
    {L"IZNXCommon1", 6, L"LoadFromMemory(in signed char* pMem)",
     L"method LoadFromMemory, read filter settings from memory buffer"},
    {L"IZNXCommon1", 7, L"WriteToMemory(in signed char* pMem, out retval long* lSize)",
     L"method WriteToMemory, write filter settings to memory buffer"},
    {L"IZNXCommon1", 8, L"get FilterState(out retval long* pVal)",
     L"property FilterState, return the current filter state"},
    {L"IZNXCommon1", 9, L"get InputPinsCount(out retval long* pVal)",
     L"property InputPinsCount, number of input pins on this filter"},
    {L"IZNXCommon1", 10, L"get OutputPinsCount(out retval long* pVal)",
     L"property OutputPinsCount, number of output pins on this filter"},
    {L"IZNXCommon1", 11, L"get InputPinName(in long nPinIndex, out BSTR* pName)",
     L"property InputPinName, return the name of the specified input pin"},
    {L"IZNXCommon1", 12, L"get OutputPinName(in long nPinIndex, out BSTR* pName)",
     L"property OutputPinName, return the name of the specified output pin"},
    {L"IZNXCommon1", 13, L"get IsZANTInputPinConnected(in long nPinIndex, out retval VARIANT_BOOL* pVal)",
     L"property IsZANTInputPinConnected, check input pin connection state"},
    {L"IZNXCommon1", 14, L"get IsZANTOutputPinConnected(in long nPinIndex, out retval VARIANT_BOOL* pVal)",
     L"property IsZANTOutputPinConnected, check output pin connection state"},
    {L"IZNXCommon1", 15, L"get InputPinStreamType(in long nPinIndex, out retval long* pVal)",
     L"property InputPinStreamType, check the type handled by this input pin"},
    {L"IZNXCommon1", 16, L"get OutputPinStreamType(in long nPinIndex, out retval long* pVal)",
     L"property OutputPinStreamType, check the type handled by this Output pin"},
    {L"IZNXCommon1", 17, L"get InWidth(in long nPinIndex, out retval long* pVal)",
     L"property InWidth, return input width for the specified input pin (video only)"},
    {L"IZNXCommon1", 18, L"get InHeight(in long nPinIndex, out retval long* pVal)",
     L"property InHeight, return input height for the specified input pin (video only)"},
    {L"IZNXCommon1", 19, L"get OutWidth(in long nPinIndex, out retval long* pVal)",
     L"property OutWidth, return output width for the specified output pin (video only)"},
    {L"IZNXCommon1", 20, L"get OutHeight(in long nPinIndex, out retval long* pVal)",
     L"property OutHeight, return output height for the specified output pin (video only)"},
    {L"IZNXCommon1", 21, L"get InBits(in long nPinIndex, out retval long* pVal)",
     L"property InBits, number of pits per pixel from the specified input pin (video only)"},
    {L"IZNXCommon1", 22, L"get OutBits(in long nPinIndex, out retval long* pVal)",
     L"property OutBits, number of pits per pixel from the specified output pin (video only)"},
    {L"IZNXCommon1", 23, L"get InChannels(in long nPinIndex, out retval long* pVal)",
     L"property InChannels, number of channels from the specified input pin (audio only)"},
    {L"IZNXCommon1", 24, L"get OutChannels(in long nPinIndex, out retval long* pVal)",
     L"property OutChannels, number of channels from the specified output pin (audio only)"},
    {L"IZNXCommon1", 25, L"get InBitsPerSample(in long nPinIndex, out retval long* pVal)",
     L"property InBitsPerSample, number of pits per audio sample (audio only)"},
    {L"IZNXCommon1", 26, L"get OutBitsPerSample(in long nPinIndex, out retval long* pVal)",
     L"property OutBitsPerSample, number of pits per audio sample (audio only)"},
    {L"IZNXCommon1", 27, L"get InSamplesPerSec(in long nPinIndex, out retval long* pVal)",
     L"property InSamplesPerSec, Samples Per Second from the specified input pin (audio only)"},
    {L"IZNXCommon1", 28, L"get OutSamplesPerSec(in long nPinIndex, out retval long* pVal)",
     L"property OutSamplesPerSec, Samples Per Second from the specified output pin (audio only)"},
    {L"IZNXCommon", 29, L"get InputAspectRatioX(long nPinIndex, long* AspectRatioX)",
     L"property InputAspectRatioX, the X (width) part of the aspect ratio for the passed input pin"},
    {L"IZNXCommon", 30, L"get InputAspectRatioY(long nPinIndex, long* AspectRatioY)",
     L"property InputAspectRatioY, the Y (height) part of the aspect ratio for the passed input pin"},
    {L"IZNXCommon", 31, L"get InputPinStreamSubType(in long nPinIndex, out retval BSTR* pVal)",
     L"property InputPinStreamSubType, the stream subtype for the passed input pin"},
};

// Matches the members of all interfaces against the one flat table, in order. The cursor is never
// reset between types: type 1 takes row 0, type 2 rows 1 to 4, type 3 rows 5 and 6, the class
// none, type 5 rows 7 to 34 and type 6 rows 35 to 37. One member too many or too few therefore
// shifts all the rows after it.
TEST(TypeLibrary, MembersWithIdsParametersAndHelp) {
    ComPtr<ITypeLib> typeLib = LoadOwnTypeLibrary();
    ASSERT_TRUE(typeLib);
    const MemberRow *pRow = kMembers;
    const MemberRow *const pEnd = kMembers + std::size(kMembers);
    // Starts after the enumeration, which has constants and no functions.
    for (UINT t = 1; t < typeLib->GetTypeInfoCount(); ++t)
    {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(typeLib->GetTypeInfo(t, info.Put()), S_OK);
        // Members are read from the interface part, where they have the form the rows are written
        // in: HRESULT returned and the property's value as a retval parameter.
        ComPtr<ITypeInfo> vtable = VtableInfo(info.Get());
        TYPEATTR *pAttr = nullptr;
        ASSERT_EQ(vtable->GetTypeAttr(&pAttr), S_OK);
        // Count and kind are copied because the loop runs after the attributes have been released.
        const WORD cFuncs = pAttr->cFuncs;
        const TYPEKIND kind = pAttr->typekind;
        vtable->ReleaseTypeAttr(pAttr);
        // This passes over the class. A dual interface is not skipped, since its kind here is
        // already that of its interface part.
        if (kind != TKIND_INTERFACE)
            continue;
        // Both halves of a dual interface go by one name, so asking the library by index is
        // enough.
        BSTR typeName = nullptr;
        typeLib->GetDocumentation(t, &typeName, nullptr, nullptr, nullptr);
        const std::wstring name = Bstr(typeName);
        // The count covers the members an interface declares itself, not those it inherits:
        // IZNTCallback has two rows although it also has everything of IZNTCallback1.
        for (WORD f = 0; f < cFuncs; ++f, ++pRow)
        {
            // Has to come before the row is first read, since pEnd points past the table.
            ASSERT_NE(pRow, pEnd) << "more members than expected in type " << t;
            SCOPED_TRACE(testing::Message() << "member " << f << " of type " << t);
            EXPECT_EQ(name, pRow->type);
            FUNCDESC *pFunc = nullptr;
            // Asked for by position and not by id, because a property's get and put would answer
            // to the same id.
            ASSERT_EQ(vtable->GetFuncDesc(f, &pFunc), S_OK);
            EXPECT_EQ(pFunc->memid, pRow->memid);
            EXPECT_EQ(Signature(vtable.Get(), *pFunc), pRow->signature);
            EXPECT_EQ(pFunc->callconv, CC_STDCALL);
            EXPECT_EQ(pFunc->wFuncFlags, 0);
            EXPECT_EQ(pFunc->elemdescFunc.tdesc.vt, VT_HRESULT);
            // The id is still needed for the documentation after the description has been given
            // back.
            const MEMBERID memid = pFunc->memid;
            vtable->ReleaseFuncDesc(pFunc);
            BSTR help = nullptr;
            DWORD helpContext = 1;
            // Members sharing a DISPID (a property's get and put) share its documentation.
            ASSERT_EQ(vtable->GetDocumentation(memid, nullptr, &help, &helpContext, nullptr), S_OK);
            EXPECT_EQ(Bstr(help), pRow->help);
            EXPECT_EQ(helpContext, 0u);
        }
    }
    // Rows left over stand for members the library no longer has, which the loop alone would not
    // notice.
    EXPECT_EQ(pRow, pEnd) << "members missing";
}

// IUnknown and IDispatch must be references into the system's stdole library and not definitions
// of this library's own.
TEST(TypeLibrary, BaseInterfacesComeFromTheStandardLibrary) {
    ComPtr<ITypeLib> typeLib = LoadOwnTypeLibrary();
    ASSERT_TRUE(typeLib);
    // One interface derived from IUnknown and one derived from IDispatch, so both standard bases
    // are covered.
    for (const GUID *pIid : {&IID_IZNTUserCallback, &IID_IZNXCommon1})
    {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(typeLib->GetTypeInfoOfGuid(*pIid, info.Put()), S_OK);
        HREFTYPE ref = 0;
        // Entry 0 of an interface is its base; the reference is then followed to the type and from
        // there to the library that holds it.
        ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
        ComPtr<ITypeInfo> base;
        ASSERT_EQ(info->GetRefTypeInfo(ref, base.Put()), S_OK);
        ComPtr<ITypeLib> container;
        UINT index = 0;
        ASSERT_EQ(base->GetContainingTypeLib(container.Put(), &index), S_OK);
        BSTR name = nullptr;
        container->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        EXPECT_EQ(Bstr(name), L"stdole");
    }
}
} // namespace
