// Interop declarations for the ZANT Video Callback Filter (ZNTCallbackLib 1.0), for a .NET Framework
// program of either bitness (x86, x64 or AnyCPU: the process loads the module of its own bitness):
// add this file to the project in place of a tlbimp import. What tlbimp cannot give:
// - IZNTUserCallback.ReceiveProc keeps its HRESULT ([PreserveSig]): the result is the verdict, a
//   VdCalBkErrConstants value, which tlbimp's void method could not return.
// - IZNXCommon derives from IDispatch but is not dual in the library; the object still implements its
//   table of members, so it is declared here with that table (InterfaceIsDual: IDispatch's members
//   first, then these in the library's order) and called early-bound like IZNTCallback.
// A ComImport interface repeats the members of its base interface: each declaration below is the
// whole table after IUnknown's (and IDispatch's) members, in order.
using System;
using System.Runtime.InteropServices;

namespace ZNTCallbackLib
{
    public enum VdCalBkErrConstants
    {
        VDCALBK_ERR_OK = 0,
        VDCALBK_ERR_DROP = 1,
        VDCALBK_ERR_DELIVERLASTFRAME = 100,
    }

    // Implemented by the application; called on the thread that set ReceiveProcObj. pData is the frame
    // buffer's address (lSize bytes, rows in the order bTopDown gives), pointer-sized as IntPtr is.
    [ComImport, Guid("2DD20B11-F3EE-4B6E-A7F0-7D667C767A57"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
    public interface IZNTUserCallback
    {
        [PreserveSig]
        int ReceiveProc(IntPtr pData, int lWidth, int lHeight, int lBitCount, int lSize, int bTopDown);
    }

    // The filter's own interface (dual). The palettes are a byte[] of RGBQUAD entries in a VARIANT.
    [ComImport, Guid("4EE810A9-8B10-4899-9531-3A6033BE0F12"), InterfaceType(ComInterfaceType.InterfaceIsDual)]
    public interface IZNTCallback
    {
        [DispId(1)]
        object ReceiveProcObj { [param: MarshalAs(UnmanagedType.IUnknown)] set; }
        [DispId(2)]
        object InputPalette { get; }
        // The library lists the put before the get.
        [DispId(3)]
        object OutputPalette { set; get; }
        [DispId(4)]
        double CurrentPosition { get; }
        [DispId(5)]
        int CurrentFramePosition { get; }
    }

    // The filter's information interface. The members that answer E_NOTIMPL (the settings, the audio
    // members, the aspect ratio and the stream subtype) throw NotImplementedException. The names come
    // back through an out parameter, not as the result, as the library declares them.
    [ComImport, Guid("791C0A4E-5C5B-4847-9C12-404DD55566D0"), InterfaceType(ComInterfaceType.InterfaceIsDual)]
    public interface IZNXCommon
    {
        [DispId(1)]
        void get_FilterName([MarshalAs(UnmanagedType.BStr)] out string pName);
        [DispId(2)]
        void ExportSettings([MarshalAs(UnmanagedType.BStr)] string FileName);
        [DispId(3)]
        void ImportSettings([MarshalAs(UnmanagedType.BStr)] string FileName);
        [DispId(4)]
        void LoadSettings();
        [DispId(5)]
        void CommitSettings();
        [DispId(6)]
        void LoadFromMemory(ref sbyte pMem);
        [DispId(7)]
        int WriteToMemory(ref sbyte pMem);
        [DispId(8)]
        int FilterState { get; }
        [DispId(9)]
        int InputPinsCount { get; }
        [DispId(10)]
        int OutputPinsCount { get; }
        [DispId(11)]
        void get_InputPinName(int nPinIndex, [MarshalAs(UnmanagedType.BStr)] out string pName);
        [DispId(12)]
        void get_OutputPinName(int nPinIndex, [MarshalAs(UnmanagedType.BStr)] out string pName);
        // VARIANT_TRUE when the pin is not connected, as existing clients expect.
        [DispId(13)]
        [return: MarshalAs(UnmanagedType.VariantBool)]
        bool get_IsZANTInputPinConnected(int nPinIndex);
        [DispId(14)]
        [return: MarshalAs(UnmanagedType.VariantBool)]
        bool get_IsZANTOutputPinConnected(int nPinIndex);
        [DispId(15)]
        int get_InputPinStreamType(int nPinIndex);
        [DispId(16)]
        int get_OutputPinStreamType(int nPinIndex);
        // Width, height (negative for a top-down picture) and bits per pixel; -1 while unconnected.
        [DispId(17)]
        int get_InWidth(int nPinIndex);
        [DispId(18)]
        int get_InHeight(int nPinIndex);
        [DispId(19)]
        int get_OutWidth(int nPinIndex);
        [DispId(20)]
        int get_OutHeight(int nPinIndex);
        [DispId(21)]
        int get_InBits(int nPinIndex);
        [DispId(22)]
        int get_OutBits(int nPinIndex);
        [DispId(23)]
        int get_InChannels(int nPinIndex);
        [DispId(24)]
        int get_OutChannels(int nPinIndex);
        [DispId(25)]
        int get_InBitsPerSample(int nPinIndex);
        [DispId(26)]
        int get_OutBitsPerSample(int nPinIndex);
        [DispId(27)]
        int get_InSamplesPerSec(int nPinIndex);
        [DispId(28)]
        int get_OutSamplesPerSec(int nPinIndex);
        [DispId(29)]
        void get_InputAspectRatioX(int nPinIndex, ref int AspectRatioX);
        [DispId(30)]
        void get_InputAspectRatioY(int nPinIndex, ref int AspectRatioY);
        [DispId(31)]
        [return: MarshalAs(UnmanagedType.BStr)]
        string get_InputPinStreamSubType(int nPinIndex);
    }

    // The filter: new ZNTCallback() creates it (registered with regsvr32), as IZNTCallback, IZNXCommon
    // or the DirectShow interfaces of the program's own declarations.
    [ComImport, Guid("3381006D-4866-451C-BCCF-FF0A7E889A2E")]
    public class ZNTCallback
    {
    }
}
