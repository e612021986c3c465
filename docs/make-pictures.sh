#!/usr/bin/env bash
# Remakes the pictures in docs/ from the example molecules: molray writes
# Targa files, ImageMagick turns them into PNG.
#
#   docs/make-pictures.sh            (after: cmake --preset default && cmake --build --preset default)
#
# The program used is $MOLRAY if set, else build/default/molray. Needs
# ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")/.."

molray=${MOLRAY:-build/default/molray}
[ -x "$molray" ] || { echo "make-pictures.sh: build molray first (no $molray)" >&2; exit 1; }
command -v convert >/dev/null 2>&1 || { echo "make-pictures.sh: needs ImageMagick's convert" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# picture NAME SWITCHES...: renders into the scratch directory, then converts.
# -auto-orient: the Targa rows are stored bottom-up, which ImageMagick 6
# otherwise shows upside down. -strip: no time stamps, so an unchanged
# picture gives an unchanged file.
picture() {
    local name=$1
    shift
    "$molray" "/T$work/$name.tga" "$@" >"$work/$name.log" || { cat "$work/$name.log" >&2; exit 1; }
    convert "$work/$name.tga" -auto-orient -strip "docs/$name.png"
    echo "docs/$name.png"
}

picture methionine    /Iexamples/methionine.mol /W300 /H300
picture tryptophan    /Iexamples/tryptophan.mol /W300 /H300 /Y90 /Fexamples/cpk.dat /Cexamples/studio.dat
picture gdp-paper     /Iexamples/gdp.mol /W300 /H300 /Y90 /Fexamples/cpk.dat /Cexamples/paper.dat
picture atpair-night  /Iexamples/atpair.mol /W400 /H240 /X90 /Cexamples/night.dat
picture luciferin     /Iexamples/luciferin.mol /W300 /H300 /X-30 /Z20 /Fexamples/cpk.dat /Cexamples/studio.dat
