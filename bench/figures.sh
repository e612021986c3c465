#!/bin/sh
# Times the options for figures on the 200-atom scene, all threads, in one
# run: --antialias=3 at 2000 x 2000 against the plain render and against
# Tachyon with -aasamples 8, and --png at 4000 x 4000 against the Targa
# render, with the PNG file's size against ImageMagick's default
# `convert x.tga x.png` of the same picture.
#
#   bench/figures.sh [--pairs N]
#
# Each pair is taken in turn N times (default 7) with a `sync` before every
# timed run. MOLRAY=PROGRAM measures that program instead of building this
# tree's; options that it does not have are reported and left out. Needs GNU
# time and python3; Tachyon (tachyon-bin-nox) and ImageMagick (imagemagick)
# for their rows.
set -eu
# shellcheck source-path=SCRIPTDIR

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out="$root/build/bench-out/figures"
runs=7
if [ "${1:-}" = "--pairs" ]; then
    runs=$2
fi
if [ ! -x /usr/bin/time ]; then
    echo "bench/figures.sh needs GNU time: apt-get install time" >&2
    exit 1
fi
mkdir -p "$out"
# shellcheck source=lib.sh
. "$here/lib.sh"
build_molray
all=$(nproc)
mol="$here/mol200.mol"
at() { echo "MOLRAY_THREADS=$all '$molray' ${3:-} '/I$mol' /W$1 /H$1 '/T$out/$2'"; }

echo "molray: $molray; $all threads; $runs pairs of runs in turn, a sync before each"
echo
echo "| run (200 atoms, all threads) | s | against | its s | ratio (median of pairs) | goal |"
echo "|---|---|---|---|---|---|"
if has_option "$molray" --antialias=3; then
    pairs "$runs" "$(at 2000 aa.tga --antialias=3)" "$(at 2000 plain.tga)"
    echo "| --antialias=3, 2000 | $a_secs | plain render, 2000 | $b_secs | $pair_ratio | at most 5 |"
    if command -v tachyon >/dev/null 2>&1; then
        python3 "$here/scene.py" "$mol" 2000 2000 "$out/peers2000" --peers tachyon >/dev/null
        pairs "$runs" "$(at 2000 aa.tga --antialias=3)" \
            "cd '$out/peers2000' && tachyon scene.dat -numthreads $all -aasamples 8 -format TARGA -o tachyon.tga"
        echo "| --antialias=3, 2000 | $a_secs | Tachyon -aasamples 8, 2000 | $b_secs | $pair_ratio | below 1 |"
    else
        echo "| --antialias=3, 2000 | | Tachyon not installed (apt-get install tachyon-bin-nox) | | | |"
    fi
else
    echo "| --antialias=3 | not in this program: left out | | | | |"
fi
if has_option "$molray" --png; then
    pairs "$runs" "$(at 4000 x.png --png)" "$(at 4000 x.tga)"
    echo "| --png, 4000 | $a_secs | Targa, 4000 | $b_secs | $pair_ratio | at most 1.5 |"
    if [ ! -s "$out/x.png" ] || [ ! -s "$out/x.tga" ]; then
        echo "| --png file | | the runs above left no picture to compare | | | |"
    elif [ -x /usr/bin/convert ] && convert -version 2>/dev/null | grep -q ImageMagick; then
        # ImageMagick 6 shows a bottom-up Targa file upside down without
        # -auto-orient; for the size and the pixels, keep its default.
        convert "$out/x.tga" "$out/magick.png" || rm -f "$out/magick.png"
        ours=$(stat -c %s "$out/x.png")
        theirs=$(stat -c %s "$out/magick.png" 2>/dev/null || echo -)
        same=no
        if convert "$out/x.tga" -auto-orient rgb:"$out/tga.rgb" && convert "$out/x.png" rgb:"$out/png.rgb" &&
            cmp -s "$out/tga.rgb" "$out/png.rgb"; then
            same=yes
        fi
        echo "| --png file, 4000 | $ours bytes | convert x.tga x.png | $theirs bytes | $(ratio "$ours" "$theirs") | at most 1 |"
        echo
        echo "The PNG file holds the Targa file's pixels: $same"
    else
        echo "| --png file | | ImageMagick not installed (apt-get install imagemagick) | | | |"
    fi
else
    echo "| --png | not in this program: left out | | | | |"
fi
