#!/bin/sh
# Times molray on molecules of 1,000 to 1,000,000 atoms against Tachyon (all
# threads) and Raster3D (one thread) on the same scenes, in one run.
#
#   bench/large.sh [--pairs N] [--max-atoms N] [--no-elements]
#
# The molecules: two real structures (bench/1hpv.mol, bench/villin_water.mol)
# and packed synthetic ones of 1,000, 10,000, 100,000 and 1,000,000 atoms,
# written by make_molecule.py into build/bench-molecules/ when missing. For
# each molecule at 2000 and 4000 pixels square: molray on all threads against
# Tachyon on all threads, and molray on one thread against Raster3D, each
# pair taken in turn N times (default 3) with a `sync` before every timed
# run; the medians, the median of the pairs' ratios and the peak memory.
# Then the set-up time (a 16 x 16 picture) and the cost of a pixel against
# the atom count. The column "drawn / Tachyon's" compares the pictures: the
# pixels that molray drew over those that Tachyon drew (coverage.py), about 1
# when both drew the same spheres. molray runs with --atoms=COUNT; with --elements=FILE too
# where it has that option (examples/elements.dat, and scene.py gives the
# peers the same table), unless --no-elements.
#
# MOLRAY=PROGRAM measures that program instead of building this tree's; a
# run that takes more than BENCH_TIMEOUT seconds (default 600) is ended and
# reported.
# Options that the program does not have are reported and left out. Needs
# GNU time, python3, and Debian's tachyon-bin-nox and raster3d for the peers.
set -eu
# shellcheck source-path=SCRIPTDIR

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
runs=3
max_atoms=1000000
with_elements=1
take_options "bench/large.sh [--pairs N] [--max-atoms N] [--no-elements]" \
    "--pairs=runs --max-atoms=max_atoms --no-elements:with_elements=0" "$@"
if [ ! -x /usr/bin/time ]; then
    echo "bench/large.sh needs GNU time: apt-get install time" >&2
    exit 1
fi
bench_folders large
build_molray

has_atoms=0
has_option "$molray" --atoms=200 && has_atoms=1
has_elements=0
table="$root/examples/elements.dat"
if [ "$with_elements" = 1 ] && [ -f "$table" ] && has_option "$molray" "--elements=$table"; then
    has_elements=1
fi
has_tachyon=0
command -v tachyon >/dev/null 2>&1 && has_tachyon=1
has_r3d=0
command -v render >/dev/null 2>&1 && has_r3d=1

echo "machine: $all cores usable, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "molray: $molray; $runs pairs of runs in turn, a sync before each"
[ "$has_atoms" = 1 ] || echo "molray has no --atoms: it would draw only the first 200 atoms, so it is not timed here; the peers are"
[ "$with_elements" = 0 ] && echo "--no-elements: the element table is left out"
if [ "$with_elements" = 1 ] && [ "$has_elements" = 0 ]; then
    echo "molray has no --elements (or there is no examples/elements.dat): only the default element table is timed"
fi
[ "$has_tachyon" = 1 ] || echo "Tachyon is not installed (apt-get install tachyon-bin-nox): not timed"
[ "$has_r3d" = 1 ] || echo "Raster3D is not installed (apt-get install raster3d): not timed"

# The molecules, as NAME:FILE lines; the synthetic ones are written once.
list="1hpv:$here/1hpv.mol villin_water:$here/villin_water.mol"
for n in 1000 10000 100000 1000000; do
    [ "$n" -le "$max_atoms" ] || continue
    f="$mols/packed$n.mol"
    packed_molecule "$n" "$f"
    list="$list packed$n:$f"
done

# scene NAME FILE COUNT SIZE TABLE: the peers' scenes (Tachyon, Raster3D)
# for that picture, in a folder of their own, written when missing; sets dir
# and spheres (the number of atoms drawn).
scene() {
    dir="$out/scenes/$1-$5-$4"
    stale=0
    for source in "$here/scene.py" "$2" "$table"; do
        [ "$source" -nt "$dir/scene.dat" ] && stale=1
    done
    if [ ! -s "$dir/scene.dat" ] || [ "$stale" = 1 ]; then
        el=""
        [ "$5" = elements ] && el="--elements $table"
        # shellcheck disable=SC2086
        python3 "$here/scene.py" "$2" "$4" "$4" "$dir" --atoms "$3" --peers tachyon,r3d $el >"$out/scene.log"
        sed -n 's/.*, \([0-9]*\) spheres,.*/\1/p' "$out/scene.log" >"$dir/spheres"
    fi
    spheres=$(cat "$dir/spheres")
}

echo
echo "| molecule | atoms | element table | size | molray all s | Tachyon all s | molray / Tachyon | molray 1 s | Raster3D s | molray 1 / Raster3D | molray all peak KB | Tachyon peak KB | drawn / Tachyon's |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
: >"$out/costs.txt"
tables=default
[ "$has_elements" = 1 ] && tables="default elements"
for entry in $list; do
    name=${entry%%:*}
    file=${entry#*:}
    count=$(awk 'END { print NR }' "$file")
    for tab in $tables; do
        opts="--atoms=$count"
        [ "$tab" = elements ] && opts="$opts --elements='$table'"
        for size in 2000 4000; do
            scene "$name" "$file" "$count" "$size" "$tab"
            m_all="" m_one="" tach="" r3d=""
            if [ "$has_atoms" = 1 ]; then
                m_all="MOLRAY_THREADS=$all '$molray' $opts '/I$file' /W$size /H$size '/T$out/molray.tga'"
                m_one="MOLRAY_THREADS=1 '$molray' $opts '/I$file' /W$size /H$size '/T$out/molray.tga'"
            fi
            [ "$has_tachyon" = 1 ] && tach="cd '$dir' && tachyon scene.dat -numthreads $all -format TARGA -o tachyon.tga"
            r3d_note=""
            if [ "$has_r3d" = 1 ] && [ "$spheres" -le 200000 ]; then
                r3d="cd '$dir' && render -avs -gamma 0.5 < scene.r3d > render.avs"
            elif [ "$has_r3d" = 1 ]; then
                r3d_note="not run (it stops at 200,000 objects)"
            fi
            rm -f "$out/molray.tga" "$dir/tachyon.tga"
            pairs "$runs" "$m_all" "$tach"
            all_secs=$a_secs all_kb=$a_kb tach_secs=$b_secs tach_kb=$b_kb all_ratio=$pair_ratio
            drawn=-
            if [ -s "$out/molray.tga" ] && [ -s "$dir/tachyon.tga" ]; then
                drawn=$(python3 "$here/coverage.py" "$out/molray.tga" "$dir/tachyon.tga")
                # The two sample the same points: a picture with less drawn than
                # Tachyon's is not that of the whole molecule, and its time is no
                # measure of it.
                if awk "BEGIN { exit !($drawn < 0.99 || $drawn > 1.01) }"; then
                    drawn="$drawn, not the same picture"
                fi
            fi
            pairs "$runs" "$m_one" "$r3d"
            r3d_secs=$b_secs
            [ -n "$r3d_note" ] && r3d_secs=$r3d_note
            echo "| $name | $count | $tab | $size | $all_secs | $tach_secs | $all_ratio | $a_secs | $r3d_secs | $pair_ratio | $all_kb | $tach_kb | $drawn |"
            echo "$name $count $tab $size $all_secs $a_secs $all_kb $a_kb" >>"$out/costs.txt"
        done
    done
done

[ "$has_atoms" = 1 ] || exit 0

# Set-up against the atom count: a 16 x 16 picture is almost all reading,
# binding, placing and the culling's set-up; the cost of a pixel is the rest
# of a run's time over its pixels (4 M at 2000, 16 M at 4000). At 4000 the
# front atoms come up to the eye, so a pixel there is not a pixel at 2000.
echo
echo "| molecule | atoms | element table | set-up s, 1 thread | set-up s, all | ns a pixel, 1 thread, 2000 / 4000 | ns a pixel, all, 2000 / 4000 | peak KB 1 thread, 4000 | peak KB all, 4000 |"
echo "|---|---|---|---|---|---|---|---|---|"
# pixel_ns SECS SETUP PIXELS
pixel_ns() { awk "BEGIN { if (\"$1\" ~ /^[0-9.]+$/ && \"$2\" ~ /^[0-9.]+$/) printf \"%.1f\", ($1 - $2) * 1e9 / $3; else print \"-\" }"; }
while read -r name count tab size all_secs one_secs all_kb one_kb; do
    if [ "$size" = 2000 ]; then
        all_2000=$all_secs one_2000=$one_secs
        continue
    fi
    opts="--atoms=$count"
    [ "$tab" = elements ] && opts="$opts --elements='$table'"
    file=$here/$name.mol
    [ -f "$file" ] || file=$mols/$name.mol
    small="'$molray' $opts '/I$file' /W16 /H16 '/T$out/molray.tga'"
    pairs "$runs" "MOLRAY_THREADS=1 $small" "MOLRAY_THREADS=$all $small"
    one="$(pixel_ns "$one_2000" "$a_secs" 4e6) / $(pixel_ns "$one_secs" "$a_secs" 16e6)"
    every="$(pixel_ns "$all_2000" "$b_secs" 4e6) / $(pixel_ns "$all_secs" "$b_secs" 16e6)"
    echo "| $name | $count | $tab | $a_secs | $b_secs | $one | $every | $one_kb | $all_kb |"
done <"$out/costs.txt"
