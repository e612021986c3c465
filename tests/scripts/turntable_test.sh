#!/usr/bin/env bash
# examples/turntable.sh end to end, with each picture tool alone on the PATH
# and with none: frames, their sizes, the GIF or PNG files and their
# orientation. Usage: turntable_test.sh SOURCE_DIR (MOLRAY set).
source "$(dirname "$0")/support.sh"
source_dir=$(cd "$1" && pwd)
script="$source_dir/examples/turntable.sh"
: "${MOLRAY:?}"
MOLRAY=$(absolute "$MOLRAY")
export MOLRAY

# One atom above the origin: every frame about y shows it in the top half.
printf '1 0 1 0\n' >"$scratch/up.mol"
frame_bytes=$((18 + 3 * 40 * 40))

frames_ok() {  # frames_ok DIR: four Targa frames of 40 x 40, in order
    local dir=$1 n=0 f
    for f in "$dir"/frame-000.tga "$dir"/frame-001.tga "$dir"/frame-002.tga "$dir"/frame-003.tga; do
        [ "$(file_size "$f")" -eq "$frame_bytes" ] && n=$((n + 1))
    done
    [ "$n" -eq 4 ] && [ "$(ls "$dir" | wc -l)" -eq 4 ]
}

gif_ok() {  # gif_ok FILE: a 40 x 40 GIF of four frames
    is_gif "$1" && [ "$(gif_size "$1")" = "40 40" ] || return 1
    if has identify; then [ "$(identify "$1" | wc -l)" -eq 4 ]; fi
}

pngs_ok() {  # pngs_ok STEM: STEM-000.png .. STEM-003.png, 40 x 40, upright
    local n f
    for n in 000 001 002 003; do
        f="$1-$n.png"
        is_png "$f" && [ "$(png_size "$f")" = "40 40" ] || return 1
        if has_imagemagick; then upright "$f" || return 1; fi
    done
    [ ! -e "$1-004.png" ]
}

tools=(convert magick gm ffmpeg)
for tool in convert gm ffmpeg; do
    case $tool in
        convert) has_imagemagick || { echo "skip: ImageMagick is not installed"; continue; } ;;
        *) has "$tool" || { echo "skip: $tool is not installed"; continue; } ;;
    esac
    others=()
    for t in "${tools[@]}"; do [ "$t" = "$tool" ] || others+=("$t"); done
    path=$(without "${others[@]}")
    out="$scratch/$tool"
    mkdir -p "$out"

    # An absolute output path right after the molecule, then a switch.
    log=$(PATH=$path bash "$script" -n 4 -s 40 -j 2 "$scratch/up.mol" "$out/spin.gif" /X0 2>&1)
    check "$tool: GIF at an absolute path" gif_ok "$out/spin.gif"
    check "$tool: its frames and their folder removed" [ ! -e "$out/spin-frames" ]
    check "$tool: says where the animation is" grep -q "animation in $out/spin.gif" <<<"$log"
    PATH=$path bash "$script" -k -n 4 -s 40 "$scratch/up.mol" "$out/kept.gif" >/dev/null 2>&1
    check "$tool: with -k the frames stay" frames_ok "$out/kept-frames"

    # A .png name makes a numbered series, here in a folder of its own, with
    # the long option after the molecule, where OUTPUT would be.
    PATH=$path bash "$script" -n 4 -s 40 -d "$out/f" "$scratch/up.mol" --keep-frames "$out/spin.png" >/dev/null 2>&1
    check "$tool: PNG series" pngs_ok "$out/spin"
    check "$tool: PNG series frames in -d, kept" frames_ok "$out/f"
    # A folder that holds more than the frames stays, with what else it holds.
    mkdir "$out/mine"
    touch "$out/mine/notes.txt"
    PATH=$path bash "$script" -n 4 -s 40 -d "$out/mine" "$scratch/up.mol" "$out/again.png" >/dev/null 2>&1
    check "$tool: only the frames go from a folder of other files" [ "$(ls "$out/mine")" = notes.txt ]
done

# Nothing to make pictures with: the frames stay, and the run says so.
path=$(without "${tools[@]}")
mkdir -p "$scratch/none"
(cd "$scratch/none" && PATH=$path bash "$script" -n 4 -s 40 "$scratch/up.mol" >out 2>err)
status=$?
check "no tool: status 1" [ "$status" -eq 1 ]
check "no tool: frames of turntable.gif" frames_ok "$scratch/none/turntable-frames"
check "no tool: no GIF" [ ! -e "$scratch/none/turntable.gif" ]
check "no tool: says why" grep -q "so no GIF was made (the frames are in turntable-frames/)" "$scratch/none/err"

# An option right after the molecule is molray's, not OUTPUT.
mkdir -p "$scratch/option"
(cd "$scratch/option" && PATH=$path bash "$script" -n 4 -s 40 "$scratch/up.mol" --elements >out 2>err)
check "an option after the molecule: frames of turntable.gif" frames_ok "$scratch/option/turntable-frames"
(cd "$scratch/option" && PATH=$path bash "$script" -n 4 -s 40 "$scratch/up.mol" --atoms=0 >out 2>err)
check "and it reaches molray" grep -q "molray: --atoms takes a whole number" "$scratch/option/err"

# With --png molray writes the PNG series itself, smoothed here too: no
# picture tool is needed and no frames are left.
mkdir -p "$scratch/direct"
PATH=$path bash "$script" -n 4 -s 40 --antialias=2 "$scratch/up.mol" "$scratch/direct/spin.png" --png >/dev/null 2>&1
check "--png: a PNG series with no picture tool" pngs_ok "$scratch/direct/spin"
check "--png: nothing else left" [ "$(ls "$scratch/direct" | wc -l)" -eq 4 ]

# A molecule far from the origin, which it swings round: a warning naming the
# remedy, and the frames all the same. A centred one gets none.
path=$(without "${tools[@]}")
printf '6 40 30 0\n8 41.2 30 0\n' >"$scratch/far.mol"
printf '6 -0.6 0 0\n8 0.6 0 0\n1 0 0.9 0\n1 0 -0.9 0\n' >"$scratch/centred.mol"
(cd "$scratch/none" && PATH=$path bash "$script" -n 2 -s 20 "$scratch/far.mol" far.gif >/dev/null 2>err)
check "far from the origin: warned" grep -q "^turntable.sh: warning: the centre of $scratch/far.mol lies 50.5 from the origin, \
which molray turns it about, so it swings round instead of turning on the spot; make it with molconv --centre" "$scratch/none/err"
check "and drawn" [ -f "$scratch/none/far-frames/frame-001.tga" ]
(cd "$scratch/none" && PATH=$path bash "$script" -n 2 -s 20 "$scratch/centred.mol" centred.gif >/dev/null 2>err)
check "centred: no warning" [ "$(grep -c warning "$scratch/none/err")" -eq 0 ]
(cd "$scratch/none" && PATH=$path bash "$script" -n 2 -s 20 "$source_dir/examples/gdp.mol" gdp.gif >/dev/null 2>err)
check "an example molecule: no warning" [ "$(grep -c warning "$scratch/none/err")" -eq 0 ]

# The check reads the atoms molray reads: 200 centred on the origin, then
# 200 at (100, 0, 0). Of 400 the centre is (50, 0, 0), and the farthest atom
# (at x = -1) 51 from it: 50.0 off, more than a quarter of 51.
{
    for ((i = 0; i < 100; i++)); do printf '6 1 0 0\n6 -1 0 0\n'; done
    for ((i = 0; i < 200; i++)); do printf '6 100 0 0\n'; done
} >"$scratch/half.mol"
for case in ":" "--atoms=200:" "--atoms=400:50.0" "--atoms:50.0" "--atoms --atoms=200:"; do
    options=${case%:*} offset=${case##*:}
    # shellcheck disable=SC2086  # the options are words
    (cd "$scratch/none" && PATH=$path bash "$script" -n 1 -s 8 $options "$scratch/half.mol" half.gif >/dev/null 2>err)
    if [ -n "$offset" ]; then
        check "${options:-no --atoms}: warned of $offset" grep -q "^turntable.sh: warning: .* lies $offset from" "$scratch/none/err"
    else
        check "${options:-no --atoms}: no warning" [ "$(grep -c warning "$scratch/none/err")" -eq 0 ]
    fi
done

# Mistakes of use.
(cd "$scratch" && bash "$script" -n 4 up.mol spin.mp4 2>err)
check "an ending other than .gif or .png is refused" [ $? -eq 2 ]
check "and named" grep -q "OUTPUT must end in .gif or .png" "$scratch/err"
bash "$script" -a w "$scratch/up.mol" 2>/dev/null
check "an unknown axis is refused" [ $? -eq 2 ]
finish
