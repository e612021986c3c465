#!/bin/sh
# Times --shadows and --ao against the plain run and against the peers'
# shadows and ambient occlusion on the same scenes, in one run.
#
#   bench/light.sh [--pairs N] [--quick]
#
# Scenes: the 200-atom test molecule, villin_water (8867 atoms) and a packed
# molecule of 100,000 atoms, at 2000 and 4000 pixels square (4000 for the
# peers other than Tachyon only with the 200 atoms). Every pair of runs is
# taken in turn N times (default 3), a `sync` before each; the tables give
# the medians and the median of the pairs' ratios.
#   1. --shadows against the plain run, molray on all threads;
#   2. --shadows against Tachyon with shadows (-fullshade) on all threads, and
#      against PyMOL (ray_shadows) and POV-Ray on all threads; on one thread
#      against Raster3D with shadows;
#   3. --ao=128 against Tachyon's ambient occlusion with 64 samples
#      (-auto_skylight 0.7 -skylight_samples 64) on all threads, at 2000;
#   4. the bytes of --shadows --ao for MOLRAY_THREADS 1, 2, 3, 8 and 64;
#   5. the peak memory at 1,000,000 packed atoms with both options.
# The peers' scenes come from scene.py with --shadows: SCENE_PY, else the
# shared benchmark set's (../shared/bench/scene.py beside the tree), else
# bench/scene.py. --quick leaves out 4000 and the million atoms.
# MOLRAY=PROGRAM measures that program instead of building this tree's.
set -eu
# shellcheck source-path=SCRIPTDIR

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
runs=3
quick=0
take_options "bench/light.sh [--pairs N] [--quick]" "--pairs=runs --quick:quick=1" "$@"
bench_folders light
build_molray
scene_py=${SCENE_PY:-}
if [ -z "$scene_py" ]; then
    for candidate in "$root/../shared/bench/scene.py" "$root/../../shared/bench/scene.py" "$here/scene.py"; do
        if [ -f "$candidate" ] && grep -q -- '--shadows' "$candidate"; then
            scene_py=$candidate
            break
        fi
    done
fi
if [ -z "$scene_py" ]; then
    echo "bench/light.sh: no scene.py that takes --shadows (set SCENE_PY)" >&2
    exit 1
fi
if ! has_option "$molray" --shadows --ao; then
    echo "bench/light.sh: $molray has no --shadows or --ao" >&2
    exit 1
fi
for n in 100000 1000000; do packed_molecule "$n" "$mols/packed$n.mol"; done
has() { command -v "$1" >/dev/null 2>&1; }

echo "machine: $all cores usable, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "molray: $molray; scenes: $scene_py --shadows; $runs pairs of runs in turn, a sync before each"

# scene NAME FILE COUNT SIZE: the peers' scenes in a folder of their own,
# written when missing; sets dir.
scene() {
    dir="$out/scenes/$1-$4"
    if [ ! -s "$dir/scene.dat" ] || [ "$scene_py" -nt "$dir/scene.dat" ]; then
        python3 "$scene_py" "$2" "$4" "$4" "$dir" --atoms "$3" --shadows >"$out/scene.log"
    fi
}

list="mol200:$here/mol200.mol:200 villin_water:$here/villin_water.mol:8867 packed100000:$mols/packed100000.mol:100000"
sizes="2000 4000"
[ "$quick" = 1 ] && sizes=2000

echo
echo "| molecule | size | plain s | --shadows s | --shadows / plain | Tachyon shadows s | --shadows / Tachyon | PyMOL shadows s | POV-Ray s | molray 1 thread s | Raster3D shadows s | 1 thread / Raster3D |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
for entry in $list; do
    name=${entry%%:*}
    rest=${entry#*:}
    file=${rest%%:*}
    count=${rest#*:}
    for size in $sizes; do
        scene "$name" "$file" "$count" "$size"
        base="'$molray' --atoms=$count '/I$file' /W$size /H$size '/T$out/molray.tga'"
        pairs "$runs" "MOLRAY_THREADS=$all $base --shadows" "MOLRAY_THREADS=$all $base"
        lit=$a_secs plain=$b_secs lit_ratio=$pair_ratio
        tach=-
        tach_ratio=-
        if has tachyon; then
            pairs "$runs" "MOLRAY_THREADS=$all $base --shadows" \
                "cd '$dir' && tachyon scene.dat -fullshade -numthreads $all -format TARGA -o tachyon.tga"
            tach=$b_secs tach_ratio=$pair_ratio
        fi
        pymol_s=- pov_s=-
        if [ "$name" != packed100000 ] && { [ "$size" = 2000 ] || [ "$name" = mol200 ]; }; then
            if has pymol; then
                pairs 1 "" "cd '$dir' && PATH=/usr/bin:/bin pymol -cq -d 'set max_threads, $all' scene.pml"
                pymol_s=$b_secs
            fi
            if has povray; then
                pairs 1 "" "cd '$dir' && povray +Iscene.pov +Opovray.tga +FT +W$size +H$size +WT$all -D -GA"
                pov_s=$b_secs
            fi
        fi
        one=- r3d=- r3d_ratio=-
        if has render; then
            pairs "$runs" "MOLRAY_THREADS=1 $base --shadows" "cd '$dir' && render -avs -gamma 0.5 < scene.r3d > render.avs"
            one=$a_secs r3d=$b_secs r3d_ratio=$pair_ratio
        fi
        echo "| $name | $size | $plain | $lit | $lit_ratio | $tach | $tach_ratio | $pymol_s | $pov_s | $one | $r3d | $r3d_ratio |"
    done
done

echo
echo "| molecule | size | --ao=128 s | Tachyon AO 64 samples s | --ao=128 / Tachyon | --ao=128 peak KB | Tachyon peak KB |"
echo "|---|---|---|---|---|---|---|"
for entry in $list; do
    name=${entry%%:*}
    [ "$name" = mol200 ] && continue
    rest=${entry#*:}
    file=${rest%%:*}
    count=${rest#*:}
    scene "$name" "$file" "$count" 2000
    tach=""
    has tachyon && tach="cd '$dir' && tachyon scene.dat -fullshade -numthreads $all -auto_skylight 0.7 -skylight_samples 64 -format TARGA -o tachyon-ao.tga"
    pairs "$runs" "MOLRAY_THREADS=$all '$molray' --atoms=$count '/I$file' /W2000 /H2000 '/T$out/molray.tga' --ao=128" "$tach"
    echo "| $name | 2000 | $a_secs | $b_secs | $pair_ratio | $a_kb | $b_kb |"
done

echo
echo "| threads | villin_water 1000 x 1000 --shadows --ao, bytes as 1 thread's |"
echo "|---|---|"
args="--atoms=8867 '/I$here/villin_water.mol' /W1000 /H1000 --shadows --ao"
timed "MOLRAY_THREADS=1 '$molray' $args '/T$out/one.tga'" || true
for n in 2 3 8 64; do
    timed "MOLRAY_THREADS=$n '$molray' $args '/T$out/many.tga'" || true
    if cmp -s "$out/one.tga" "$out/many.tga"; then same=same; else same=DIFFERENT; fi
    echo "| $n | $same |"
done

if [ "$quick" = 0 ]; then
    echo
    echo "| 1,000,000 packed atoms, 2000 x 2000, all threads | s | peak KB |"
    echo "|---|---|---|"
    big="--atoms=1000000 '/I$mols/packed1000000.mol' /W2000 /H2000 '/T$out/molray.tga'"
    for opts in "" "--shadows" "--ao" "--shadows --ao" "--shadows --ao=128"; do
        if timed "MOLRAY_THREADS=$all '$molray' $big $opts"; then
            echo "| ${opts:-plain} | $secs | $kb |"
        else
            echo "| ${opts:-plain} | $(failure "$run_status") | |"
        fi
    done
fi
