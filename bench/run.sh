#!/bin/sh
# Times molray against its exhaustive reference search and against other
# renderers of the same scene, on one thread and on all of them.
#
#   bench/run.sh [--quick] [--small]
#
# Builds a release program under build/bench and runs it as shipped and with
# MOLRAY_SEARCH=exhaustive (every sphere tested for every pixel), renders
# mol200.mol, mol20.mol and one_atom.mol at 400, 2000 and 4000 pixels square
# with both, checks that both give the same bytes, and prints wall time (median
# of seven runs for the fast programs), peak memory and the ratios, all measured
# in this run. molray runs with MOLRAY_THREADS=1 and with every core the
# process may use; the other renderers likewise where they have threads.
# --quick leaves out the exhaustive 2000 and 4000 renders (a minute and more
# each). Then it runs bench/large.sh (molecules of up to a million atoms) and,
# where the program has --png and --antialias, bench/figures.sh (the figure
# options); --small leaves them out. Every timed run follows a `sync`. Needs GNU time (apt-get install time); the other renderers are
# Debian's raster3d, tachyon-bin-nox, povray and pymol (run with /usr/bin first
# in PATH, so that its wrapper finds the system Python).
set -eu
# shellcheck source-path=SCRIPTDIR

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
quick=0
small=0
take_options "bench/run.sh [--quick] [--small]" "--quick:quick=1 --small:small=1" "$@"

if [ ! -x /usr/bin/time ]; then
    echo "bench/run.sh needs GNU time: apt-get install time" >&2
    exit 1
fi

bench_folders ""
cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DMOLRAY_TESTS=OFF >/dev/null
cmake --build "$root/build/bench" -j4 >/dev/null
culled="$root/build/bench/molray"

# measure RUNS PROGRAM ARGS...: sets secs (median wall time, to the
# millisecond: GNU time's hundredths are too coarse for a tenth of a second)
# and kb (peak memory).
measure() {
    runs=$1
    shift
    kb=0
    : >"$out/times.txt"
    i=0
    while [ "$i" -lt "$runs" ]; do
        # Another program's write-back would otherwise land in this run's sync.
        sync
        start=$(date +%s%N)
        /usr/bin/time -o "$out/time.txt" -f "%M" "$@" >/dev/null 2>&1 </dev/null
        end=$(date +%s%N)
        echo $(((end - start) / 1000)) >>"$out/times.txt"
        read -r k <"$out/time.txt"
        [ "$k" -gt "$kb" ] && kb=$k
        i=$((i + 1))
    done
    secs=$(sort -n "$out/times.txt" | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1e6 }')
}

echo "machine: $all cores usable, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
echo "| molecule | size | threads | molray s | peak KB | exhaustive s (1 thread) | speed-up | same bytes |"
echo "|---|---|---|---|---|---|---|---|"
for mol in mol200 mol20 one_atom; do
    for size in 400 2000 4000; do
        args="/I$here/$mol.mol /W$size /H$size"
        for threads in 1 "$all"; do
            # shellcheck disable=SC2086
            measure 7 env MOLRAY_THREADS="$threads" "$culled" $args "/T$out/culled.tga"
            c_secs=$secs
            c_kb=$kb
            tag=all
            [ "$threads" = 1 ] && tag=one
            eval "t_${tag}_${mol}_${size}=$c_secs kb_${tag}_${mol}_${size}=$c_kb"
            # The reference takes a minute and a half at 4000 x 4000.
            if [ "$threads" != 1 ] || [ "$size" = 4000 ] || { [ "$quick" = 1 ] && [ "$size" != 400 ]; }; then
                echo "| $mol | $size | $threads | $c_secs | $c_kb | - | - | - |"
                continue
            fi
            # shellcheck disable=SC2086
            measure 1 env MOLRAY_THREADS=1 MOLRAY_SEARCH=exhaustive "$culled" $args "/T$out/exhaustive.tga"
            same=no
            cmp -s "$out/culled.tga" "$out/exhaustive.tga" && same=yes
            echo "| $mol | $size | $threads | $c_secs | $c_kb | $secs | $(ratio "$secs" "$c_secs") | $same |"
        done
    done
done

# The other renderers on the 200-atom scene, no antialiasing; scene.py writes
# their inputs with molray's geometry.
peer_row() {  # NAME THREADS SECS2000 KB2000 SECS4000 KB4000
    m1=$(eval echo "\$t_$7_mol200_2000")
    m4=$(eval echo "\$t_$7_mol200_4000")
    echo "| $1 | $2 | $3 | $4 | $(ratio "$m1" "$3") | $5 | $6 | $(ratio "$m4" "$5") |"
}
echo
echo "| renderer (200 atoms) | threads | 2000 s | 2000 peak KB | molray / it, 2000 | 4000 s | 4000 peak KB | molray / it, 4000 |"
echo "|---|---|---|---|---|---|---|---|"
peer_row "molray" 1 "$t_one_mol200_2000" "$kb_one_mol200_2000" "$t_one_mol200_4000" "$kb_one_mol200_4000" one
peer_row "molray" "$all" "$t_all_mol200_2000" "$kb_all_mol200_2000" "$t_all_mol200_4000" "$kb_all_mol200_4000" all
for size in 2000 4000; do
    python3 "$here/scene.py" "$here/mol200.mol" "$size" "$size" "$out/peers$size" >/dev/null
done
# peer KEY NAME THREADS TAG COMMAND-WITH-@SIZE@...: times it at both sizes in
# its scene's folder, keeps the times as KEY_2000 and KEY_4000, and prints
# its row against molray with TAG's thread count.
peer() {
    key=$1 name=$2 threads=$3 tag=$4
    shift 4
    for size in 2000 4000; do
        cmd=$(echo "$*" | sed "s/@SIZE@/$size/g")
        measure 7 sh -c "cd '$out/peers$size' && $cmd"
        eval "${key}_$size=$secs ${key}_kb_$size=$kb"
    done
    peer_row "$name" "$threads" "$(eval echo "\$${key}_2000")" "$(eval echo "\$${key}_kb_2000")" \
        "$(eval echo "\$${key}_4000")" "$(eval echo "\$${key}_kb_4000")" "$tag"
}
# The two peers of the goals, by the commands that the goals' pairs of runs
# below take again; empty when not installed.
r3d_cmd=""
tachall_cmd=""
if command -v render >/dev/null 2>&1; then
    r3d_cmd="render -avs -gamma 0.5 < scene.r3d > render.avs"
    peer r3d "Raster3D render" 1 one "$r3d_cmd"
else
    echo "| Raster3D render | not installed (apt-get install raster3d) | | | | | | |"
fi
if command -v tachyon >/dev/null 2>&1; then
    peer tach1 "Tachyon" 1 one "tachyon scene.dat -numthreads 1 -format TARGA -o tachyon.tga"
    tachall_cmd="tachyon scene.dat -numthreads $all -format TARGA -o tachyon.tga"
    peer tachall "Tachyon" "$all" all "$tachall_cmd"
else
    echo "| Tachyon | not installed (apt-get install tachyon-bin-nox) | | | | | | |"
fi
if command -v pymol >/dev/null 2>&1; then
    peer pymol "PyMOL" "$all" all "PATH=/usr/bin:/bin pymol -cq -d 'set max_threads, $all' scene.pml"
else
    echo "| PyMOL | not installed (apt-get install pymol) | | | | | | |"
fi
if command -v povray >/dev/null 2>&1; then
    peer pov "POV-Ray" "$all" all "povray +Iscene.pov +Opovray.tga +FT +W@SIZE@ +H@SIZE@ +WT$all -D -GA"
else
    echo "| POV-Ray | not installed (apt-get install povray) | | | | | | |"
fi

# alternate RUNS FIRST SECOND (measure's variables are global, so these have
# names of their own): sets alternated, the median of the ratios
# FIRST / SECOND over RUNS pairs of runs of the two shell commands in turn,
# so that a load that comes and goes on the machine falls on both alike.
alternate() {
    alt_runs=$1 first=$2 second=$3
    : >"$out/pairs.txt"
    pair=0
    while [ "$pair" -lt "$alt_runs" ]; do
        measure 1 sh -c "$first"
        first_secs=$secs
        measure 1 sh -c "$second"
        ratio "$first_secs" "$secs" >>"$out/pairs.txt"
        echo >>"$out/pairs.txt"
        pair=$((pair + 1))
    done
    alternated=$(sort -n "$out/pairs.txt" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
}
pairs=9
# molray_at SIZE THREADS: the command that renders the 200-atom scene.
molray_at() { echo "MOLRAY_THREADS=$2 '$culled' '/I$here/mol200.mol' /W$1 /H$1 '/T$out/culled.tga'"; }
alternate "$pairs" "$(molray_at 4000 1)" "$(molray_at 2000 1)"
alt_sizes=$alternated
alternate "$pairs" "$(molray_at 400 "$all")" "$(molray_at 400 1)"
alt_400=$alternated
for size in 2000 4000; do
    alt_r3d=-
    alt_tach=-
    if [ -n "$r3d_cmd" ]; then
        alternate "$pairs" "$(molray_at "$size" 1)" "cd '$out/peers$size' && $r3d_cmd"
        alt_r3d=$alternated
    fi
    if [ -n "$tachall_cmd" ]; then
        alternate "$pairs" "$(molray_at "$size" "$all")" "cd '$out/peers$size' && $tachall_cmd"
        alt_tach=$alternated
    fi
    eval "alt_r3d_$size=$alt_r3d alt_tach_$size=$alt_tach"
done

echo
echo "Goals, as ratios of this run (molray's time / the other's; below 1.0 molray is faster), from the"
echo "medians above and, after the semicolon, the median of $pairs pairs of runs of the two in turn:"
for size in 2000 4000; do
    echo "- $size, one thread: molray / Raster3D $(ratio "$(eval echo "\$t_one_mol200_$size")" "$(eval echo "\${r3d_$size:-0}")"); $(eval echo "\$alt_r3d_$size") (goal at most 1.0)"
    echo "- $size, all threads: molray / Tachyon $(ratio "$(eval echo "\$t_all_mol200_$size")" "$(eval echo "\${tachall_$size:-0}")"); $(eval echo "\$alt_tach_$size") (goal below 1.0)"
done
echo "- 4000 / 2000, 200 atoms: one thread $(ratio "$t_one_mol200_4000" "$t_one_mol200_2000"); $alt_sizes, all threads $(ratio "$t_all_mol200_4000" "$t_all_mol200_2000") (goal at most 4.5)"
echo "- 400 x 400, 200 atoms, all threads / one thread: $(ratio "$t_all_mol200_400" "$t_one_mol200_400"); $alt_400 (goal at most 1.0)"
echo "- one small atom, 2000, one thread: $t_one_one_atom_2000 s"
echo "- peak memory at 4000 minus 400, 200 atoms: one thread $((kb_one_mol200_4000 - kb_one_mol200_400)) KB, all threads $((kb_all_mol200_4000 - kb_all_mol200_400)) KB"

[ "$small" = 1 ] && exit 0
export MOLRAY="$culled"
echo
echo "## Large molecules"
echo
"$here/large.sh"
echo
echo "## Figures"
echo
# probe OPTION: whether the program takes it (an unknown option ends the run
# with status 1).
probe() { "$culled" "$1" "/I$here/one_atom.mol" /W4 /H4 "/T$out/probe.tga" >/dev/null 2>&1 </dev/null; }
if [ ! -f "$here/figures.sh" ]; then
    echo "bench/figures.sh is not in this tree: the figure options are not timed"
elif ! probe --png || ! probe --antialias=3; then
    echo "this molray has no --png or no --antialias: the figure options are not timed"
else
    "$here/figures.sh" "$culled"
fi
