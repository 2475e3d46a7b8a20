/*
 * Turns the state left by a finished run into text. PrintSummary reads the connected picture
 * shape, the callback's counters and the sink, and prints them line by line, with MissedFramesNote
 * explaining a shortfall. RunFailure goes through the same counters together with the graph's
 * results and picks one reason. Nothing here changes the run, so the counters should have settled
 * before these functions are called.
 */
#include "demo/run_report.h"

#include "demo/error_text.h"
#include "demo/host_path.h"
#include "demo/pattern_source.h"
#include "filter/video_format.h"
#include "harness/test_graph.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The module's file as the user's shell names it, and how the demo found it.
std::string ModuleLine(const CFilterModule &module)
{
    const std::string &file = module.File();
    const size_t slash = file.find_last_of('\\');
    // Three cases: no path known, a bare file name shown as it is, and a full path split at its
    // last backslash, so that C:\a\b.ax goes to HostPathOf as C:\a and b.ax.
    const std::string shown = file.empty() ? std::string("unknown file")
                              : slash == std::string::npos
                                  ? file
                                  : HostPathOf(file.substr(0, slash), file.substr(slash + 1));
    return shown + (module.Registered() ? " (registered)" : " (beside the demo, not registered)");
}
}   // namespace

FrameShape InputShape(IBaseFilter *pFilter)
{
    CMediaType mt;
    const ComPtr<IPin> input = FindPinOf(pFilter, PINDIR_INPUT, false);
    // The pointer refers to the format block that mt owns, so mt has to stay alive until the
    // fields are copied out. A missing pin, a failed query and a type without a video header all
    // end as null.
    const VIDEOINFOHEADER *pvih =
        input && SUCCEEDED(input->ConnectionMediaType(&mt)) ? VideoInfoOf(mt) : nullptr;
    if (pvih == nullptr)
        return {};
    // The height is negative for a picture stored top row first; -480 is reported as 480.
    return {pvih->bmiHeader.biWidth, std::labs(pvih->bmiHeader.biHeight), pvih->bmiHeader.biBitCount};
}

std::string MissedFramesNote(const DemoOptions &options, const CDemoCallback &callback)
{
    // With 300 frames asked for and 297 offered, the note starts "3 of 300". A negative difference
    // means extra calls, which RunFailure reports, as it does a run where no frame arrived at all.
    const LONG missed = options.frames - callback.Offered();
    if (!options.file.empty() || missed <= 0 || callback.Offered() == 0)
        return {};
    return std::to_string(missed) + " of " + std::to_string(options.frames) +
           " (dropped by the filter while a call was late: each waits at most 500 ms)";
}

// Call this on the thread that ran the graph: the callback's thread is compared with the calling
// one to decide whether it was the main thread.
void PrintSummary(const DemoOptions &options, const CFilterModule &module, IBaseFilter *pFilter,
                  const CDemoCallback &callback, const CBitmapSink *pSink, const std::string &folder,
                  const RunPosition &position)
{
    // Read from the live connection, so the pins must still be connected here; otherwise the
    // heading shows zeros.
    const FrameShape shape = InputShape(pFilter);
    if (options.file.empty())
        std::printf("ZANT Video Callback Filter demo: %ldx%ld, %ld bits, %ld frames\n", shape.width,
                    shape.height, shape.bits, options.frames);
    else
        std::printf("ZANT Video Callback Filter demo: %s, %ldx%ld, %ld bits\n", options.file.c_str(),
                    shape.width, shape.height, shape.bits);
    std::printf("  filter module:    %s\n", ModuleLine(module).c_str());
    // The count is tested first because a thread ID means nothing when no call was made.
    const char *thread = callback.Offered() == 0                       ? "none (no frame arrived)"
                         : callback.ThreadId() == GetCurrentThreadId() ? "main thread (posted calls)"
                                                                       : "other";
    std::printf("  callback thread:  %s\n", thread);
    std::printf("  frames offered:   %ld\n", callback.Offered());
    const std::string missed = MissedFramesNote(options, callback);
    if (!missed.empty())
        std::printf("  not offered:      %s\n", missed.c_str());
    // Printed only when there is something to tell, like the line for missed frames above.
    if (callback.Wrong() != 0)
        std::printf("  wrong frames:     %ld\n", callback.Wrong());
    std::printf("  passed:           %ld\n", callback.Passed());
    std::printf("  dropped:          %ld\n", callback.Dropped());
    std::printf("  repeated:         %ld\n", callback.Repeated());
    std::printf("  written:          %ld\n", pSink ? pSink->FramesWritten() : 0L);
    std::printf("  final position:   %.3f s, frame %ld\n", position.seconds, position.frame);
    // Without a sink no files were written, so the folder is left out and the summary ends here.
    if (pSink == nullptr)
        return (void)std::printf("  pictures:         shown in the video renderer's window\n");
    std::printf("  pictures:         %s\n", HostPathOf(folder, "frame_*.bmp").c_str());
    std::printf("  contact sheet:    %s\n", HostPathOf(folder, CBitmapSink::kContactSheetName).c_str());
}

// The first matching test wins, so the order runs from cause to consequence: a graph that failed
// to run or stopped early also explains missing frames and pictures. With both failed pictures and
// a missing contact sheet, only the pictures are named.
std::string RunFailure(const DemoOptions &options, HRESULT hrRun, const RunEnd &end,
                       const CDemoCallback &callback, const CBitmapSink *pSink, bool sheetWritten)
{
    const LONG offered = callback.Offered();
    std::string why;
    if (FAILED(hrRun))
        why = "the graph did not run: " + ErrorText(hrRun);
    else if (end.kind == RunEnd::ErrorAbort)
        why = "the graph stopped on an error: " + ErrorText(end.hr);
    else if (end.kind == RunEnd::UserAbort)
        why = "the video window was closed before the end of the stream";
    else if (end.kind == RunEnd::TimedOut)
        why = "no frame reached the callback for " + std::to_string(kPatternStallMs / 1000) + " s";
    else if (offered == 0)
        why = "the stream ended before any frame reached the callback";
    else if (callback.Wrong() != 0)
        why = std::to_string(callback.Wrong()) + " of the frames reached the callback in a shape other " +
              "than the connection's";
    // Fewer calls than frames is the filter's bound at work, which the summary reports; more is not.
    else if (options.file.empty() && offered > options.frames)
        why = std::to_string(offered) + " calls for the " + std::to_string(options.frames) + " frames sent";
    else if (pSink != nullptr && pSink->WriteFailures() != 0)
        why = std::to_string(pSink->WriteFailures()) + " of the pictures could not be written";
    else if (pSink != nullptr && !sheetWritten)
        why = "the contact sheet could not be written";
    // Still empty when no test matched, which the caller reads as success. Without a sink,
    // sheetWritten has no influence.
    return why;
}
