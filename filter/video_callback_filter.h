// CVideoCallbackFilter: the in-place video filter that hands every frame to the client's
// IZNTUserCallback and applies its verdict. Application threads build, connect and control it and
// use its automation interfaces; the upstream streaming thread runs the frame step; the callback's
// owner thread runs posted callbacks (callback/).
#pragma once

#include <windows.h>

#include "automation/callback_properties.h"
#include "automation/filter_information.h"
#include "baseclasses/streams.h"
#include "baseclasses/unique_handle.h"
#include "filter/format_classes.h"
#include "filter/position_math.h"
#include "zntcallback.h"

#include <atomic>

class CCallbackApc;

class CVideoCallbackFilter : public CTransInPlaceFilter,
                             public IZNXFilterName,
                             public ISpecifyPropertyPages,
                             private IVideoFilterOwner
{
    // Locks, in the order they are taken: none is waited for while one below it is held (inside
    // the frame step the two above m_csReceive are only tried).
    //
    // Lock                 Guards                               Taken by
    // -------------------  -----------------------------------  -----------------------------------
    // m_hPaletteTurn       one palette application at a time;   client threads (put_OutputPalette),
    //   (semaphore)        m_dwPaletteApplier: its thread       waiting 10 s at most; only tried
    //                                                           inside the frame step
    // m_csFilter (base)    state, connections, pins,            application threads, the palette
    //                      allocators                           application; only tried inside the
    //                                                           frame step, for which a Stop that
    //                                                           holds it waits
    // m_csReceive (base)   one sample or end of stream at a     the streaming thread (Receive: the
    //                      time; streaming start and stop       whole frame step); Pause and Stop
    // m_csCallback         m_pUserCallback, m_pPendingCallback, the frame step throughout, the wait
    //                      m_bInTransform, m_bReplacePending,   for a posted callback included;
    //                      m_pApc                               SetUserCallback on client threads
    // the marshaller's     its call and callback (callback/)    the frame step, SetUserCallback,
    //   own lock                                                the owner thread
    // m_csFormats (leaf)   the connection type copies, m_mtOut, any thread, only to copy or replace
    //                      m_bFlipRows, m_OutputPalette         them
    // the base's leaves    the graph, the name and the clock    any thread, a ReceiveProc inside
    //                      (m_csMembership), the pin list       the frame step among them: members
    //                      (m_csPinList), each pin's peer and   that only read the membership, the
    //                      connection type (m_csConnected)      pins or a connection take no other
    //
    // m_csFilter, m_csReceive and m_csCallback are re-entrant: a ReceiveProc on the streaming thread
    // runs inside the frame step and may replace the callback or put a palette from there. The leaf
    // locks and the marshaller's window class lock are never held across a call: no other lock is
    // taken and no client or peer code runs while they are held (an AddRef aside), so any thread
    // may take them under any lock above.
    friend class CVideoCallbackInputPin;

public:
    // The factory table's creation function.
    static CUnknown *WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT *phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IZNXFilterName
    STDMETHODIMP GetFilterName(BSTR *pName) override;

    // ISpecifyPropertyPages: the About page.
    STDMETHODIMP GetPages(CAUUID *pPages) override;

    // CTransformFilter / CTransInPlaceFilter
    HRESULT CheckInputType(const CMediaType *pmtIn) override;
    HRESULT CheckTransform(const CMediaType *pmtIn, const CMediaType *pmtOut) override;
    HRESULT StartStreaming() override REQUIRES(m_csFilter, m_csReceive);
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType *pmt) override REQUIRES(m_csFilter);
    HRESULT BreakConnect(PIN_DIRECTION direction) override REQUIRES(m_csFilter);
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin *pReceivePin) override REQUIRES(m_csFilter);
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    HRESULT Transform(IMediaSample *pSample) override REQUIRES(m_csReceive);

    // Installing or replacing the callback, on any client thread (the IZNTCallback object's
    // ReceiveProcObj). Outside a frame the marshaller is rebuilt on the calling thread, which then
    // receives every call; from inside ReceiveProc on the streaming thread the change waits for the
    // end of the frame step.
    HRESULT SetUserCallback(IUnknown *pUnk) override;

    // Stream position: the last frame handed to the callback, as absolute media time (100 ns).
    REFERENCE_TIME GetCurrentMediaTime() const override;
    // The graph's frame number for the current media time, else the nearest frame by duration.
    void ComputeFramePosition(LONG *pFrames) override;
    // AvgTimePerFrame of the input connection; one thirtieth of a second without an input pin.
    REFERENCE_TIME GetFrameDuration() const;

    // What the input connection recorded: its bit count (0 while unconnected).
    WORD InputBitCount() const { return m_wInputBitCount; }

    // Palettes (video_callback_palette.cpp), on any client thread.
    DWORD ReadInputPalette(RGBQUAD *pEntries, DWORD cMax) override;
    void SetOutputPalette(const RGBQUAD *pEntries, DWORD cEntries) override;
    void GetOutputPalette(RGBQUAD *pEntries, DWORD cEntries) override;

private:
    CVideoCallbackFilter(LPUNKNOWN pUnk, HRESULT *phr);
    ~CVideoCallbackFilter() override;

    // IVideoFilterOwner
    IUnknown *OwningUnknown() override { return GetOwner(); }
    // What the information object reads (video_callback_info.cpp).
    IZNXFilterName &FilterName() override { return *this; }
    HRESULT GetFilterState(FILTER_STATE *pState) override;
    IPin *PinOf(PIN_DIRECTION direction) override;
    bool ConnectedVideoHeader(PIN_DIRECTION direction, BITMAPINFOHEADER *pbmi) override;
    bool IsPinConnected(PIN_DIRECTION direction) override;
    // A copy of the pin's connection type; VFW_E_NOT_CONNECTED while it has none.
    HRESULT ConnectionTypeOf(PIN_DIRECTION direction, CMediaType *pmt);
    // The pin's recorded connection type itself (empty while unconnected).
    const CMediaType &ConnectionRecord(PIN_DIRECTION direction) const REQUIRES(m_csFormats);
    // Keeps (or, with null, drops) the copy of a pin's connection type that client threads read.
    // E_OUTOFMEMORY keeps the previous copy.
    HRESULT RecordConnectionType(PIN_DIRECTION direction, const CMediaType *pmt);

    // Puts m_OutputPalette into a copy of the input type, sets it on the output pin and rebuilds
    // the connections downstream; says so in a message box when that is refused or fails.
    void ApplyOutputPalette();
    HRESULT SetOutputConnectionType(CBasePin *pOutput, const CMediaType &mt);
    // True on the streaming thread inside the frame step (a ReceiveProc on the direct path), or
    // anywhere else the base holds the receive lock on this thread (a peer called from Receive).
    bool InFrameStepOnThisThread() const;

    HRESULT CreatePins(std::unique_ptr<CTransformInputPin> &pInput,
                       std::unique_ptr<CTransformOutputPin> &pOutput) override REQUIRES(m_csFilter);
    // The input check, for connection types and types attached to samples: the filter's format
    // classes, at least one pixel wide, and a picture whose size fits in 31 bits.
    HRESULT CheckPictureType(const AM_MEDIA_TYPE &mt) const;
    // Input connection step: the bit count and the frame duration, read within the format block.
    HRESULT CompleteInputConnect() REQUIRES(m_csFilter);
    void DisconnectOutput() REQUIRES(m_csFilter);
    void UpdateFlipState() REQUIRES(m_csFormats);
    HRESULT FlipRows(const BITMAPINFOHEADER *pbmi, BYTE *pBuffer, DWORD cbBuffer);
    // Transform with a callback installed.
    HRESULT ProcessFrame(IMediaSample *pSample) REQUIRES(m_csReceive, m_csCallback);
    // The type a sample carries becomes m_mtOut.
    HRESULT FollowAttachedType(const AM_MEDIA_TYPE &attached) REQUIRES(m_csFormats);
    HRESULT ApplyVerdict(HRESULT hrVerdict, IMediaSample *pSample, BYTE *pBuffer, DWORD cbBuffer)
        REQUIRES(m_csReceive);
    void TakePendingCallback() REQUIRES(m_csCallback);

    static const QiEntry s_qiTable[];

    CCallbackProperties m_Callback;      // the IZNTCallback / IZNTCallback1 object
    CFilterInformation m_Information;    // the IZNXCommon / IZNXCommon1 object

    CZANTCommon m_Common;
    // The leaf lock (see the table above). A reader of these never needs the filter lock, which a
    // state change may hold while it waits for the streaming thread that is running the reader's
    // callback; and a palette change on a client thread sets a new output type while frames
    // stream, for which thread the frame step may be waiting on the posted path.
    CCritSec m_csFormats ACQUIRED_AFTER(m_csCallback);
    // Copies of the pins' connection types for client threads (information and palettes), kept
    // while the connection lasts.
    CMediaType m_mtInputConnection GUARDED_BY(m_csFormats);
    CMediaType m_mtOutputConnection GUARDED_BY(m_csFormats);
    RGBQUAD m_OutputPalette[256] GUARDED_BY(m_csFormats) = {};   // changed by SetOutputPalette only
    // Palette applications run one at a time: one slot, taken with a bounded wait (see
    // video_callback_palette.cpp) and recorded with the applying thread.
    UniqueKernelHandle m_hPaletteTurn;   // made by the constructor, or no filter
    std::atomic<DWORD> m_dwPaletteApplier{0};   // 0 while no application runs
    std::atomic<WORD> m_wInputBitCount{0};   // written while connecting, read on client threads

    CCritSec m_csCallback ACQUIRED_AFTER(m_csReceive);
    ComPtr<IZNTUserCallback> m_pUserCallback GUARDED_BY(m_csCallback);
    // Null whenever no frame step runs.
    ComPtr<IZNTUserCallback> m_pPendingCallback GUARDED_BY(m_csCallback);
    BOOL m_bInTransform GUARDED_BY(m_csCallback) = FALSE;
    BOOL m_bReplacePending GUARDED_BY(m_csCallback) = FALSE;
    ComPtr<CCallbackApc> m_pApc GUARDED_BY(m_csCallback);   // set whenever m_pUserCallback is

    // The frame step, connection and streaming start exclude each other through m_csReceive and
    // the filter state; the last frame and m_bDiscontinuity need no further lock.
    LockedGlobalBuffer m_LastFrame;   // owns the block m_pLastFrame points into
    BYTE *m_pLastFrame = nullptr;
    DWORD m_cbLastFrame = 0;
    BOOL m_bDiscontinuity GUARDED_BY(m_csReceive) = FALSE;
    // Under m_csFormats: a palette change on a client thread may replace them while frames stream.
    CMediaType m_mtOut GUARDED_BY(m_csFormats);
    BOOL m_bFlipRows GUARDED_BY(m_csFormats) = FALSE;

    // Written and read on different threads without a lock; atomic so no 64-bit value is ever
    // seen half-written.
    std::atomic<REFERENCE_TIME> m_rtLastSampleStart{0};
    std::atomic<double> m_dRate{1.0};
    std::atomic<REFERENCE_TIME> m_rtSegmentStart{0};
    // The input connection's AvgTimePerFrame, kept at connection time: client threads read the
    // frame duration while the input type may be freed by a reconnection.
    std::atomic<REFERENCE_TIME> m_rtInputFrameDuration{DEFAULT_FRAME_DURATION};
};
