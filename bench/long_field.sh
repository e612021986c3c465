#!/bin/sh
# Reads a number field of 200 million digits and measures the peak memory.
#
#   bench/long_field.sh [DIGITS]
#
# Builds the release program under build/bench (as bench/run.sh does) and
# writes, in a scratch directory under build/bench-out, two pairs of files:
#   - a molecule whose first coordinate is DIGITS digits long (200 000 000 by
#     default): the midpoint 1 + 2^-53 between two doubles, zeros, and a 1 at
#     the end, so that it rounds up to 1 + 2^-52; and the same molecule with
#     that coordinate written short, 1.0000000000000002;
#   - an attribute data file whose background red is DIGITS digits long: the
#     midpoint 1 - 2^-54, nines after its last digit lowered by one, so that
#     it rounds down to the double below 1 (red byte 254, where 1 gives 255);
#     and the same file with 0.99999999999999989.
# Each long file is drawn at 400 x 400 and compared with cmp to the image of
# its short twin; wall time and peak memory (maximum resident set size) of
# every run are printed. Needs GNU time (apt-get install time).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
digits=${1:-200000000}

if [ ! -x /usr/bin/time ]; then
    echo "bench/long_field.sh needs GNU time: apt-get install time" >&2
    exit 1
fi

cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DMOLRAY_TESTS=OFF >/dev/null
cmake --build "$root/build/bench" -j4 >/dev/null
molray="$root/build/bench/molray"

mkdir -p "$root/build/bench-out"
work=$(mktemp -d "$root/build/bench-out/long-field-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# repeat CHARACTER COUNT: the character COUNT times, without holding them.
repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }

# 1. The molecule: the midpoint, zeros, and the final 1, $digits digits in all.
midpoint_up=1.00000000000000011102230246251565404236316680908203125
{
    printf '6 %s' "$midpoint_up"
    repeat 0 $((digits - (${#midpoint_up} - 1) - 1))
    printf '1 0 0\n8 0 1 0\n1 0 0 -1\n'
} >long.mol
printf '6 1.0000000000000002 0 0\n8 0 1 0\n1 0 0 -1\n' >short.mol

# 2. The attribute data file: the midpoint without its last digit, 5, then 4
#    in its place and nines, $digits digits in all.
midpoint_down=0.99999999999999994448884876874217297881841659545898437
attributes() {
    printf 'v 0 0 0\na 0.15 0.15 0.15\nl1 0.55 0 0 1000 1 1 1\nl2 0 1000 0 1100 1 1 1\n'
    printf 'l3 0 0 0 1000 1 1 1\nl4 0 0 0 1000 1 1 1\nl5 0 0 0 1000 1 1 1\nks 0.9\nn 20\nbackground '
}
{
    attributes
    printf '%s4' "$midpoint_down"
    repeat 9 $((digits - ${#midpoint_down}))
    printf ' 0 0\ndepth 700\n'
} >long.dat
{
    attributes
    printf '0.99999999999999989 0 0\ndepth 700\n'
} >short.dat

# run NAME FILE ARGS...: draws into NAME.tga and prints the size of FILE,
# the seconds and the peak KB.
run() {
    name=$1
    file=$2
    shift 2
    /usr/bin/time -f '%e %M' -o "$name.time" "$molray" "$@" "/T$name.tga" /W400 /H400 >"$name.out"
    read -r secs kb <"$name.time"
    printf '%-10s %-10s %10s bytes  %6s s  %7s KB peak\n' "$name" "$file" "$(wc -c <"$file")" "$secs" "$kb"
}

echo "molray: number fields of $digits digits, 400 x 400"
run long_mol long.mol /Ilong.mol
run short_mol short.mol /Ishort.mol
cmp long_mol.tga short_mol.tga && echo "molecule: same image as the coordinate written 1.0000000000000002"
run long_dat long.dat /Clong.dat /Ishort.mol
run short_dat short.dat /Cshort.dat /Ishort.mol
cmp long_dat.tga short_dat.tga && echo "attribute data: same image as the red written 0.99999999999999989"
red=$(od -An -tu1 -j20 -N1 long_dat.tga | tr -d ' ')
echo "attribute data: red byte of the background $red (254 for the double below 1, 255 for 1)"
