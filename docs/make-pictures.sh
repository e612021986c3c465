#!/usr/bin/env bash
# Remakes the pictures in docs/ from the example molecules and from a
# protein of a Debian package, each written as PNG by molray itself, nine
# rays a pixel.
#
#   docs/make-pictures.sh            (after: cmake --preset default && cmake --build --preset default)
#
# The programs used are $MOLRAY and $MOLCONV if set, else build/default's.
# Needs, for the protein, Debian's package pymol-data (apt-get install
# pymol-data).
set -euo pipefail
cd "$(dirname "$0")/.."

molray=${MOLRAY:-build/default/molray}
molconv=${MOLCONV:-build/default/molconv}
[ -x "$molray" ] || { echo "make-pictures.sh: build molray first (no $molray)" >&2; exit 1; }
[ -x "$molconv" ] || { echo "make-pictures.sh: build molconv first (no $molconv)" >&2; exit 1; }
# HIV-1 protease with its inhibitor (PDB entry 1hpv), from PyMOL's tutorial
# data as Debian's package pymol-data ships it.
protein=/usr/share/pymol/data/tut/1hpv.pdb
[ -r "$protein" ] || { echo "make-pictures.sh: needs $protein: apt-get install pymol-data" >&2; exit 1; }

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
# The README's ball-and-stick and sticks: an amino acid and a drug, each in
# both styles.
picture tryptophan-balls  /Iexamples/tryptophan.mol /W300 /H300 /Y90 --elements /Cexamples/studio.dat --style=ball-and-stick
picture tryptophan-sticks /Iexamples/tryptophan.mol /W300 /H300 /Y90 --elements /Cexamples/studio.dat --style=sticks
picture luciferin-balls   /Iexamples/luciferin.mol /W300 /H300 /X-30 /Z20 --elements /Cexamples/studio.dat --style=ball-and-stick
picture luciferin-sticks  /Iexamples/luciferin.mol /W300 /H300 /X-30 /Z20 --elements /Cexamples/studio.dat --style=sticks
# The README's figure, beside its --scale example: the 300 x 300 view of
# gdp-paper at twice the pixels.
picture gdp-figure    /Iexamples/gdp.mol /W300 /H300 /Y90 /Fexamples/cpk.dat /Cexamples/paper.dat --scale=2

# The whole protein, 1551 atoms without the water, in the usual element
# colours and sizes. Its lines carry old record numbers in columns 73-80,
# where the element and charge now stand, so only columns 1-72 are read.
cut -c1-72 "$protein" >"$work/1hpv.pdb"
"$molconv" --centre --no-water "$work/1hpv.pdb" "$work/1hpv.mol" 2>"$work/1hpv.log" ||
    { cat "$work/1hpv.log" >&2; exit 1; }
picture protease      /I"$work/1hpv.mol" /W400 /H400 /Y90 --atoms=2000 --elements /Cexamples/studio.dat

# Light and shadow, under the light made for them (examples/occlusion.dat):
# the protein and its inhibitor, the drug amprenavir (residue 478 of the same
# file, its HETATM records but the water), each plain, with --shadows, with
# --ao and with both.
grep '^HETATM' "$work/1hpv.pdb" | grep -v HOH >"$work/amprenavir.pdb"
"$molconv" --centre "$work/amprenavir.pdb" "$work/amprenavir.mol" 2>"$work/amprenavir.log" ||
    { cat "$work/amprenavir.log" >&2; exit 1; }
light=/Cexamples/occlusion.dat
for lit in plain shadows ao both; do
    case $lit in
        plain) options=() ;;
        shadows) options=(--shadows) ;;
        ao) options=(--ao) ;;
        both) options=(--shadows --ao) ;;
    esac
    picture "light-protease-$lit" /I"$work/1hpv.mol" /W300 /H300 /Y90 --atoms=2000 --elements "$light" "${options[@]}"
    picture "light-amprenavir-$lit" /I"$work/amprenavir.mol" /W300 /H300 /X-60 /Y30 --elements "$light" "${options[@]}"
done

# The options that finish a figure, on the protein and on its drug
# (amprenavir, residue 478 of the same file), in the usual element colours:
# first the run without them, then each one added to --centre --fit
# --zoom=90, which leaves a margin around the farthest sphere.
"$molconv" --ligand 478 "$work/1hpv.pdb" "$work/drug.mol" 2>"$work/drug.log" || { cat "$work/drug.log" >&2; exit 1; }
finish() {
    local name=$1
    shift
    picture "finish-protein-$name" /I"$work/1hpv.mol" /W240 /H240 /Y90 --atoms=2000 --elements "$@"
    picture "finish-drug-$name" /I"$work/drug.mol" /W240 /H240 /Y90 --elements "$@"
}
finish plain
finish fit         --centre --fit --zoom=90
finish ortho       --centre --fit --zoom=90 --ortho
finish fog         --centre --fit --zoom=90 --fog=70
finish outline     --centre --fit --zoom=90 --outline
finish transparent --centre --fit --zoom=90 --transparent
