#!/bin/sh
# The one-thread goals of the large molecules for two molray programs in one
# run: for each cell, OLD, NEW and Raster3D's `render` on the same scene in
# turn, each run after a `sync`, RUNS rounds (default 7); prints the medians
# and the medians of the rounds' ratios, so that a change is weighed against
# the peer under the same load.
#
#   bench/one_thread.sh OLD NEW [RUNS]
#
# The cells: the 200-atom scene, villin_water and the packed molecules of
# 10,000 and 100,000 atoms (written by make_molecule.py as large.sh writes
# them), at 2000 and 4000, with the default element table and with
# examples/elements.dat. Needs GNU time, python3 and Debian's raster3d.
set -eu
# shellcheck source-path=SCRIPTDIR

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out="$root/build/bench-out/one_thread"
mols="$root/build/bench-molecules"
old=$1
new=$2
runs=${3:-7}
mkdir -p "$out" "$mols"
# shellcheck source=lib.sh
. "$here/lib.sh"
table="$root/examples/elements.dat"
command -v render >/dev/null 2>&1 || { echo "bench/one_thread.sh needs raster3d's render" >&2; exit 1; }

for n in 10000 100000; do
    f="$mols/packed$n.mol"
    if [ ! -s "$f" ] || [ "$here/make_molecule.py" -nt "$f" ]; then
        python3 "$here/make_molecule.py" "$n" "$f.part" && mv "$f.part" "$f"
    fi
done

echo "| molecule | element table | size | old s | new s | Raster3D s | new / old | old / Raster3D | new / Raster3D |"
echo "|---|---|---|---|---|---|---|---|---|"
for entry in "mol200:$here/mol200.mol" "villin_water:$here/villin_water.mol" "packed10000:$mols/packed10000.mol" \
    "packed100000:$mols/packed100000.mol"; do
    name=${entry%%:*}
    file=${entry#*:}
    count=$(awk 'END { print NR }' "$file")
    for tab in default elements; do
        [ "$name" = mol200 ] && [ "$tab" = elements ] && continue
        opts=""
        [ "$name" != mol200 ] && opts="--atoms=$count"
        [ "$tab" = elements ] && opts="$opts --elements='$table'"
        for size in 2000 4000; do
            dir="$out/scenes/$name-$tab-$size"
            if [ ! -s "$dir/scene.r3d" ]; then
                el=""
                [ "$tab" = elements ] && el="--elements $table"
                # shellcheck disable=SC2086
                python3 "$here/scene.py" "$file" "$size" "$size" "$dir" --atoms "$count" --peers r3d $el >/dev/null
            fi
            : >"$out/old.txt"
            : >"$out/new.txt"
            : >"$out/r3d.txt"
            : >"$out/new_old.txt"
            : >"$out/old_r3d.txt"
            : >"$out/new_r3d.txt"
            r3d_failed=""
            round=0
            while [ "$round" -lt "$runs" ]; do
                timed "MOLRAY_THREADS=1 '$old' $opts '/I$file' /W$size /H$size '/T$out/molray.tga'"
                so=$secs
                timed "MOLRAY_THREADS=1 '$new' $opts '/I$file' /W$size /H$size '/T$out/molray.tga'"
                sn=$secs
                echo "$so" >>"$out/old.txt"
                echo "$sn" >>"$out/new.txt"
                ratio "$sn" "$so" >>"$out/new_old.txt" && echo >>"$out/new_old.txt"
                if [ -z "$r3d_failed" ]; then
                    if timed "cd '$dir' && render -avs -gamma 0.5 < scene.r3d > render.avs"; then
                        echo "$secs" >>"$out/r3d.txt"
                        ratio "$so" "$secs" >>"$out/old_r3d.txt" && echo >>"$out/old_r3d.txt"
                        ratio "$sn" "$secs" >>"$out/new_r3d.txt" && echo >>"$out/new_r3d.txt"
                    else
                        r3d_failed=$(failure "$run_status")
                    fi
                fi
                round=$((round + 1))
            done
            r3d=$(median "$out/r3d.txt")
            [ -n "$r3d_failed" ] && r3d=$r3d_failed
            echo "| $name | $tab | $size | $(median "$out/old.txt") | $(median "$out/new.txt") | $r3d |" \
                "$(median "$out/new_old.txt") | $(median "$out/old_r3d.txt") | $(median "$out/new_r3d.txt") |"
        done
    done
done
