{ The ZANT Video Callback Filter from Free Pascal or Delphi: plays a video file through the filter
  into the Null Renderer, counts the frames in a callback object that drops every fifth frame (from
  the third on) and repeats the last kept frame in place of every fifth (from the fifth on), then
  prints the counts, the position of the last frame and the filter's name and input width.
    sample_pascal <video file>          (the filter registered: regsvr32 ZNTCalBk2.dll)
  Build, in this folder of the package (Free Pascal for i386-win32 as fpc): make, which runs
    fpc -Mdelphi -Twin32 -Pi386 -osample_pascal.exe sample.pas
  for the 32-bit module (x86/); for the 64-bit one (x64/), with Free Pascal for x86_64-win64, the
  same line with the 64-bit target:
    make TARGET="-Twin64 -Px86_64"
  Written to build with Delphi's dcc32 and dcc64 as well, which nothing here checks. }
program sample;

{$IFDEF FPC}{$mode delphi}{$ENDIF}
{$apptype console}

uses
  Windows, ActiveX, SysUtils, Variants, ComObj, DShowMin, ZNTCallbackLib_TLB;

type
  { Called on the thread that installed it (this program's main thread), so the counts need no
    lock; TInterfacedObject counts its references with interlocked operations, as the filter's
    graph threads may release it. }
  TFrameCounter = class(TInterfacedObject, IZNTUserCallback)
  public
    Offered, Passed, Dropped, Repeated: LongInt;
    { pData is the frame buffer's address, pointer-sized (lSize bytes, rows in the order bTopDown
      gives): Pointer(pData); the pixels may be changed in place. The result is the verdict. }
    function ReceiveProc(pData: NativeInt; lWidth, lHeight, lBitCount, lSize, bTopDown: LongInt): HResult;
      stdcall;
  end;

function TFrameCounter.ReceiveProc(pData: NativeInt; lWidth, lHeight, lBitCount, lSize,
  bTopDown: LongInt): HResult;
var
  N: LongInt;
begin
  N := Offered;
  Inc(Offered);
  if N mod 5 = 2 then
  begin
    Inc(Dropped);
    Result := VDCALBK_ERR_DROP;
  end
  else if N mod 5 = 4 then
  begin
    Inc(Repeated);
    Result := VDCALBK_ERR_DELIVERLASTFRAME;
  end
  else
  begin
    Inc(Passed);
    Result := VDCALBK_ERR_OK;
  end;
end;

procedure Check(hr: HResult; const What: string);
begin
  if Failed(hr) then
  begin
    WriteLn(ErrOutput, What, ' failed: 0x', IntToHex(hr, 8));
    Halt(1);
  end;
end;

function FirstPin(Filter: IBaseFilter; Wanted: LongInt): IPin;
var
  Pins: IEnumPins;
  Pin: IPin;
  Direction: LongInt;
begin
  Result := nil;
  Check(Filter.EnumPins(Pins), 'EnumPins');
  while (Result = nil) and (Pins.Next(1, Pin, nil) = S_OK) do
    if Succeeded(Pin.QueryDirection(Direction)) and (Direction = Wanted) then
      Result := Pin;
end;

{ Connect lets the graph add a parser, a decoder and a colour converter up to an RGB type the
  filter accepts. }
procedure ConnectFilters(Graph: IGraphBuilder; From, To_: IBaseFilter);
begin
  Check(Graph.Connect(FirstPin(From, PINDIR_OUTPUT), FirstPin(To_, PINDIR_INPUT)), 'Connect');
end;

{ Runs the graph to its end, pumping this thread's messages: frames reach the callback through them. }
procedure Play(Graph: IGraphBuilder);
var
  MediaControl: IMediaControl;
  Events: IMediaEvent;
  Event: LONG_PTR;
  Code: LongInt;
  Param1, Param2: LONG_PTR;
  Msg: TMsg;
  Complete: Boolean;
begin
  Check(Graph.QueryInterface(IMediaControl, MediaControl), 'IMediaControl');
  Check(Graph.QueryInterface(IMediaEvent, Events), 'IMediaEvent');
  Check(Events.GetEventHandle(Event), 'GetEventHandle');
  Check(MediaControl.Run, 'Run');
  Complete := False;
  while not Complete do
  begin
    if MsgWaitForMultipleObjects(1, Event, False, INFINITE, QS_ALLINPUT) = WAIT_OBJECT_0 + 1 then
    begin
      while PeekMessageW(Msg, 0, 0, 0, PM_REMOVE) do
        DispatchMessageW(Msg);
      Continue;
    end;
    while Events.GetEvent(Code, Param1, Param2, 0) = S_OK do
    begin
      Events.FreeEventParams(Code, Param1, Param2);
      if Code = EC_ERRORABORT then
        Check(HResult(Param1), 'Playing');
      Complete := Complete or (Code = EC_COMPLETE) or (Code = EC_USERABORT);
    end;
  end;
  MediaControl.Stop;
end;

procedure Run(const FileName: WideString);
var
  Graph: IGraphBuilder;
  Source, CallbackFilter, Renderer: IBaseFilter;
  Control: IZNTCallback;
  Info: IZNXCommon;
  Counter: TFrameCounter;
  Callback: IZNTUserCallback;
  Name, PinName: WideString;
  Late, Ignored: OleVariant;
  Width: LongInt;
  Seconds: Double;
  Frame: LongInt;
begin
  { source -> (parser, decoder) -> ZANT Video Callback Filter -> Null Renderer. The filter is never
    picked by automatic graph building: it is added by its CLSID. }
  Check(CoCreateInstance(CLSID_FilterGraph, nil, CLSCTX_INPROC_SERVER, IGraphBuilder, Graph), 'FilterGraph');
  Check(Graph.AddSourceFilter(PWideChar(FileName), 'Source', Source), 'AddSourceFilter');
  try
    Control := CoZNTCallback.Create; { the import's creator: CoCreateInstance in process }
  except
    on E: Exception do
    begin
      WriteLn(ErrOutput, 'ZNTCallback (registered?): ', E.Message);
      Halt(1);
    end;
  end;
  CallbackFilter := Control as IBaseFilter;
  Check(Graph.AddFilter(CallbackFilter, 'ZANT Video Callback Filter (2.0)'), 'AddFilter');
  Check(CoCreateInstance(CLSID_NullRenderer, nil, CLSCTX_INPROC_SERVER, IBaseFilter, Renderer), 'NullRenderer');
  Check(Graph.AddFilter(Renderer, 'Null Renderer'), 'AddFilter');
  ConnectFilters(Graph, Source, CallbackFilter);
  ConnectFilters(Graph, CallbackFilter, Renderer);

  Check(CallbackFilter.QueryInterface(IZNXCommon, Info), 'IZNXCommon');
  Counter := TFrameCounter.Create;
  Callback := Counter; { holds the object while it is read below }
  Control.ReceiveProcObj := Callback; { called on this thread from now on }
  Play(Graph);
  Control.ReceiveProcObj := nil; { the filter lets the callback go }

  Seconds := Control.CurrentPosition;
  Frame := Control.CurrentFramePosition;
  Check(Info.Get_FilterName(Name), 'FilterName');
  Check(Info.Get_InWidth(0, Width), 'InWidth');
  WriteLn('frames ', Counter.Offered, ': ', Counter.Passed, ' passed, ', Counter.Dropped, ' dropped, ',
    Counter.Repeated, ' repeated');
  WriteLn('position ', Seconds:0:3, ' s, frame ', Frame);
  WriteLn('filter ', AnsiString(Name), ', input width ', Width);

  { Late-bound through the IZNXCommon pointer itself (the filter answers no IDispatch query). The
    name comes back in the string passed by reference; the call must be an expression, since as a
    statement Free Pascal makes a plain method call, which finds no member. }
  Late := Info;
  Ignored := Late.InputPinName(0, PinName);
  WriteLn('input pin ', AnsiString(PinName), ' (late-bound)');
end;

begin
  if ParamCount <> 1 then
  begin
    WriteLn(ErrOutput, 'usage: sample_pascal <video file>');
    Halt(2);
  end;
  Check(CoInitializeEx(nil, COINIT_APARTMENTTHREADED), 'CoInitializeEx');
  Run(WideString(ParamStr(1)));
  CoUninitialize;
end.
