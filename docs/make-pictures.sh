#!/usr/bin/env bash
# Remakes the pictures in docs/ from the example molecules, each written as
# PNG by molray itself, nine rays a pixel.
#
#   docs/make-pictures.sh            (after: cmake --preset default && cmake --build --preset default)
#
# The program used is $MOLRAY if set, else build/default/molray.
set -euo pipefail
cd "$(dirname "$0")/.."

molray=${MOLRAY:-build/default/molray}
[ -x "$molray" ] || { echo "make-pictures.sh: build molray first (no $molray)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# picture NAME SWITCHES...: smooth edges, written straight to docs/NAME.png;
# the console text is shown only when the run fails.
picture() {
    local name=$1
    shift
    "$molray" --png --antialias=3 "/Tdocs/$name.png" "$@" >"$work/$name.log" || { cat "$work/$name.log" >&2; exit 1; }
    echo "docs/$name.png"
}

picture methionine    /Iexamples/methionine.mol /W300 /H300
picture tryptophan    /Iexamples/tryptophan.mol /W300 /H300 /Y90 /Fexamples/cpk.dat /Cexamples/studio.dat
picture gdp-paper     /Iexamples/gdp.mol /W300 /H300 /Y90 /Fexamples/cpk.dat /Cexamples/paper.dat
picture atpair-night  /Iexamples/atpair.mol /W400 /H240 /X90 /Cexamples/night.dat
picture luciferin     /Iexamples/luciferin.mol /W300 /H300 /X-30 /Z20 /Fexamples/cpk.dat /Cexamples/studio.dat
# The figure of the README's section on figures: the 300 x 300 view of
# gdp-paper at twice the pixels.
picture gdp-figure    /Iexamples/gdp.mol /W300 /H300 /Y90 /Fexamples/cpk.dat /Cexamples/paper.dat --scale=2
