#!/usr/bin/env bash
# Renders a molecule at FRAMES evenly spaced angles about one axis and joins
# the frames into an animated GIF, or into a numbered series of PNG files.
#
#   turntable.sh [-n FRAMES] [-a x|y|z] [-s SIZE] [-j JOBS] [-d DIR] [-k]
#                [molray options...] MOLECULE [OUTPUT] [molray switches...]
#
#   -n FRAMES  number of frames, one full turn (default 36, every 10 degrees)
#   -a AXIS    axis to turn about: x, y or z (default y)
#   -s SIZE    width and height of each frame in pixels (default 200)
#   -j JOBS    frames rendered at the same time (default: the number of CPUs)
#   -d DIR     where the Targa frames go (default: OUTPUT without its ending, plus -frames)
#   -k, --keep-frames  keep the Targa frames once the GIF or PNG files are made
#   OUTPUT     NAME.gif, an animation (the default is turntable.gif), or
#              NAME.png, the frames as NAME-000.png, NAME-001.png ...
#   molray options: each argument that begins with two dashes, wherever it
#              stands (--antialias=3, --scale=2, --png); with --png molray
#              writes the frames as PNG itself, for NAME.png straight into
#              NAME-000.png ..., so that no picture tool is needed
#
# OUTPUT is the argument after MOLECULE when it ends in .gif or .png, or when
# it begins with neither a slash nor two dashes; from there on every argument
# is handed to each molray run, e.g. /Cexamples/studio.dat or --elements.
#
# The GIF or PNG files are made with ImageMagick, GraphicsMagick or ffmpeg,
# whichever is installed (in that order), and the Targa frames are then
# removed (DIR too, when nothing else is in it) unless -k says to keep them;
# without any of those tools the frames stay in DIR. The molray run is $MOLRAY if set, else build/default/molray
# of the source tree this script is in, if it was built, else molray from the PATH.
#
# Example:
#   examples/turntable.sh -n 24 examples/gdp.mol gdp.gif /Fexamples/cpk.dat
#
# The molecule turns about its coordinate origin: a molecule whose atoms lie
# far from the origin swings round it instead of turning on the spot, and
# the script warns of it (centre it first with molconv --centre).
set -euo pipefail

# usage STATUS: the synopsis at the top of this file, on standard output for
# -h and on standard error for a mistake.
usage() {
    if [ "$1" -eq 0 ]; then
        sed -n '5,19p' "$0" | sed 's/^# \{0,1\}//'
    else
        sed -n '5,19p' "$0" | sed 's/^# \{0,1\}//' >&2
    fi
    exit "$1"
}
fail() {
    echo "turntable.sh: $2" >&2
    exit "$1"
}

# --keep-frames and molray's options, wherever they stand: getopts knows
# only single letters, and after MOLECULE they would be taken for OUTPUT.
keep=no
rest=()
options=()
ext=tga
for arg in "$@"; do
    case $arg in
        --keep-frames) keep=yes ;;
        --png) options+=("$arg") ext=png ;;
        --*) options+=("$arg") ;;
        *) rest+=("$arg") ;;
    esac
done
set -- "${rest[@]}"

frames=36
axis=y
size=200
jobs=$(nproc 2>/dev/null || echo 2)
dir=
while getopts "n:a:s:j:d:kh" opt; do
    case $opt in
        n) frames=$OPTARG ;;
        a) axis=$OPTARG ;;
        s) size=$OPTARG ;;
        j) jobs=$OPTARG ;;
        d) dir=$OPTARG ;;
        k) keep=yes ;;
        h) usage 0 ;;
        *) usage 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage 2
case $axis in x | y | z) ;; *) fail 2 "the axis must be x, y or z" ;; esac
case $frames in '' | *[!0-9]* | 0) fail 2 "FRAMES must be a whole number above 0" ;; esac
case $size in '' | *[!0-9]*) fail 2 "SIZE must be a whole number" ;; esac

molecule=$1
shift
output=turntable.gif
# A slash and a letter begin a molray switch, but so does an absolute path:
# the ending tells them apart. Two dashes begin a molray option.
if [ $# -ge 1 ]; then
    case ${1,,} in
        *.gif | *.png) output=$1; shift ;;
        /* | --*) ;;
        *) output=$1; shift ;;
    esac
fi
case ${output,,} in
    *.gif) kind=gif ;;
    *.png) kind=png ;;
    *) fail 2 "OUTPUT must end in .gif or .png: $output" ;;
esac
stem=${output%.*}
[ -n "$dir" ] || dir="$stem-frames"
[ -r "$molecule" ] || fail 1 "cannot read $molecule"

# The atoms molray reads: 200, or as many as the last --atoms says (0 for
# every atom, --atoms alone).
limit=200
for option in "${options[@]}"; do
    case $option in
        --atoms) limit=0 ;;
        --atoms=*) limit=${option#--atoms=} ;;
    esac
done
case $limit in '' | *[!0-9]*) limit=200 ;; esac  # molray refuses it, and says why

# How far the centre of the atoms molray reads (code and x, y, z, up to the
# limit, up to a word or a code of 0) lies from the origin, by the measure
# molconv warns with: more than a quarter of the molecule's own radius and
# more than half a unit.
offset=$(awk -v limit="$limit" '
    function number(s) { return s ~ /^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$/ }
    { for (i = 1; i <= NF; i++) word[++n] = $i; if (limit > 0 && n >= 4 * limit) exit }
    END {
        for (k = 1; k + 3 <= n && (limit == 0 || atoms < limit); k += 4) {
            if (!number(word[k]) || !number(word[k + 1]) || !number(word[k + 2]) || !number(word[k + 3])) break
            if (int(word[k]) == 0) break
            x[atoms] = word[k + 1]; y[atoms] = word[k + 2]; z[atoms] = word[k + 3]
            cx += x[atoms]; cy += y[atoms]; cz += z[atoms]; atoms++
        }
        if (atoms == 0) exit
        cx /= atoms; cy /= atoms; cz /= atoms
        for (a = 0; a < atoms; a++) {
            d = sqrt((x[a] - cx) ^ 2 + (y[a] - cy) ^ 2 + (z[a] - cz) ^ 2)
            if (d > extent) extent = d
        }
        offset = sqrt(cx * cx + cy * cy + cz * cz)
        if (offset > 0.25 * extent && offset > 0.5) printf "%.1f\n", offset
    }' "$molecule" 2>/dev/null || true)
if [ -n "$offset" ]; then
    echo "turntable.sh: warning: the centre of $molecule lies $offset from the origin, which molray turns it about," \
        "so it swings round instead of turning on the spot; make it with molconv --centre from the file it came from" >&2
fi

here=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${MOLRAY:-}" ]; then
    molray=$MOLRAY
elif [ -x "$here/build/default/molray" ]; then
    molray="$here/build/default/molray"
else
    molray=molray
fi

# The first of ImageMagick 6 (convert, not GraphicsMagick's convert nor a
# stand-in), ImageMagick 7 (magick), GraphicsMagick (gm) and ffmpeg.
image_tool() {
    if command -v convert >/dev/null 2>&1 && convert -version 2>/dev/null | grep -q '^Version: ImageMagick'; then
        echo convert
    elif command -v magick >/dev/null 2>&1; then
        echo magick
    elif command -v gm >/dev/null 2>&1; then
        echo gm
    elif command -v ffmpeg >/dev/null 2>&1; then
        echo ffmpeg
    else
        echo none
    fi
}

# Frame numbers as wide as the last one, so that the names sort in order.
last=$((frames - 1))
digits=${#last}
[ "$digits" -ge 3 ] || digits=3

# PNG frames for a series of PNG files are the files themselves.
prefix="$dir/frame-"
if [ "$ext" = png ] && [ "$kind" = png ]; then
    prefix="$stem-"
else
    mkdir -p "$dir"
    rm -f "$dir"/frame-*."$ext"
fi

# One molray run per frame, each on one thread (unless MOLRAY_THREADS says
# otherwise), so xargs -P keeps every CPU busy without the frames' threads
# crowding each other. A run's console text is shown only when it fails.
export MOLRAY_THREADS=${MOLRAY_THREADS:-1}
export molray molecule prefix ext size axis digits
# shellcheck disable=SC2016  # the inner script expands its own variables
for ((i = 0; i < frames; i++)); do
    echo "$i $((i * 360 / frames))"
done | xargs -P "$jobs" -n 2 bash -c '
    # xargs puts the frame number and the angle last, after the extra switches.
    frame=${@: -2:1} angle=${@: -1} extra=("${@:1:$#-2}")
    name=$(printf "%s%0${digits}d.%s" "$prefix" "$frame" "$ext")
    if ! log=$("$molray" "/I$molecule" "/T$name" "/W$size" "/H$size" "/$axis$angle" "${extra[@]}" 2>&1); then
        printf "%s\n" "$log" >&2
        echo "turntable.sh: frame $frame (angle $angle) failed" >&2
        exit 255  # makes xargs stop
    fi' turntable "${options[@]}" "$@"

if [ "$prefix" = "$stem-" ]; then
    printf -v first "%s-%0${digits}d.png" "$stem" 0
    printf -v final "%s-%0${digits}d.png" "$stem" "$last"
    echo "turntable.sh: frames in $first ... $final"
    exit 0
fi
echo "turntable.sh: $frames frames in $dir/"

# Once the frames are joined they are scratch: they go, and so does their
# folder when nothing else is in it, unless they are to be kept.
remove_frames() {
    [ "$keep" = no ] || return 0
    rm -f "${tgas[@]}"
    rmdir "$dir" 2>/dev/null || true
}
tool=$(image_tool)
tgas=("$dir"/frame-*."$ext")
pattern="$dir/frame-%0${digits}d.$ext"
if [ "$kind" = gif ]; then
    delay=$((400 / frames > 2 ? 400 / frames : 2))  # hundredths of a second, a turn in about 4 s
    case $tool in
        # -auto-orient: ImageMagick would otherwise show the bottom-up rows of
        # the Targa files upside down.
        convert) convert -delay "$delay" -loop 0 "${tgas[@]}" -auto-orient "$output" ;;
        magick) magick -delay "$delay" -loop 0 "${tgas[@]}" -auto-orient "$output" ;;
        gm) gm convert -delay "$delay" -loop 0 "${tgas[@]}" "$output" ;;
        ffmpeg) ffmpeg -nostdin -loglevel error -y -framerate "100/$delay" -i "$pattern" \
                    -filter_complex '[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse' -loop 0 "$output" ;;
        none) fail 1 "none of ImageMagick, GraphicsMagick and ffmpeg is installed, so no GIF was made (the frames are in $dir/)" ;;
    esac
    echo "turntable.sh: animation in $output"
    remove_frames
else
    case $tool in
        ffmpeg) ffmpeg -nostdin -loglevel error -y -i "$pattern" -start_number 0 "$stem-%0${digits}d.png" ;;
        none) fail 1 "none of ImageMagick, GraphicsMagick and ffmpeg is installed, so no PNG was made (the frames are in $dir/)" ;;
        *)
            for tga in "${tgas[@]}"; do
                png="$stem-${tga##*/frame-}"
                png=${png%.tga}.png
                case $tool in
                    convert) convert "$tga" -auto-orient "$png" ;;
                    magick) magick "$tga" -auto-orient "$png" ;;
                    gm) gm convert "$tga" "$png" ;;
                esac
            done
            ;;
    esac
    printf -v first "%s-%0${digits}d.png" "$stem" 0
    printf -v final "%s-%0${digits}d.png" "$stem" "$last"
    echo "turntable.sh: frames in $first ... $final"
    remove_frames
fi
