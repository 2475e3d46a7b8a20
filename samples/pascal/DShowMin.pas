{ The few DirectShow interfaces the sample needs, declared from the Windows SDK's strmif.h and
  control.h (Free Pascal ships no DirectShow unit; a Delphi program may use its own DirectShow unit
  instead). An interface is declared up to the last member used: the members after it are left out,
  never the ones before. }
unit DShowMin;

{$IFDEF FPC}{$mode delphi}{$ENDIF}

interface

uses
  Windows, ActiveX;

const
  CLSID_FilterGraph: TGUID = '{E436EBB3-524F-11CE-9F53-0020AF0BA770}';
  CLSID_NullRenderer: TGUID = '{C1F400A4-3F08-11D3-9F0B-006008039E37}';

  PINDIR_INPUT = 0;
  PINDIR_OUTPUT = 1;

  EC_COMPLETE = $01;
  EC_USERABORT = $02;
  EC_ERRORABORT = $03;

type
  IPin = interface;
  IEnumPins = interface;

  IMediaFilter = interface(IPersist)
    ['{56A86899-0AD4-11CE-B03A-0020AF0BA770}']
    function Stop: HResult; stdcall;
    function Pause: HResult; stdcall;
    function Run(tStart: Int64): HResult; stdcall;
    function GetState(dwMilliSecsTimeout: DWORD; out State: LongInt): HResult; stdcall;
    function SetSyncSource(pClock: IUnknown): HResult; stdcall;
    function GetSyncSource(out pClock: IUnknown): HResult; stdcall;
  end;

  IBaseFilter = interface(IMediaFilter)
    ['{56A86895-0AD4-11CE-B03A-0020AF0BA770}']
    function EnumPins(out ppEnum: IEnumPins): HResult; stdcall;
  end;

  IPin = interface(IUnknown)
    ['{56A86891-0AD4-11CE-B03A-0020AF0BA770}']
    function Connect(pReceivePin: IPin; pmt: Pointer): HResult; stdcall;
    function ReceiveConnection(pConnector: IPin; pmt: Pointer): HResult; stdcall;
    function Disconnect: HResult; stdcall;
    function ConnectedTo(out pPin: IPin): HResult; stdcall;
    function ConnectionMediaType(pmt: Pointer): HResult; stdcall;
    function QueryPinInfo(pInfo: Pointer): HResult; stdcall;
    function QueryDirection(out pPinDir: LongInt): HResult; stdcall;
  end;

  IEnumPins = interface(IUnknown)
    ['{56A86892-0AD4-11CE-B03A-0020AF0BA770}']
    function Next(cPins: ULONG; out ppPins: IPin; pcFetched: PULONG): HResult; stdcall;
  end;

  IFilterGraph = interface(IUnknown)
    ['{56A8689F-0AD4-11CE-B03A-0020AF0BA770}']
    function AddFilter(pFilter: IBaseFilter; pName: PWideChar): HResult; stdcall;
    function RemoveFilter(pFilter: IBaseFilter): HResult; stdcall;
    function EnumFilters(out ppEnum: IUnknown): HResult; stdcall;
    function FindFilterByName(pName: PWideChar; out ppFilter: IBaseFilter): HResult; stdcall;
    function ConnectDirect(ppinOut, ppinIn: IPin; pmt: Pointer): HResult; stdcall;
    function Reconnect(ppin: IPin): HResult; stdcall;
    function Disconnect(ppin: IPin): HResult; stdcall;
    function SetDefaultSyncSource: HResult; stdcall;
  end;

  IGraphBuilder = interface(IFilterGraph)
    ['{56A868A9-0AD4-11CE-B03A-0020AF0BA770}']
    function Connect(ppinOut, ppinIn: IPin): HResult; stdcall;
    function Render(ppinOut: IPin): HResult; stdcall;
    function RenderFile(lpcwstrFile, lpcwstrPlayList: PWideChar): HResult; stdcall;
    function AddSourceFilter(lpcwstrFileName, lpcwstrFilterName: PWideChar;
      out ppFilter: IBaseFilter): HResult; stdcall;
  end;

  IMediaControl = interface(IDispatch)
    ['{56A868B1-0AD4-11CE-B03A-0020AF0BA770}']
    function Run: HResult; stdcall;
    function Pause: HResult; stdcall;
    function Stop: HResult; stdcall;
  end;

  IMediaEvent = interface(IDispatch)
    ['{56A868B6-0AD4-11CE-B03A-0020AF0BA770}']
    function GetEventHandle(out hEvent: LONG_PTR): HResult; stdcall;
    function GetEvent(out lEventCode: LongInt; out lParam1, lParam2: LONG_PTR;
      msTimeout: LongInt): HResult; stdcall;
    function WaitForCompletion(msTimeout: LongInt; out pEvCode: LongInt): HResult; stdcall;
    function CancelDefaultHandling(lEvCode: LongInt): HResult; stdcall;
    function RestoreDefaultHandling(lEvCode: LongInt): HResult; stdcall;
    function FreeEventParams(lEvCode: LongInt; lParam1, lParam2: LONG_PTR): HResult; stdcall;
  end;

implementation

end.
