#!/bin/sh
# The bonds of --style at a million atoms: the time to find them on all
# threads and on one (bench/bond_time), and what they cost a whole run in
# memory: the peak of a 16 x 16 picture with --style=ball-and-stick over that
# of the same picture in spacefill, per bond found.
#
#   bench/bonds.sh [--atoms N]
#
# The molecule is make_molecule.py's packed one of N atoms (default
# 1,000,000), written into build/bench-molecules/ when missing, and
# bench/villin_water.mol and bench/1hpv.mol as they are. Needs GNU time.
set -eu
# shellcheck source-path=SCRIPTDIR
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
atoms=1000000
take_options "bench/bonds.sh [--atoms N]" "--atoms=atoms" "$@"
bench_folders bonds
cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DMOLRAY_TESTS=OFF -DMOLRAY_BENCH_TOOLS=ON >/dev/null
cmake --build "$root/build/bench" -j4 --target molray bond_time >/dev/null
molray="$root/build/bench/molray"
big="$mols/packed-$atoms.mol"
packed_molecule "$atoms" "$big"
echo "| molecule | atoms | bonds | find, $all threads | find, 1 thread | peak, spacefill | peak, ball-and-stick | bytes a bond more |"
echo "|---|---|---|---|---|---|---|---|"
for mol in "$big" "$here/villin_water.mol" "$here/1hpv.mol"; do
    line=$("$root/build/bench/bond_time" "$mol" "$atoms" 5 "$all")
    one=$("$root/build/bench/bond_time" "$mol" "$atoms" 3 1)
    n=$(echo "$line" | awk '{ print $1 }')
    bonds=$(echo "$line" | awk '{ print $3 }')
    ms_all=$(echo "$line" | awk '{ print $5 }')
    ms_one=$(echo "$one" | awk '{ print $5 }')
    args="/I$mol /T$out/out.tga /W16 /H16 --atoms=$atoms --elements"
    timed "$molray $args"
    plain_kb=$kb
    timed "$molray $args --style=ball-and-stick"
    bonds_kb=$kb
    per_bond=$(awk "BEGIN { if ($bonds > 0) printf \"%.1f\", ($bonds_kb - $plain_kb) * 1024 / $bonds; else print \"-\" }")
    echo "| $(basename "$mol") | $n | $bonds | $ms_all ms | $ms_one ms | $plain_kb kB | $bonds_kb kB | $per_bond |"
done
