#!/bin/sh
# Times molray's culled search against the exhaustive reference build, and
# against other renderers of the same scene where they are installed.
#
#   bench/run.sh [--quick]
#
# Builds two release programs under build/ (bench: as shipped; bench-exhaustive:
# with MOLRAY_EXHAUSTIVE_SEARCH, every sphere tested for every pixel), renders
# mol200.mol, mol20.mol and one_atom.mol at 400, 2000 and 4000 pixels square
# with both, checks that both give the same bytes, and prints wall time (best
# of several runs for the fast builds), peak memory and the ratios, all
# measured in this run. --quick leaves out the exhaustive 4000 x 4000 renders
# (about a minute and a half each). Needs GNU time (apt-get install time);
# the other renderers are Debian's raster3d, tachyon-bin-nox and povray.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out="$root/build/bench-out"
quick=0
[ "${1:-}" = "--quick" ] && quick=1

if [ ! -x /usr/bin/time ]; then
    echo "bench/run.sh needs GNU time: apt-get install time" >&2
    exit 1
fi

mkdir -p "$out"
for kind in bench bench-exhaustive; do
    extra=""
    [ "$kind" = bench-exhaustive ] && extra="-DMOLRAY_EXHAUSTIVE_SEARCH=ON"
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$root/build/$kind" -DCMAKE_BUILD_TYPE=Release -DMOLRAY_TESTS=OFF $extra >/dev/null
    cmake --build "$root/build/$kind" -j4 >/dev/null
done
culled="$root/build/bench/molray"
exhaustive="$root/build/bench-exhaustive/molray"

# measure RUNS PROGRAM ARGS...: sets secs (best wall time) and kb (peak memory).
measure() {
    runs=$1
    shift
    secs=""
    kb=0
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -o "$out/time.txt" -f "%e %M" "$@" >/dev/null 2>&1 </dev/null
        read -r s k <"$out/time.txt"
        if [ -z "$secs" ] || awk "BEGIN { exit !($s < $secs) }"; then secs=$s; fi
        [ "$k" -gt "$kb" ] && kb=$k
        i=$((i + 1))
    done
}

ratio() { awk "BEGIN { if ($2 > 0) printf \"%.1f\", $1 / $2; else print \"-\" }"; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
echo "| molecule | size | culled s | culled peak KB | exhaustive s | exhaustive peak KB | speed-up | same bytes |"
echo "|---|---|---|---|---|---|---|---|"
for mol in mol200 mol20 one_atom; do
    for size in 400 2000 4000; do
        args="/I$here/$mol.mol /W$size /H$size"
        # shellcheck disable=SC2086
        measure 3 "$culled" $args "/T$out/culled.tga"
        c_secs=$secs
        c_kb=$kb
        eval "t_${mol}_${size}=$c_secs kb_${mol}_${size}=$c_kb"
        if [ "$quick" = 1 ] && [ "$size" = 4000 ]; then
            echo "| $mol | $size | $c_secs | $c_kb | - | - | - | - |"
            continue
        fi
        # shellcheck disable=SC2086
        measure 1 "$exhaustive" $args "/T$out/exhaustive.tga"
        same=no
        cmp -s "$out/culled.tga" "$out/exhaustive.tga" && same=yes
        eval "x_${mol}_${size}=$secs"
        echo "| $mol | $size | $c_secs | $c_kb | $secs | $kb | $(ratio "$secs" "$c_secs") | $same |"
    done
done

echo
echo "Targets, as ratios of this run:"
if [ "$quick" = 0 ] || [ -n "${x_mol200_2000:-}" ]; then
    echo "- exhaustive / culled, 200 atoms at 2000 x 2000: $(ratio "$x_mol200_2000" "$t_mol200_2000") (target at least 10)"
fi
echo "- peak memory at 4000 x 4000 minus that at 400 x 400, 200 atoms: $((kb_mol200_4000 - kb_mol200_400)) KB (target at most 1024)"
echo "- 200 atoms / one small atom, culled at 2000 x 2000: $(ratio "$t_mol200_2000" "$t_one_atom_2000") (target at most 2)"

# The other renderers on the 200-atom scene at 2000 x 2000, one thread each,
# no antialiasing; scene.py writes their inputs with molray's geometry.
echo
echo "| renderer (200 atoms, 2000 x 2000, one thread) | s | peak KB | / molray |"
echo "|---|---|---|---|"
echo "| molray (culled) | $t_mol200_2000 | $kb_mol200_2000 | 1.0 |"
peers="$out/peers"
python3 "$here/scene.py" "$here/mol200.mol" 2000 2000 "$peers" >/dev/null
if command -v render >/dev/null 2>&1; then
    measure 3 sh -c "render -avs -gamma 0.5 < '$peers/scene.r3d' > '$peers/render.avs'"
    echo "| Raster3D render | $secs | $kb | $(ratio "$secs" "$t_mol200_2000") |"
else
    echo "| Raster3D render | not installed (apt-get install raster3d) | | |"
fi
if command -v tachyon >/dev/null 2>&1; then
    measure 3 tachyon "$peers/scene.dat" -numthreads 1 -format TARGA -o "$peers/tachyon.tga"
    echo "| Tachyon | $secs | $kb | $(ratio "$secs" "$t_mol200_2000") |"
else
    echo "| Tachyon | not installed (apt-get install tachyon-bin-nox) | | |"
fi
if command -v povray >/dev/null 2>&1; then
    measure 1 povray "+I$peers/scene.pov" "+O$peers/povray.tga" +FT +W2000 +H2000 +WT1 -D -GA
    echo "| POV-Ray | $secs | $kb | $(ratio "$secs" "$t_mol200_2000") |"
else
    echo "| POV-Ray | not installed (apt-get install povray) | | |"
fi
