# The figures of tools/bench --scale, drawn from its CSV files by tools/bench --plot:
#   gnuplot -e "sizes='scale-size.csv'; streams='scale-streams.csv'; outdir='docs'; machine='...'" plot.gp
set datafile separator ","
set datafile columnheaders
# Plain text: the machine's name may hold the enhanced mode's marks (~, ^, _).
set terminal pngcairo noenhanced size 1400,700 font "DejaVu Sans,11" linewidth 1.5
set grid lc rgb "#dddddd"
set key outside below horizontal Left reverse samplen 3 width 2
set bmargin 10

# Frame size: the cost per megabyte of each product path, beside memcpy, and each path over its floor.
set output outdir."/bench-size.png"
set multiplot layout 1,2 title "Cost by frame size, 320x240 to 3840x2160 (".machine.")"
mb(x) = column("bytes") / 1e6
only(b, v) = column("bits") == b ? v : NaN
perMb(c) = column(c) * 1e6 / column("bytes")
ratio(p, f) = column(f) > 0 ? column(p) / column(f) : NaN
set logscale x
set xlabel "frame size, MB (million bytes)"
set xtics (0.25, 0.5, 1, 2, 4, 8, 16, 32)
set logscale y
set ylabel "us per MB of frame (median run)"
set title "Cost per megabyte: flat is linear in the bytes"
plot sizes using (mb(0)):(only(32, perMb("direct_us"))) with linespoints lc 1 pt 7 title "direct, RGB32", \
     "" using (mb(0)):(only(24, perMb("direct_us"))) with linespoints lc 1 dt 2 pt 6 title "direct, RGB24", \
     "" using (mb(0)):(only(32, perMb("posted_us"))) with linespoints lc 2 pt 5 title "posted, RGB32", \
     "" using (mb(0)):(only(24, perMb("posted_us"))) with linespoints lc 2 dt 2 pt 4 title "posted, RGB24", \
     "" using (mb(0)):(only(32, perMb("repeat_us"))) with linespoints lc 4 pt 9 title "repeat, RGB32", \
     "" using (mb(0)):(only(24, perMb("repeat_us"))) with linespoints lc 4 dt 2 pt 8 title "repeat, RGB24", \
     "" using (mb(0)):(only(32, perMb("memcpy_hot_us"))) with lines lc rgb "#888888" title "memcpy, hot", \
     "" using (mb(0)):(only(32, perMb("memcpy_cold_us"))) with lines lc rgb "#888888" dt 3 title "memcpy, cold"
unset logscale y
set ylabel "path over its floor (median runs)"
set yrange [0.5:1.5]
set title "Each path over its floor (grabber + copy; + trip; + reversal)"
plot sizes using (mb(0)):(only(32, ratio("direct_us", "floor-copy_us"))) with linespoints lc 1 pt 7 title "direct, RGB32", \
     "" using (mb(0)):(only(24, ratio("direct_us", "floor-copy_us"))) with linespoints lc 1 dt 2 pt 6 title "direct, RGB24", \
     "" using (mb(0)):(only(32, ratio("posted_us", "floor-trip_us"))) with linespoints lc 2 pt 5 title "posted, RGB32", \
     "" using (mb(0)):(only(24, ratio("posted_us", "floor-trip_us"))) with linespoints lc 2 dt 2 pt 4 title "posted, RGB24", \
     "" using (mb(0)):(only(32, ratio("repeat_us", "floor-reverse_us"))) with linespoints lc 4 pt 9 title "repeat, RGB32", \
     "" using (mb(0)):(only(24, ratio("repeat_us", "floor-reverse_us"))) with linespoints lc 4 dt 2 pt 8 title "repeat, RGB24", \
     1.02 with lines lc 1 dt 4 title "target direct 1.02", \
     1.10 with lines lc rgb "#444444" dt 4 title "target posted, repeat 1.10"
unset multiplot
unset yrange

# Streams: the delay to the callback and the frames lost, one owner thread for all or one each.
set output outdir."/bench-streams.png"
set multiplot layout 1,2 title "Paced 640x480 RGB32 streams at 30 fps with posted callbacks (".machine.")"
pick(w, o, v) = (column("work_us") == w && strcol("owner") eq o) ? v : NaN
lost(x) = 100.0 * (column("frames") - column("delivered_min")) / column("frames")
set logscale x 2
set xtics (1, 2, 4, 8, 16)
set xrange [0.8:20]
set xlabel "graphs streaming at once"
set logscale y
set ylabel "ms, arrival at the filter to the callback (99th percentile)"
set title "Delay to the callback"
plot streams using "graphs":(pick(0, "one", column("delay_p99_ms"))) with linespoints lc 1 pt 7 title "no work, one owner thread", \
     "" using "graphs":(pick(0, "own", column("delay_p99_ms"))) with linespoints lc 1 dt 2 pt 6 title "no work, one each", \
     "" using "graphs":(pick(5000, "one", column("delay_p99_ms"))) with linespoints lc 2 pt 5 title "5 ms work, one owner thread", \
     "" using "graphs":(pick(5000, "own", column("delay_p99_ms"))) with linespoints lc 2 dt 2 pt 4 title "5 ms work, one each", \
     "" using "graphs":(pick(40000, "one", column("delay_p99_ms"))) with linespoints lc 4 pt 9 title "40 ms work, one owner thread", \
     "" using "graphs":(pick(40000, "own", column("delay_p99_ms"))) with linespoints lc 4 dt 2 pt 8 title "40 ms work, one each", \
     33.3 with lines lc rgb "#888888" dt 3 title "one frame (33 ms)", \
     500 with lines lc rgb "#444444" dt 4 title "the filter's wait (500 ms)"
unset logscale y
set ylabel "% of frames not passed on, worst graph"
set yrange [-5:105]
set title "Frames lost (skipped by the source, dropped or timed out)"
plot streams using "graphs":(pick(0, "one", lost(0))) with linespoints lc 1 pt 7 title "no work, one owner thread", \
     "" using "graphs":(pick(0, "own", lost(0))) with linespoints lc 1 dt 2 pt 6 title "no work, one each", \
     "" using "graphs":(pick(5000, "one", lost(0))) with linespoints lc 2 pt 5 title "5 ms work, one owner thread", \
     "" using "graphs":(pick(5000, "own", lost(0))) with linespoints lc 2 dt 2 pt 4 title "5 ms work, one each", \
     "" using "graphs":(pick(40000, "one", lost(0))) with linespoints lc 4 pt 9 title "40 ms work, one owner thread", \
     "" using "graphs":(pick(40000, "own", lost(0))) with linespoints lc 4 dt 2 pt 8 title "40 ms work, one each"
unset multiplot
