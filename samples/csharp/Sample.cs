// The ZANT Video Callback Filter from C# (.NET Framework, x86, x64 or AnyCPU): plays a video file through the filter
// into the Null Renderer, counts the frames in a callback object that drops every fifth frame (from
// the third on) and repeats the last kept frame in place of every fifth (from the fifth on), then
// prints the counts, the position of the last frame and the filter's name and input width.
//   sample_csharp <video file>          (the filter registered: regsvr32 ZNTCalBk2.dll)
// Build, in this folder of the package (.NET Framework's csc, from a Developer Command Prompt; Mono's
// mcs takes the same line): make, which runs
//   csc -nologo -platform:x86 -out:sample_csharp.exe Sample.cs ZNTCallbackInterop.cs
// for the 32-bit module (x86/); the same line with the platform for the 64-bit one (x64/), and for
// the module of the process's bitness (AnyCPU: 64-bit on 64-bit Windows):
//   make PLATFORM=x64
//   make PLATFORM=anycpu
using System;
using System.Runtime.InteropServices;
using ZNTCallbackLib;

namespace ZNTCallbackSample
{
    // Called on the thread that set ReceiveProcObj (the STA main thread, which pumps messages below),
    // so the counts need no lock.
    [ComVisible(true)]
    public class FrameCounter : IZNTUserCallback
    {
        public int Offered, Passed, Dropped, Repeated;

        // pData is the frame buffer (lSize bytes); the pixels may be changed in place (Marshal.Copy).
        // The result is the verdict.
        public int ReceiveProc(IntPtr pData, int lWidth, int lHeight, int lBitCount, int lSize, int bTopDown)
        {
            int n = Offered++;
            if (n % 5 == 2)
            {
                ++Dropped;
                return (int)VdCalBkErrConstants.VDCALBK_ERR_DROP;
            }
            if (n % 5 == 4)
            {
                ++Repeated;
                return (int)VdCalBkErrConstants.VDCALBK_ERR_DELIVERLASTFRAME;
            }
            ++Passed;
            return (int)VdCalBkErrConstants.VDCALBK_ERR_OK;
        }
    }

    static class Program
    {
        [STAThread]
        static int Main(string[] args)
        {
            if (args.Length != 1)
            {
                Console.Error.WriteLine("usage: sample_csharp <video file>");
                return 2;
            }
            try
            {
                Run(args[0]);
                return 0;
            }
            catch (COMException e)
            {
                Console.Error.WriteLine("failed: 0x{0:X8} {1}", e.ErrorCode, e.Message);
                return 1;
            }
        }

        static void Run(string file)
        {
            // source -> (parser, decoder) -> ZANT Video Callback Filter -> Null Renderer. The filter is
            // never picked by automatic graph building: it is added by its CLSID.
            var graph = (IGraphBuilder)new FilterGraph();
            IBaseFilter source;
            graph.AddSourceFilter(file, "Source", out source);
            var callbackFilter = (IBaseFilter)new ZNTCallback();
            graph.AddFilter(callbackFilter, "ZANT Video Callback Filter (2.0)");
            var renderer = (IBaseFilter)new NullRenderer();
            graph.AddFilter(renderer, "Null Renderer");
            graph.Connect(DirectShow.FirstPin(source, DirectShow.PINDIR_OUTPUT),
                          DirectShow.FirstPin(callbackFilter, DirectShow.PINDIR_INPUT));
            graph.Connect(DirectShow.FirstPin(callbackFilter, DirectShow.PINDIR_OUTPUT),
                          DirectShow.FirstPin(renderer, DirectShow.PINDIR_INPUT));

            var control = (IZNTCallback)callbackFilter;
            var info = (IZNXCommon)callbackFilter;
            var counter = new FrameCounter();
            control.ReceiveProcObj = counter;   // called on this thread from now on
            DirectShow.Play(graph);
            control.ReceiveProcObj = null;      // the filter lets the callback go

            string name;
            info.get_FilterName(out name);
            Console.WriteLine("frames {0}: {1} passed, {2} dropped, {3} repeated", counter.Offered, counter.Passed,
                              counter.Dropped, counter.Repeated);
            Console.WriteLine("position {0:0.000} s, frame {1}", control.CurrentPosition, control.CurrentFramePosition);
            Console.WriteLine("filter {0}, input width {1}", name, info.get_InWidth(0));
        }
    }

    // The few DirectShow interfaces the sample needs, declared from the Windows SDK's strmif.h and
    // control.h (a program that uses a DirectShow interop library takes them from there). Each is
    // declared up to the last member used: later members may be left out, earlier ones never.
    [ComImport, Guid("56A86895-0AD4-11CE-B03A-0020AF0BA770"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
    interface IBaseFilter
    {
        void GetClassID(out Guid pClassID);
        void Stop();
        void Pause();
        void Run(long tStart);
        void GetState(int dwMilliSecsTimeout, out int filtState);
        void SetSyncSource(IntPtr pClock);
        void GetSyncSource(out IntPtr pClock);
        void EnumPins(out IEnumPins ppEnum);
    }

    [ComImport, Guid("56A86891-0AD4-11CE-B03A-0020AF0BA770"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
    interface IPin
    {
        void Connect(IPin pReceivePin, IntPtr pmt);
        void ReceiveConnection(IPin pConnector, IntPtr pmt);
        void Disconnect();
        void ConnectedTo(out IPin pPin);
        void ConnectionMediaType(IntPtr pmt);
        void QueryPinInfo(IntPtr pInfo);
        void QueryDirection(out int pPinDir);
    }

    [ComImport, Guid("56A86892-0AD4-11CE-B03A-0020AF0BA770"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
    interface IEnumPins
    {
        [PreserveSig]
        int Next(int cPins, [MarshalAs(UnmanagedType.LPArray, SizeParamIndex = 0)] IPin[] ppPins, IntPtr pcFetched);
    }

    [ComImport, Guid("56A868A9-0AD4-11CE-B03A-0020AF0BA770"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
    interface IGraphBuilder
    {
        void AddFilter(IBaseFilter pFilter, [MarshalAs(UnmanagedType.LPWStr)] string pName);
        void RemoveFilter(IBaseFilter pFilter);
        void EnumFilters(out IntPtr ppEnum);
        void FindFilterByName([MarshalAs(UnmanagedType.LPWStr)] string pName, out IBaseFilter ppFilter);
        void ConnectDirect(IPin ppinOut, IPin ppinIn, IntPtr pmt);
        void Reconnect(IPin ppin);
        void Disconnect(IPin ppin);
        void SetDefaultSyncSource();
        void Connect(IPin ppinOut, IPin ppinIn);
        void Render(IPin ppinOut);
        void RenderFile([MarshalAs(UnmanagedType.LPWStr)] string lpcwstrFile,
                        [MarshalAs(UnmanagedType.LPWStr)] string lpcwstrPlayList);
        void AddSourceFilter([MarshalAs(UnmanagedType.LPWStr)] string lpcwstrFileName,
                             [MarshalAs(UnmanagedType.LPWStr)] string lpcwstrFilterName, out IBaseFilter ppFilter);
    }

    [ComImport, Guid("56A868B1-0AD4-11CE-B03A-0020AF0BA770"), InterfaceType(ComInterfaceType.InterfaceIsDual)]
    interface IMediaControl
    {
        void Run();
        void Pause();
        void Stop();
    }

    [ComImport, Guid("56A868B6-0AD4-11CE-B03A-0020AF0BA770"), InterfaceType(ComInterfaceType.InterfaceIsDual)]
    interface IMediaEvent
    {
        void GetEventHandle(out IntPtr hEvent);
        [PreserveSig]
        int GetEvent(out int lEventCode, out IntPtr lParam1, out IntPtr lParam2, int msTimeout);
        void WaitForCompletion(int msTimeout, out int pEvCode);
        void CancelDefaultHandling(int lEvCode);
        void RestoreDefaultHandling(int lEvCode);
        void FreeEventParams(int lEvCode, IntPtr lParam1, IntPtr lParam2);
    }

    [ComImport, Guid("E436EBB3-524F-11CE-9F53-0020AF0BA770")]
    class FilterGraph
    {
    }

    [ComImport, Guid("C1F400A4-3F08-11D3-9F0B-006008039E37")]
    class NullRenderer
    {
    }

    static class DirectShow
    {
        public const int PINDIR_INPUT = 0, PINDIR_OUTPUT = 1;
        const int EC_COMPLETE = 1, EC_USERABORT = 2, EC_ERRORABORT = 3;

        public static IPin FirstPin(IBaseFilter filter, int wanted)
        {
            IEnumPins pins;
            filter.EnumPins(out pins);
            var pin = new IPin[1];
            while (pins.Next(1, pin, IntPtr.Zero) == 0)
            {
                int direction;
                pin[0].QueryDirection(out direction);
                if (direction == wanted)
                    return pin[0];
            }
            throw new COMException("no pin of that direction", unchecked((int)0x80040216));   // VFW_E_NOT_FOUND
        }

        // Runs the graph to its end, pumping this thread's messages: frames reach the callback through
        // them. (A WinForms program needs none of this: its message loop does it.)
        public static void Play(IGraphBuilder graph)
        {
            var mediaControl = (IMediaControl)graph;
            var events = (IMediaEvent)graph;
            IntPtr hEvent;
            events.GetEventHandle(out hEvent);
            mediaControl.Run();
            var handles = new[] { hEvent };
            for (bool complete = false; !complete;)
            {
                if (MsgWaitForMultipleObjects(1, handles, false, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
                {
                    MSG msg;
                    while (PeekMessageW(out msg, IntPtr.Zero, 0, 0, PM_REMOVE))
                        DispatchMessageW(ref msg);
                    continue;
                }
                int code;
                IntPtr param1, param2;
                while (events.GetEvent(out code, out param1, out param2, 0) == 0)
                {
                    events.FreeEventParams(code, param1, param2);
                    if (code == EC_ERRORABORT)
                        throw new COMException("the graph stopped", param1.ToInt32());
                    complete = complete || code == EC_COMPLETE || code == EC_USERABORT;
                }
            }
            mediaControl.Stop();
        }

        const uint INFINITE = 0xFFFFFFFF, QS_ALLINPUT = 0x04FF, WAIT_OBJECT_0 = 0, PM_REMOVE = 1;

        [StructLayout(LayoutKind.Sequential)]
        struct MSG
        {
            public IntPtr hwnd;
            public uint message;
            public IntPtr wParam, lParam;
            public uint time;
            public int x, y;
        }

        [DllImport("user32.dll")]
        static extern uint MsgWaitForMultipleObjects(uint nCount, IntPtr[] pHandles, bool bWaitAll, uint dwMilliseconds,
                                                     uint dwWakeMask);
        [DllImport("user32.dll")]
        static extern bool PeekMessageW(out MSG lpMsg, IntPtr hWnd, uint wMsgFilterMin, uint wMsgFilterMax,
                                        uint wRemoveMsg);
        [DllImport("user32.dll")]
        static extern IntPtr DispatchMessageW(ref MSG lpmsg);
    }
}
