#!/bin/sh
# Times the figure options against the plain run, on all threads, in pairs
# of runs taken in turn with a sync before each (so that a load on the
# machine, or another program's write-back, falls on both alike), and
# prints the medians and the median of the ratios of the pairs:
#   - --png against the Targa run at 4000 x 4000, and the PNG file's size
#     against ImageMagick's default PNG of the same picture (convert x.tga
#     x.png), on the 200-atom scene and on examples/gdp.mol on white;
#   - --antialias=3 against the plain run at 2000 x 2000 (200 atoms), and
#     against Tachyon with -aasamples 8 on all threads on the same scene,
#     where Tachyon is installed.
#
#   bench/figures.sh [MOLRAY] [PAIRS]
#
# MOLRAY defaults to build/bench/molray, PAIRS to 9. Needs GNU time, and
# ImageMagick's convert for the sizes.
set -eu
# shellcheck source-path=SCRIPTDIR

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
bench_folders figures
molray=${1:-$root/build/bench/molray}
runs=${2:-9}

size_of() { wc -c <"$1" | tr -d ' '; }

echo "PNG at 4000 x 4000 on $all threads, $runs pairs"
echo
echo "| scene | Targa s | PNG s | PNG / Targa |"
echo "|---|---|---|---|"
mol200="/I$here/mol200.mol"
gdp="/I$root/examples/gdp.mol /C$root/examples/paper.dat"
pair "mol200" "'$molray' $mol200 /W4000 /H4000 /T$out/m.tga" "'$molray' $mol200 /W4000 /H4000 --png /T$out/m.png"
pair "gdp on white" "'$molray' $gdp /W4000 /H4000 /T$out/g.tga" "'$molray' $gdp /W4000 /H4000 --png /T$out/g.png"
echo
if command -v convert >/dev/null 2>&1; then
    echo "| scene | molray --png bytes | convert x.tga x.png bytes | molray / convert |"
    echo "|---|---|---|---|"
    for scene in m g; do
        convert "$out/$scene.tga" "$out/$scene-convert.png"
        ours=$(size_of "$out/$scene.png")
        theirs=$(size_of "$out/$scene-convert.png")
        echo "| $scene | $ours | $theirs | $(echo "$ours $theirs" | awk '{ printf "%.3f", $1 / $2 }') |"
    done
    echo
fi

echo "--antialias=3 at 2000 x 2000 on $all threads, $runs pairs"
echo
echo "| against | it s | --antialias=3 s | --antialias=3 / it |"
echo "|---|---|---|---|"
pair "molray, plain" "'$molray' $mol200 /W2000 /H2000 /T$out/p.tga" \
    "'$molray' $mol200 /W2000 /H2000 --antialias=3 /T$out/a.tga"
if command -v tachyon >/dev/null 2>&1; then
    python3 "$here/scene.py" "$here/mol200.mol" 2000 2000 "$out/peers2000" >/dev/null
    pair "Tachyon -aasamples 8" \
        "cd '$out/peers2000' && tachyon scene.dat -numthreads $all -aasamples 8 -format TARGA -o tachyon.tga" \
        "'$molray' $mol200 /W2000 /H2000 --antialias=3 /T$out/a.tga"
fi
