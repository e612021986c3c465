#!/usr/bin/env bash
# Renders a molecule at FRAMES evenly spaced angles about one axis and, when
# ImageMagick's convert is installed, joins the frames into an animated GIF.
#
#   examples/turntable.sh [-n FRAMES] [-a x|y|z] [-s SIZE] [-j JOBS] [-d DIR]
#                         MOLECULE [OUTPUT.gif] [molray switches...]
#
#   -n FRAMES  number of frames, one full turn (default 36, every 10 degrees)
#   -a AXIS    axis to turn about: x, y or z (default y)
#   -s SIZE    width and height of each frame in pixels (default 200)
#   -j JOBS    frames rendered at the same time (default: the number of CPUs)
#   -d DIR     where the Targa frames go (default: OUTPUT without .gif, plus -frames)
#
# Anything after OUTPUT is handed to every molray run, e.g. /Cexamples/studio.dat.
# The program used is $MOLRAY if set, else build/default/molray of this
# repository if it was built, else molray from the PATH.
#
# Example:
#   examples/turntable.sh -n 24 examples/gdp.mol gdp.gif /Fexamples/cpk.dat
#
# The molecule turns about its coordinate origin: a molecule whose atoms lie
# far from the origin swings round it instead of turning on the spot (centre
# it first with molconv --centre).
set -euo pipefail

# usage STATUS: the synopsis at the top of this file, on standard output for
# -h and on standard error for a mistake.
usage() {
    if [ "$1" -eq 0 ]; then
        sed -n '4,12p' "$0" | sed 's/^# \{0,1\}//'
    else
        sed -n '4,12p' "$0" | sed 's/^# \{0,1\}//' >&2
    fi
    exit "$1"
}

frames=36
axis=y
size=200
jobs=$(nproc 2>/dev/null || echo 2)
dir=
while getopts "n:a:s:j:d:h" opt; do
    case $opt in
        n) frames=$OPTARG ;;
        a) axis=$OPTARG ;;
        s) size=$OPTARG ;;
        j) jobs=$OPTARG ;;
        d) dir=$OPTARG ;;
        h) usage 0 ;;
        *) usage 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage 2
case $axis in x | y | z) ;; *) echo "turntable.sh: the axis must be x, y or z" >&2; exit 2 ;; esac
case $frames in '' | *[!0-9]* | 0) echo "turntable.sh: FRAMES must be a whole number above 0" >&2; exit 2 ;; esac

molecule=$1
shift
output=turntable.gif
if [ $# -ge 1 ] && [ "${1#/}" = "$1" ]; then
    output=$1
    shift
fi
[ -n "$dir" ] || dir="${output%.gif}-frames"
[ -r "$molecule" ] || { echo "turntable.sh: cannot read $molecule" >&2; exit 1; }

here=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${MOLRAY:-}" ]; then
    molray=$MOLRAY
elif [ -x "$here/build/default/molray" ]; then
    molray="$here/build/default/molray"
else
    molray=molray
fi

mkdir -p "$dir"
rm -f "$dir"/frame-*.tga

# One molray run per frame; each run is single-threaded, so xargs -P keeps
# every CPU busy. A run's console text is shown only when it fails.
export molray molecule dir size axis
# shellcheck disable=SC2016  # the inner script expands its own variables
for ((i = 0; i < frames; i++)); do
    echo "$i $((i * 360 / frames))"
done | xargs -P "$jobs" -n 2 bash -c '
    # xargs puts the frame number and the angle last, after the extra switches.
    frame=${@: -2:1} angle=${@: -1} extra=("${@:1:$#-2}")
    name=$(printf "%s/frame-%03d.tga" "$dir" "$frame")
    if ! log=$("$molray" "/I$molecule" "/T$name" "/W$size" "/H$size" "/$axis$angle" "${extra[@]}" 2>&1); then
        printf "%s\n" "$log" >&2
        echo "turntable.sh: frame $frame (angle $angle) failed" >&2
        exit 255  # makes xargs stop
    fi' turntable "$@"

echo "turntable.sh: $frames frames in $dir/"
if command -v convert >/dev/null 2>&1; then
    # -auto-orient: ImageMagick 6 would otherwise show the bottom-up rows of
    # the Targa files upside down.
    convert -delay $((400 / frames > 2 ? 400 / frames : 2)) -loop 0 "$dir"/frame-*.tga -auto-orient "$output"
    echo "turntable.sh: animation in $output"
else
    echo "turntable.sh: ImageMagick's convert is not installed, so no GIF was made" >&2
fi
