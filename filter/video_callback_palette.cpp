// The palettes of CVideoCallbackFilter: the input's, read from the input connection's type, and the
// one offered downstream, which a client sets and which is then applied to the output type and the
// filters below. Client threads; the application may stop and restart the graph, and shows its
// message boxes on the calling thread, so it holds no lock of the filter meanwhile. A ReceiveProc on
// the direct path may call it too, inside the frame step, which holds the receive lock throughout.
#include "video_callback_filter.h"

#include "baseclasses/message_box.h"
#include "filter/palette_format.h"

#include <algorithm>
#include <iterator>

DWORD CVideoCallbackFilter::ReadInputPalette(RGBQUAD *pEntries, DWORD cMax)
{
    CMediaType mt;
    if (m_wInputBitCount != 8 || FAILED(ConnectionTypeOf(PINDIR_INPUT, &mt)))
        return 0;
    return ReadVideoPalette(mt, pEntries, cMax);
}

void CVideoCallbackFilter::SetOutputPalette(const RGBQUAD *pEntries, DWORD cEntries)
{
    cEntries = std::min<DWORD>(cEntries, std::size(m_OutputPalette));
    {
        CAutoLock lock(&m_csPalette);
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
    CAutoLock lock(&m_csPalette);
    std::copy_n(m_OutputPalette, std::min<DWORD>(cEntries, std::size(m_OutputPalette)), pEntries);
}

bool CVideoCallbackFilter::InFrameStepOnThisThread() const
{
    return m_csReceive.IsHeldByCurrentThread();
}

HRESULT CVideoCallbackFilter::SetOutputConnectionType(CBasePin *pOutput, const CMediaType &mt)
{
    // The pin frees its old type: under the filter lock, as every other reader and writer of it.
    // Inside the frame step the lock is only tried: a Stop that holds it waits for this very step.
    if (InFrameStepOnThisThread())
    {
        CAutoTryLock lock(&m_csFilter);
        return lock.Owns() ? pOutput->SetMediaType(&mt) : VFW_E_WRONG_STATE;
    }
    CAutoLock lock(&m_csFilter);
    return pOutput->SetMediaType(&mt);
}

void CVideoCallbackFilter::ApplyOutputPalette()
{
    CMediaType saveType;
    ConnectionTypeOf(PINDIR_INPUT, &saveType);   // stays empty without an input connection
    CBasePin *pOutput = GetPin(1);
    if (pOutput == nullptr || !pOutput->IsConnected())
        return;
    RGBQUAD palette[256];
    GetOutputPalette(palette, std::size(palette));
    CMediaType newType;
    HRESULT hr = newType.Set(saveType);
    // A block too short for the 256 entries is refused as a type downstream refuses it.
    if (SUCCEEDED(hr))
        hr = WriteVideoPalette(newType, palette);
    // The pin passes the type to SetMediaType for the output, which refuses one that is not the
    // input's own type (for 8 bits the compared part holds the palette entries in use).
    if (SUCCEEDED(hr))
        hr = SetOutputConnectionType(pOutput, newType);
    if (FAILED(hr))
    {
        // Paused or running, the pin and the filter keep the new type and nothing is said; so it
        // is when a Stop under way kept the type from being set at all.
        if (hr != VFW_E_WRONG_STATE && IsStopped())
        {
            SetOutputConnectionType(pOutput, saveType);
            ShowMessageBox(nullptr, "The down stream filter refused the change.", "Fail",
                           MB_OK | MB_TASKMODAL);
        }
        return;
    }
    ComPtr<IGraphBuilder> graph;
    if (IFilterGraph *pGraph = Graph())
        pGraph->QueryInterface(IID_IGraphBuilder, graph.PutVoid());
    // Without a graph the reconnection fails with E_POINTER, and says so like any other failure.
    // A graph cannot be stopped from inside one of its frame steps (the stop would wait for this
    // thread): that reconnection fails as well.
    const HRESULT hrReconnect = InFrameStepOnThisThread()
                                    ? VFW_E_WRONG_STATE
                                    : m_Common.ReconnectDownstream(graph.Get(), pOutput, &newType);
    if (FAILED(hrReconnect))
    {
        ShowMessageBox(nullptr, "The requested change has failed", "Error", MB_OK | MB_TASKMODAL);
        SetOutputConnectionType(pOutput, saveType);
    }
}
