# The benchmark's figures as a picture: each run's time against the number
# of entries, beside reading the file once and the durable copy of it, both
# on log scales. The bounds are the ones measured beside setup's runs.
# Usage: gnuplot -e "figures='FIGURES.tsv'; picture='PICTURE.svg'; taken='WHEN AND WHERE'" Figures.gp
set terminal svg size 760,480 font "sans,12" background "white"
set output picture
set datafile separator "\t"
set logscale xy
set xlabel "entries in aircraft.cfg"
set ylabel "time (ms)"
set format x "%.0f"
set key top left
set grid
set title "Time against entries, median of the rounds; " . taken
Of(run, column) = (strcol(1) eq run) ? column(column) : NaN
plot figures using 2:(Of("setup", 3)) skip 1 with linespoints title "setup", \
     figures using 2:(Of("setup, livery registered already", 3)) skip 1 with linespoints \
       title "setup, livery registered already", \
     figures using 2:(Of("uninstall, livery in the middle", 3)) skip 1 with linespoints \
       title "uninstall, livery in the middle", \
     figures using 2:(Of("check", 3)) skip 1 with linespoints title "check", \
     figures using 2:(Of("setup", 5)) skip 1 with lines dashtype 2 lw 2 lc rgb "black" title "durable copy", \
     figures using 2:(Of("setup", 4)) skip 1 with lines dashtype 3 lw 2 lc rgb "gray40" title "reading the file once"
