#!/usr/bin/env bash
# An install into a scratch prefix, then the manual page's examples run from
# another folder with the installed programs and files only.
# Usage: install_test.sh BUILD_DIR
source "$(dirname "$0")/support.sh"
build=$(cd "$1" && pwd)
fixtures=$(cd "$(dirname "$0")/../molconv" && pwd)
prefix="$scratch/prefix"
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1
check "cmake --install" [ $? -eq 0 ]
examples="$prefix/share/molray/examples"
for f in cpk.dat studio.dat atoms.dat attributes.dat paper.dat night.dat gdp.mol tryptophan.mol SOURCES.md; do
    check "installed: $f" [ -f "$examples/$f" ]
done
for f in turntable.sh render-library.sh; do
    check "installed and runnable: $f" [ -x "$examples/$f" ]
done
page="$prefix/share/man/man1/molray.1"
check "the manual page names the installed examples" grep -q "/F$examples/cpk.dat" "$page"
check "and no longer the default prefix" [ "$(grep -c /usr/local/share/molray "$page")" -eq 0 ]

# Every molray command of the page's EXAMPLES, run where no source tree is.
mkdir "$scratch/elsewhere"
export PATH="$prefix/bin:$PATH"
unset MOLRAY MOLCONV
commands=$(sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$page" | sed -n 's/^\.B \(.*\)$/\1/p' |
    sed -e ':a' -e '/\\e$/{N;s/\\e\n//;ba}' -e 's/\\ //g' -e 's/\\-/-/g' | grep '^molray /I/')
check "the page has molray examples" [ "$(printf '%s\n' "$commands" | wc -l)" -ge 2 ]
while IFS= read -r command; do
    (cd "$scratch/elsewhere" && eval "$command" >out 2>err)
    check "runs: $command" [ $? -eq 0 ]
    check "reads its data files: $command" [ "$(grep -c 'cannot open' "$scratch/elsewhere/out")" -eq 0 ]
done <<<"$commands"
(cd "$scratch/elsewhere" && bash "$examples/turntable.sh" -k -n 2 -s 20 "$examples/gdp.mol" spin.gif >/dev/null 2>&1 ||
    [ $? -eq 1 ])  # 1: no picture tool here
check "the installed turntable.sh draws with the installed molray" [ -f "$scratch/elsewhere/spin-frames/frame-001.tga" ]

# molray-figure beside molray, with its page, told where the examples are,
# and run from elsewhere with the installed programs.
check "installed and runnable: molray-figure" [ -x "$prefix/bin/molray-figure" ]
check "installed: molray-figure's page" [ -f "$prefix/share/man/man1/molray-figure.1" ]
check "molray-figure and its page name the installed examples" \
    eval '[ "$(cat "$prefix/bin/molray-figure" "$prefix/share/man/man1/molray-figure.1" | grep -c /usr/local/share/molray)" -eq 0 ] &&
        grep -q "^examples=$examples\$" "$prefix/bin/molray-figure"'
if [ -x "$prefix/bin/molconv" ]; then
    (cd "$scratch/elsewhere" && molray-figure "$fixtures/1hpv.pdb.gz" protein.png >figure.out 2>&1)
    check "the installed molray-figure draws a PNG" is_png "$scratch/elsewhere/protein.png"
    check "with the installed molconv and molray" \
        eval 'grep -q "^molconv --centre " "$scratch/elsewhere/figure.out" && grep -q "^molray /I" "$scratch/elsewhere/figure.out"'
fi
finish
