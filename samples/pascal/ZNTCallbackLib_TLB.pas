{ ZNTCallbackLib 1.0, the type library inside ZNTCalBk2.dll, for Delphi and Free Pascal (Delphi
  mode): declared in the shape Delphi's type library import writes. An importer names the unit
  after itself (Delphi: ZNTCallbackLib_TLB; Free Pascal's importtl: a versioned name), and it may
  mis-declare IZNXCommon1 and IZNXCommon: they derive from IDispatch but are not dual, so their
  members are HResult functions with stdcall (not safecall) and are declared here by hand. }
unit ZNTCallbackLib_TLB;

{$IFDEF FPC}{$mode delphi}{$ENDIF}

interface

uses
  Windows, ActiveX, ComObj;

const
  ZNTCallbackLibMajorVersion = 1;
  ZNTCallbackLibMinorVersion = 0;

  LIBID_ZNTCallbackLib: TGUID = '{F72D1F02-FEA7-4040-A88F-CB717F2E91CC}';
  IID_IZNTUserCallback: TGUID = '{2DD20B11-F3EE-4B6E-A7F0-7D667C767A57}';
  IID_IZNTCallback1: TGUID = '{D0D46144-45EC-435C-8463-DFB3A14C6748}';
  IID_IZNTCallback: TGUID = '{4EE810A9-8B10-4899-9531-3A6033BE0F12}';
  IID_IZNXCommon1: TGUID = '{362D02C7-EFC1-498C-A4A5-F01BC6AE086E}';
  IID_IZNXCommon: TGUID = '{791C0A4E-5C5B-4847-9C12-404DD55566D0}';
  CLASS_ZNTCallback: TGUID = '{3381006D-4866-451C-BCCF-FF0A7E889A2E}';

  { VdCalBkErrConstants: ReceiveProc's verdict }
  VDCALBK_ERR_OK = 0;
  VDCALBK_ERR_DROP = 1;
  VDCALBK_ERR_DELIVERLASTFRAME = 100;

type
  VdCalBkErrConstants = LongInt;

  { Implemented by the client. Not dual: the result is the verdict, so it stays an HResult. }
  IZNTUserCallback = interface(IUnknown)
    ['{2DD20B11-F3EE-4B6E-A7F0-7D667C767A57}']
    function ReceiveProc(pData: NativeInt; lWidth, lHeight, lBitCount, lSize, bTopDown: LongInt): HResult;
      stdcall;
  end;

  { Dual: safecall, a failure raises an exception. }
  IZNTCallback1 = interface(IDispatch)
    ['{D0D46144-45EC-435C-8463-DFB3A14C6748}']
    procedure Set_ReceiveProcObj(const Param1: IUnknown); safecall;
    function Get_InputPalette: OleVariant; safecall;
    procedure Set_OutputPalette(Param1: OleVariant); safecall;
    function Get_OutputPalette: OleVariant; safecall;
    property ReceiveProcObj: IUnknown write Set_ReceiveProcObj;
    property InputPalette: OleVariant read Get_InputPalette;
    property OutputPalette: OleVariant read Get_OutputPalette write Set_OutputPalette;
  end;

  IZNTCallback = interface(IZNTCallback1)
    ['{4EE810A9-8B10-4899-9531-3A6033BE0F12}']
    function Get_CurrentPosition: Double; safecall;
    function Get_CurrentFramePosition: LongInt; safecall;
    property CurrentPosition: Double read Get_CurrentPosition;
    property CurrentFramePosition: LongInt read Get_CurrentFramePosition;
  end;

  { Dispatch-only, declared by hand: every member in the library's order. The settings and audio
    members, and the last three, answer E_NOTIMPL. }
  IZNXCommon1 = interface(IDispatch)
    ['{362D02C7-EFC1-498C-A4A5-F01BC6AE086E}']
    function Get_FilterName(out pName: WideString): HResult; stdcall;
    function ExportSettings(const FileName: WideString): HResult; stdcall;
    function ImportSettings(const FileName: WideString): HResult; stdcall;
    function LoadSettings: HResult; stdcall;
    function CommitSettings: HResult; stdcall;
    function LoadFromMemory(pMem: PShortInt): HResult; stdcall;
    function WriteToMemory(pMem: PShortInt; out lSize: LongInt): HResult; stdcall;
    function Get_FilterState(out pVal: LongInt): HResult; stdcall;
    function Get_InputPinsCount(out pVal: LongInt): HResult; stdcall;
    function Get_OutputPinsCount(out pVal: LongInt): HResult; stdcall;
    function Get_InputPinName(nPinIndex: LongInt; out pName: WideString): HResult; stdcall;
    function Get_OutputPinName(nPinIndex: LongInt; out pName: WideString): HResult; stdcall;
    function Get_IsZANTInputPinConnected(nPinIndex: LongInt; out pVal: WordBool): HResult; stdcall;
    function Get_IsZANTOutputPinConnected(nPinIndex: LongInt; out pVal: WordBool): HResult; stdcall;
    function Get_InputPinStreamType(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_OutputPinStreamType(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_InWidth(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_InHeight(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_OutWidth(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_OutHeight(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_InBits(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_OutBits(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_InChannels(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_OutChannels(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_InBitsPerSample(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_OutBitsPerSample(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_InSamplesPerSec(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
    function Get_OutSamplesPerSec(nPinIndex: LongInt; out pVal: LongInt): HResult; stdcall;
  end;

  IZNXCommon = interface(IZNXCommon1)
    ['{791C0A4E-5C5B-4847-9C12-404DD55566D0}']
    function Get_InputAspectRatioX(nPinIndex: LongInt; out AspectRatioX: LongInt): HResult; stdcall;
    function Get_InputAspectRatioY(nPinIndex: LongInt; out AspectRatioY: LongInt): HResult; stdcall;
    function Get_InputPinStreamSubType(nPinIndex: LongInt; out pVal: WideString): HResult; stdcall;
  end;

  { The coclass: its default interface, and a creator class for it. Create makes the filter in this
    process (the module registered); a failure raises EOleSysError with the HRESULT. }
  ZNTCallback = IZNTCallback;

  CoZNTCallback = class
    class function Create: IZNTCallback;
    class function CreateRemote(const MachineName: string): IZNTCallback;
  end;

implementation

class function CoZNTCallback.Create: IZNTCallback;
begin
  Result := CreateComObject(CLASS_ZNTCallback) as IZNTCallback;
end;

{ An in-process server has no remote form: this fails unless a surrogate hosts the module there. }
class function CoZNTCallback.CreateRemote(const MachineName: string): IZNTCallback;
begin
  Result := CreateRemoteComObject(MachineName, CLASS_ZNTCallback) as IZNTCallback;
end;

end.
