#!/bin/sh
# Times two molray programs against each other, one thread each, on the
# 200-atom scene, in one run: their runs alternate (and with them Raster3D's
# `render` on the same scene, where it is installed), so that a load on the
# machine falls on all of them alike. Prints the medians and the ratios.
#
#   bench/compare.sh OLD NEW [RUNS]
#
# OLD and NEW are molray executables (for example one built from main and
# build/bench/molray); RUNS defaults to 7. Needs GNU time and the scenes that
# bench/run.sh writes for the other renderers (run it once first).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out="$root/build/bench-out"
old=$1
new=$2
runs=${3:-7}

if [ ! -x /usr/bin/time ]; then
    echo "bench/compare.sh needs GNU time: apt-get install time" >&2
    exit 1
fi
peers=0
if command -v render >/dev/null 2>&1 && [ -f "$out/peers2000/scene.r3d" ] && [ -f "$out/peers4000/scene.r3d" ]; then
    peers=1
fi

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk "BEGIN { if ($2 > 0) printf \"%.2f\", $1 / $2; else print \"-\" }"; }

echo "| size | old s | new s | new / old | Raster3D s | old / Raster3D | new / Raster3D |"
echo "|---|---|---|---|---|---|---|"
for size in 2000 4000; do
    : >"$out/compare_old.txt"
    : >"$out/compare_new.txt"
    : >"$out/compare_r3d.txt"
    i=0
    while [ "$i" -lt "$runs" ]; do
        for kind in old new; do
            program=$old
            [ "$kind" = new ] && program=$new
            /usr/bin/time -a -o "$out/compare_$kind.txt" -f "%e" env MOLRAY_THREADS=1 "$program" \
                "/I$here/mol200.mol" "/W$size" "/H$size" "/T$out/compare.tga" >/dev/null 2>&1 </dev/null
        done
        if [ "$peers" = 1 ]; then
            /usr/bin/time -a -o "$out/compare_r3d.txt" -f "%e" \
                sh -c "cd '$out/peers$size' && render -avs -gamma 0.5 < scene.r3d > render.avs" >/dev/null 2>&1
        fi
        i=$((i + 1))
    done
    o=$(median "$out/compare_old.txt")
    n=$(median "$out/compare_new.txt")
    if [ "$peers" = 1 ]; then
        r=$(median "$out/compare_r3d.txt")
        echo "| $size | $o | $n | $(ratio "$n" "$o") | $r | $(ratio "$o" "$r") | $(ratio "$n" "$r") |"
    else
        echo "| $size | $o | $n | $(ratio "$n" "$o") | - | - | - |"
    fi
done
