#!/bin/sh
# Times the options that finish a figure against the runs without them, on
# all threads, in pairs of runs taken in turn with a sync before each, at
# 2000 x 2000 and 4000 x 4000, on the 200-atom scene and a packed molecule of
# 100,000 atoms (bench/make_molecule.py), and prints the medians and the
# median of the pairs' ratios:
#   - --ortho against the perspective run;
#   - --fog against the plain run;
#   - --outline against the plain run, and --outline --antialias=3 against
#     --antialias=3;
#   - --transparent --png against --png, and the PNG file's size against
#     ImageMagick's PNG of the same 32-bit pixels (convert x.tga x.png);
#   - Tachyon with all threads on the same scene with --ortho --fog
#     (bench/scene.py's, or $SCENE_PY's), where Tachyon is installed,
#     against molray --ortho --fog.
# Then checks that 1, 2, 3, 8 and 64 threads give the same bytes with every
# option at once.
#
#   bench/finish.sh [MOLRAY] [PAIRS]
#
# MOLRAY defaults to build/bench/molray, PAIRS to 7. Needs GNU time.
set -eu
# shellcheck source-path=SCRIPTDIR

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
bench_folders finish
molray=${1:-$root/build/bench/molray}
runs=${2:-7}

packed="$mols/packed100000.mol"
packed_molecule 100000 "$packed"

echo "On $all threads, $runs pairs in turn; medians"
echo
echo "| run | without s | with s | with / without |"
echo "|---|---|---|---|"
for size in 2000 4000; do
    for scene in mol200 packed100000; do
        if [ "$scene" = mol200 ]; then m="/I$here/mol200.mol"; else m="/I$packed --atoms=100000"; fi
        base="'$molray' $m /W$size /H$size"
        pair "$scene $size: --ortho" "$base /T$out/p.tga" "$base --ortho /T$out/o.tga"
        pair "$scene $size: --fog" "$base /T$out/p.tga" "$base --fog /T$out/f.tga"
        pair "$scene $size: --outline" "$base /T$out/p.tga" "$base --outline /T$out/l.tga"
        pair "$scene $size: --outline --antialias=3" "$base --antialias=3 /T$out/a.tga" \
            "$base --antialias=3 --outline /T$out/la.tga"
        pair "$scene $size: --transparent --png" "$base --png /T$out/p.png" "$base --png --transparent /T$out/t.png"
    done
done
echo

if command -v convert >/dev/null 2>&1; then
    echo "| picture | molray --png bytes | convert x.tga x.png bytes | molray / convert |"
    echo "|---|---|---|---|"
    for scene in mol200 gdp; do
        if [ "$scene" = mol200 ]; then m="/I$here/mol200.mol"; else m="/I$root/examples/gdp.mol --outline=2"; fi
        "$molray" $m /W4000 /H4000 --transparent /T"$out/t.tga" >/dev/null
        "$molray" $m /W4000 /H4000 --transparent --png /T"$out/t.png" >/dev/null
        convert "$out/t.tga" "$out/t-convert.png"
        ours=$(wc -c <"$out/t.png" | tr -d ' ')
        theirs=$(wc -c <"$out/t-convert.png" | tr -d ' ')
        echo "| $scene, alpha | $ours | $theirs | $(echo "$ours $theirs" | awk '{ printf "%.3f", $1 / $2 }') |"
    done
    echo
fi

# The peers' scenes with a parallel camera and fog need a scene.py that
# writes them; SCENE_PY names another one.
scene_py=${SCENE_PY:-$here/scene.py}
if command -v tachyon >/dev/null 2>&1 && python3 "$scene_py" --help 2>/dev/null | grep -q -- --ortho; then
    echo "| against | it s | molray --ortho --fog s | molray / it |"
    echo "|---|---|---|---|"
    for size in 2000 4000; do
        python3 "$scene_py" "$here/mol200.mol" "$size" "$size" "$out/peers$size" --ortho --fog >/dev/null
        pair "Tachyon, mol200 $size" \
            "cd '$out/peers$size' && tachyon scene.dat -numthreads $all -format TARGA -o tachyon.tga" \
            "'$molray' /I$here/mol200.mol /W$size /H$size --ortho --fog /T$out/of.tga"
    done
    echo
fi

echo "Bytes for 1, 2, 3, 8 and 64 threads, every option at once (packed 100,000 atoms, 1000 x 800):"
every="/I$packed --atoms=100000 /W1000 /H800 /Y30 --centre --fit --zoom=90 --ortho --fog=60 --outline=2"
every="$every --antialias=2 --transparent --png"
for threads in 1 2 3 8 64; do
    MOLRAY_THREADS=$threads "$molray" $every /T"$out/threads$threads.png" >/dev/null
done
same=yes
for threads in 2 3 8 64; do cmp -s "$out/threads1.png" "$out/threads$threads.png" || same=no; done
echo "identical: $same"
