/*
 * Paints moving colour bars straight into raw pixel rows and feeds them to a graph as timed
 * frames. ConnectPattern builds the media type from the options and connects the source to the
 * filter, then refills one buffer for each frame and pushes a copy, with the end of the stream
 * last. FillPattern depends only on its arguments, so a frame can be made again from its number.
 */
#include "demo/pattern_source.h"

#include "filter/video_format.h"
#include "harness/push_source.h"
#include "harness/video_type.h"

// The caller sizes bytes beforehand to at least the row stride times height; nothing here grows
// it.
void FillPattern(std::vector<BYTE> &bytes, long width, long height, int bits, long frame)
{
    const DWORD stride = VideoRowBytes(width, static_cast<WORD>(bits));
    // At least 1, because a picture under 8 pixels wide would otherwise divide by zero below.
    const long barWidth = width / 8 > 0 ? width / 8 : 1;
    static const BYTE kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                     {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
    for (long y = 0; y < height; ++y)
    {
        BYTE *row = bytes.data() + stride * y;
        // The ramp runs from 128 in the top row to just under 255: with height 240, row 239 gets
        // 128 + 126 = 254.
        const int shade = 128 + static_cast<int>(127 * y / height);
        for (long x = 0; x < width; ++x)
        {
            // With width 640 a bar is 80 pixels: x = 20 in frame 10 gives (20 + 60) / 80 = 1, the
            // second entry.
            const BYTE *bar = kBars[((x + frame * 6) / barWidth) % 8];
            const BYTE b = static_cast<BYTE>(bar[2] * shade / 255);
            const BYTE g = static_cast<BYTE>(bar[1] * shade / 255);
            const BYTE r = static_cast<BYTE>(bar[0] * shade / 255);
            switch (bits)
            {
            case 32:
                row[x * 4] = b, row[x * 4 + 1] = g, row[x * 4 + 2] = r, row[x * 4 + 3] = 0;
                break;
            case 24:
                row[x * 3] = b, row[x * 3 + 1] = g, row[x * 3 + 2] = r;
                break;
            case 16:
            {
                // Five bits a channel with red highest, stored low byte first; white at shade 128
                // becomes 0x4210.
                const WORD pixel = static_cast<WORD>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                row[x * 2] = static_cast<BYTE>(pixel & 0xFF);
                row[x * 2 + 1] = static_cast<BYTE>(pixel >> 8);
                break;
            }
            default:
                // Each bar owns 32 indices and the ramp adds at most 30, so it never spills into
                // the next bar. The cast wraps at 256, which repeats the bars after eight.
                row[x] = static_cast<BYTE>(((x + frame * 6) / barWidth) * 32 + y * 31 / height);
                break;
            }
        }
    }
}

HRESULT ConnectPattern(TestGraph &graph, const DemoOptions &options, IBaseFilter *pFilter)
{
    VideoShape shape;
    shape.width = options.width;
    shape.height = options.height;
    shape.bitCount = static_cast<WORD>(options.bits);
    shape.avgTimePerFrame = kPatternFrameTime;
    const CMediaType mt = MakeVideoType(shape);
    ComPtr<CPushSource> source = CreatePushSource(mt);
    RETURN_HR_IF(E_OUTOFMEMORY, !source);
    RETURN_IF_FAILED(graph.Add(source.Get(), L"Pattern source"));
    RETURN_IF_FAILED(graph.Connect(source.Get(), pFilter));

    std::vector<BYTE> pattern(VideoImageBytes(shape));
    for (long i = 0; i < options.frames; ++i)
    {
        FillPattern(pattern, options.width, options.height, options.bits, i);
        PushFrame frame;
        // A copy, so the buffer can be painted again while this frame waits in the queue.
        frame.bytes = pattern;
        // Each frame stops where the next one starts: frame 2 runs from 666666 to 999999.
        frame.Timed(i * kPatternFrameTime, (i + 1) * kPatternFrameTime);
        source->Push(std::move(frame));
    }
    source->PushEndOfStream();
    return S_OK;
}
