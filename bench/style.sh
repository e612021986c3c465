#!/bin/sh
# --style=ball-and-stick against spacefill and against the peers drawing
# the same spheres and cylinders: 1hpv, villin_water and the 200-atom scene
# at 2000 x 2000 and 4000 x 4000.
#
#   bench/style.sh [--pairs N] [--no-peers]
#
# For each molecule and size: molray ball-and-stick and spacefill on all
# threads, taken in turn N times (default 5) with a `sync` before every
# run, the medians and the median of the pairs' ratios; then molray
# ball-and-stick on one thread, and the peers on the scenes that the shared
# scene.py --style ball-and-stick writes (SCENE_PY, default
# ../shared/bench/scene.py beside the source tree): Tachyon and PyMOL on all
# threads, Raster3D on one (POV-Ray with --povray, as it is slow). molray
# draws with its default element table, as scene.py does. Needs GNU time;
# the peers where installed (tachyon-bin-nox, pymol, raster3d, povray).
set -eu
# shellcheck source-path=SCRIPTDIR
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
runs=5
peers=1
povray=0
take_options "bench/style.sh [--pairs N] [--no-peers] [--povray]" "--pairs=runs --no-peers:peers=0 --povray:povray=1" \
    "$@"
bench_folders style
build_molray
scene_py=${SCENE_PY:-$root/../shared/bench/scene.py}
[ -f "$scene_py" ] || peers=0

# once CMD: one timed run, its seconds or why it failed.
once() {
    if timed "$1"; then echo "$secs"; else failure "$run_status"; fi
}

echo "| molecule | size | ball-and-stick, $all threads | spacefill, $all threads | ratio (median of pairs) | ball-and-stick, 1 thread | Tachyon, $all | PyMOL, $all | Raster3D, 1 | POV-Ray, $all |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for mol in 1hpv villin_water mol200; do
    for size in 2000 4000; do
        args="/I$here/$mol.mol /T$out/out.tga /W$size /H$size --atoms=20000"
        pairs "$runs" "$molray $args --style=ball-and-stick" "$molray $args"
        balls=$a_secs plain=$b_secs ratio_ab=$pair_ratio
        one=$(once "MOLRAY_THREADS=1 $molray $args --style=ball-and-stick")
        tach="-" pym="-" r3d="-" pov="-"
        if [ "$peers" = 1 ]; then
            dir="$out/peers-$mol-$size"
            python3 "$scene_py" --style ball-and-stick --atoms 20000 "$here/$mol.mol" "$size" "$size" "$dir" >/dev/null
            command -v tachyon >/dev/null 2>&1 &&
                tach=$(once "cd '$dir' && tachyon scene.dat -numthreads $all -format TARGA -o tachyon.tga")
            command -v pymol >/dev/null 2>&1 &&
                pym=$(once "cd '$dir' && PATH=/usr/bin:/bin pymol -cq -d 'set max_threads, $all' scene.pml")
            command -v render >/dev/null 2>&1 &&
                r3d=$(once "cd '$dir' && render -avs -gamma 0.5 < scene.r3d > render.avs")
            [ "$povray" = 1 ] && command -v povray >/dev/null 2>&1 &&
                pov=$(once "cd '$dir' && povray +Iscene.pov +Opovray.tga +FT +W$size +H$size +WT$all -D -GA")
        fi
        echo "| $mol | $size | $balls s | $plain s | $ratio_ab | $one s | $tach | $pym | $r3d | $pov |"
    done
done
