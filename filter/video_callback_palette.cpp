// The palettes of CVideoCallbackFilter: the input's, read from the input connection's type, and the
// one offered downstream, which a client sets and which is then applied to the output type and the
// filters below. Client threads; the application may stop and restart the graph, and shows its
// message boxes on the calling thread, so it holds no lock of the filter meanwhile, only the turn
// that keeps applications one at a time. A ReceiveProc on the direct path may call it too, inside
// the frame step, which holds the receive lock throughout.
#include "video_callback_filter.h"

#include "baseclasses/message_box.h"
#include "filter/palette_format.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace
{
// An output that a failed rebuild left unconnected takes no type: the filter would keep it as the
// connection's and report the pin connected.
HRESULT SetTypeOfConnectedPin(CBasePin *pPin, const CMediaType &mt) REQUIRES(pPin->PinLock())
{
    RETURN_HR_IF(VFW_E_NOT_CONNECTED, !pPin->IsConnected());
    return pPin->SetMediaType(&mt);
}

void ReportFailedChange()
{
    ShowMessageBox(nullptr, "The requested change has failed", "Error", MB_OK | MB_TASKMODAL);
}

// How long a palette application waits for the one in progress. Longer than one takes without a
// message box (two state queries of up to 1 s each, a frame's callback of up to 500 ms, the
// rebuild); bounded, as that one may be showing a message box that waits for its user.
constexpr DWORD kPaletteTurnWait = 10000;

// The one slot of a palette application, held while this object lives. Two rebuilds of the same
// chain at once break it: each one's reconnection meets the other's stopped or running graph.
class CPaletteTurn
{
public:
    CPaletteTurn(HANDLE hTurn, std::atomic<DWORD> &applier, DWORD dwWait) : m_hTurn(hTurn), m_applier(applier)
    {
        // A nested application on the applying thread (a posted ReceiveProc that a message box's
        // loop dispatches) would wait for itself.
        if (m_applier == GetCurrentThreadId())
            return;
        m_bOwns = WaitForSingleObject(hTurn, dwWait) == WAIT_OBJECT_0;
        if (m_bOwns)
            m_applier = GetCurrentThreadId();
    }
    ~CPaletteTurn()
    {
        if (!m_bOwns)
            return;
        m_applier = 0;
        ReleaseSemaphore(m_hTurn, 1, nullptr);
    }
    CPaletteTurn(const CPaletteTurn &) = delete;
    CPaletteTurn &operator=(const CPaletteTurn &) = delete;

    bool Owns() const { return m_bOwns; }

private:
    HANDLE m_hTurn;
    std::atomic<DWORD> &m_applier;
    bool m_bOwns = false;
};
} // namespace

DWORD CVideoCallbackFilter::ReadInputPalette(RGBQUAD *pEntries, DWORD cMax)
{
    if (m_wInputBitCount != 8)
        return 0;
    // Read in place, as the information members read: no copy that could fail.
    CAutoLock lock(&m_csFormats);
    return ReadVideoPalette(ConnectionRecord(PINDIR_INPUT), pEntries, cMax);
}

void CVideoCallbackFilter::SetOutputPalette(const RGBQUAD *pEntries, DWORD cEntries)
{
    {
        CAutoLock lock(&m_csFormats);
        cEntries = std::min<DWORD>(cEntries, std::size(m_OutputPalette));
        std::copy_n(pEntries, cEntries, m_OutputPalette);
        std::fill(m_OutputPalette + cEntries, std::end(m_OutputPalette), RGBQUAD{});
    }
    // A palette set while the output is unconnected waits for a later one: a connection does not
    // apply it.
    CBasePin *pOutput = GetPin(1);
    if (pOutput != nullptr && pOutput->IsConnected())
        ApplyOutputPalette();
}

void CVideoCallbackFilter::GetOutputPalette(RGBQUAD *pEntries, DWORD cEntries)
{
    CAutoLock lock(&m_csFormats);
    std::copy_n(m_OutputPalette, std::min<DWORD>(cEntries, std::size(m_OutputPalette)), pEntries);
}

bool CVideoCallbackFilter::InFrameStepOnThisThread() const
{
    return ReceivingThread() == GetCurrentThreadId();
}

HRESULT CVideoCallbackFilter::SetOutputConnectionType(CBasePin *pOutput, const CMediaType &mt)
{
    // The pin frees its old type: under the filter lock, as every other writer of it.
    // Inside the frame step the lock is only tried: a Stop that holds it waits for this very step.
    if (InFrameStepOnThisThread())
    {
        CAutoTryLock lock(&m_csFilter);
        RETURN_HR_IF(VFW_E_WRONG_STATE, !lock.Owns());
        pOutput->PinLock()->AssertHeld();   // the pins' lock is m_csFilter, which the scope holds
        return SetTypeOfConnectedPin(pOutput, mt);
    }
    CAutoLock lock(&m_csFilter);
    pOutput->PinLock()->AssertHeld();   // the pins' lock is m_csFilter
    return SetTypeOfConnectedPin(pOutput, mt);
}

void CVideoCallbackFilter::ApplyOutputPalette()
{
    // One application at a time; a second waits for the first. The frame step only tries: a Stop
    // of the application in progress waits for that step. Not given the turn, the change is refused
    // as one refused while running is: nothing is touched or said, the entries stay stored.
    const CPaletteTurn turn(m_hPaletteTurn.Get(), m_dwPaletteApplier,
                            InFrameStepOnThisThread() ? 0 : kPaletteTurnWait);
    if (!turn.Owns())
        return;
    CBasePin *pOutput = GetPin(1);
    if (pOutput == nullptr || !pOutput->IsConnected())
        return;
    // The type to go back to. An input gone meanwhile leaves nothing to apply; a copy that cannot
    // be made is a failed change, with nothing touched yet.
    CMediaType saveType;
    HRESULT hr = ConnectionTypeOf(PINDIR_INPUT, &saveType);
    if (hr == VFW_E_NOT_CONNECTED)
        return;
    RGBQUAD palette[256];
    GetOutputPalette(palette, std::size(palette));
    CMediaType newType;
    if (SUCCEEDED(hr))
        hr = newType.Set(saveType);
    if (FAILED(hr))
    {
        ReportFailedChange();
        return;
    }
    // A block too short for the 256 entries is refused as a type downstream refuses it.
    hr = WriteVideoPalette(newType, palette);
    // The pin passes the type to SetMediaType for the output, which refuses one that is not the
    // input's own type (for 8 bits the compared part holds the palette entries in use).
    if (SUCCEEDED(hr))
        hr = SetOutputConnectionType(pOutput, newType);
    if (hr == E_OUTOFMEMORY)
    {
        // Not a refusal: a copy inside the pin or the filter failed, and what it left is undone
        // whatever the state, so a passing shortage never leaves the output without its type.
        SetOutputConnectionType(pOutput, saveType);
        ReportFailedChange();
        return;
    }
    if (FAILED(hr))
    {
        // Undone and said only while stopped. Paused or running, the pin and the filter keep the
        // new type without a word, as clients of a streaming filter have always seen it; a Stop
        // under way (VFW_E_WRONG_STATE: nothing was set) counts as running, the filter not yet
        // being stopped.
        if (hr != VFW_E_WRONG_STATE && IsStopped())
        {
            SetOutputConnectionType(pOutput, saveType);
            ShowMessageBox(nullptr, "The down stream filter refused the change.", "Fail",
                           MB_OK | MB_TASKMODAL);
        }
        return;
    }
    ComPtr<IGraphBuilder> graph;
    if (const ComPtr<IFilterGraph> filterGraph = Graph())
        filterGraph->QueryInterface(IID_IGraphBuilder, graph.PutVoid());
    // Without a graph the reconnection fails with E_POINTER, and says so like any other failure.
    // A graph cannot be stopped from inside one of its frame steps (the stop would wait for this
    // thread): that reconnection fails as well.
    const HRESULT hrReconnect = InFrameStepOnThisThread()
                                    ? VFW_E_WRONG_STATE
                                    : m_Common.ReconnectDownstream(graph.Get(), pOutput, &newType);
    if (FAILED(hrReconnect))
    {
        ReportFailedChange();
        SetOutputConnectionType(pOutput, saveType);
    }
}
