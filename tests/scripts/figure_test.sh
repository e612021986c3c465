#!/usr/bin/env bash
# molray-figure end to end: a PDB fixture to a PNG and a Targa picture, the
# two commands it prints made again by hand, its temporary folder gone on
# every end (a signal too), and with stand-ins for molray and molconv, where
# each argument goes and what each look sets.
# Usage: figure_test.sh SOURCE_DIR (MOLRAY and MOLCONV set).
source "$(dirname "$0")/support.sh"
source_dir=$(cd "$1" && pwd)
figure="$source_dir/tools/molray-figure/molray-figure"
export_programs
pdb="$source_dir/tests/molconv/1hpv.pdb.gz"
# Every temporary folder is made here, so that an empty folder shows that
# nothing was left.
export TMPDIR="$scratch/tmp"
mkdir "$TMPDIR"
left_nothing() { [ -z "$(ls -A "$TMPDIR")" ]; }
cd "$scratch" || exit 1

# 1. The protein of 1631 atoms, as a PNG of molray's default size.
"$figure" "$pdb" fig.png >out 2>err
check "1hpv: status 0" [ $? -eq 0 ]
check "1hpv: a PNG of 400 x 400" eval 'is_png fig.png && [ "$(png_size fig.png)" = "400 400" ]'
check "1hpv: the temporary folder is gone" left_nothing
check "1hpv: two commands printed" [ "$(wc -l <out)" -eq 2 ]
mol_re="$TMPDIR/molray-figure\.[A-Za-z0-9]\{6\}/1hpv\.mol"
check "1hpv: molconv centres it into the temporary folder" \
    grep -q "^$MOLCONV --centre $pdb $mol_re\$" <(sed -n 1p out)
check "1hpv: molray draws every atom, all elements, antialiased, as PNG" \
    grep -q "^$MOLRAY /I$mol_re /Tfig\.png --atoms --elements\( --fit\)\{0,1\} --antialias=2 --png\$" <(sed -n 2p out)
check "1hpv: molconv's count on standard error" grep -q "^molconv: 1631 atoms read from " err
check "1hpv: no warning that the defaults answer" [ "$(grep -c 'warning' err)" -eq 0 ]
# The printed commands, typed again with a folder of one's own, draw the
# same picture.
mkdir again
sed "s|$TMPDIR/molray-figure\.[A-Za-z0-9]*/|again/|; s|/Tfig\.png|/Tagain.png|" out >again.sh
bash again.sh >again.out 2>/dev/null
check "1hpv: the printed commands make the same picture" cmp -s fig.png again.png
check "1hpv: and molray read every atom" grep -q "Limited to first 2147483647 atoms" again.out

# 2. A Targa picture by its name, with molray's switches and options and a
#    molconv option passed on.
"$figure" "$pdb" fig.TGA /W40 /H30 /Y90 --antialias=1 --no-water >out 2>err
check "tga: status 0" [ $? -eq 0 ]
check "tga: a Targa file of 40 x 30" [ "$(file_size fig.TGA)" -eq $((18 + 3 * 40 * 30)) ]
check "tga: molconv got --no-water" grep -q "^$MOLCONV --centre --no-water $pdb " out
check "tga: molray got the rest after the defaults" grep -q " --antialias=2 /W40 /H30 /Y90 --antialias=1\$" out
check "tga: fewer atoms without water" grep -q "^molconv: 1551 atoms read" err

# 3. Wrong command lines end before anything is run or made.
for args in "$pdb fig.jpg" "$pdb" "$pdb a.png b.png" "--look=shiny $pdb a.png" "--split d $pdb a.png"; do
    # shellcheck disable=SC2086  # the cases are words
    "$figure" $args >out 2>err
    check "refused: $args: status 2" [ $? -eq 2 ]
    check "refused: $args: nothing printed, nothing made" eval '[ ! -s out ] && [ -s err ] && left_nothing && [ ! -e a.png ]'
done
"$figure" "$scratch/missing.pdb" fig2.png >out 2>err
check "missing input: molconv's status" [ $? -eq 1 ]
check "missing input: molconv says why, no picture" eval 'grep -q "^molconv: " err && [ ! -e fig2.png ] && left_nothing'

# 4. Stand-ins that note their arguments, one a line: a molray whose --help
#    lists the options of $OPTIONS, and a molconv that writes the molecule
#    and, with --colour, a table beside it.
mkdir stand-ins
cat >stand-ins/molray <<'STUB'
#!/usr/bin/env bash
if [ "$1" = --help ]; then
    for o in atoms elements antialias png scale $OPTIONS; do echo "  --$o   text"; done
    exit 0
fi
printf '%s\n' "$@" >"$NOTES/molray"
[ -z "${SLOW:-}" ] || { echo $$ >"$NOTES/molray.pid"; sleep 30; }
STUB
cat >stand-ins/molconv <<'STUB'
#!/usr/bin/env bash
if [ "$1" = --help ]; then
    printf '  -f, --format FMT     text\n  --record N   text\n  --colour=SCHEME  text\n  --fancy ARG  text\n'
    exit 0
fi
printf '%s\n' "$@" >"$NOTES/molconv"
out=${*: -1}
echo "6 0 0 0" >"$out"
case " $* " in *" --colour="*) echo "119 1 0 1 0" >"${out%.mol}-colours.dat" ;; esac
STUB
chmod +x stand-ins/*
export NOTES="$scratch/notes"
mkdir "$NOTES"
stand_in() { MOLRAY="$scratch/stand-ins/molray" MOLCONV="$scratch/stand-ins/molconv" "$figure" "$@"; }
molray_got() { paste -sd ' ' "$NOTES/molray" | sed "s|$TMPDIR/molray-figure\.[A-Za-z0-9]*/|T/|g"; }
molconv_got() { paste -sd ' ' "$NOTES/molconv" | sed "s|$TMPDIR/molray-figure\.[A-Za-z0-9]*/|T/|g"; }

OPTIONS="fit shadows ao outline" stand_in /data/in.pdb /out/x.png --fancy /1/A -f pdb --record 2 --no-water \
    --colour=chain /X30 --scale=3 --atoms=9 >/dev/null 2>&1
check "routing: status 0" [ $? -eq 0 ]
check "routing: molconv's options, with their values" \
    [ "$(molconv_got)" = "--centre --fancy /1/A -f pdb --record 2 --no-water --colour=chain /data/in.pdb T/in.mol" ]
check "routing: molray's, after the defaults and the colour table" \
    [ "$(molray_got)" = "/IT/in.mol /T/out/x.png --atoms --elements --fit --antialias=2 --elements=T/in-colours.dat --png /X30 --scale=3 --atoms=9" ]
check "routing: the temporary folder is gone" left_nothing

soft="--ao /C$source_dir/examples/occlusion.dat"
for look in "plain:" "shadows:--shadows" "outline:--outline" "soft:$soft"; do
    name=${look%%:*} sets=${look#*:}
    [ "$name" != soft ] || [ -f "$source_dir/examples/occlusion.dat" ] || continue
    OPTIONS="fit shadows ao outline" stand_in --look="$name" in.pdb x.tga /W9 >/dev/null 2>&1
    check "look $name: status 0" [ $? -eq 0 ]
    check "look $name: sets ${sets:-nothing}, before the command line's" \
        [ "$(molray_got)" = "/IT/in.mol /Tx.tga --atoms --elements --fit --antialias=2${sets:+ $sets} /W9" ]
done
# A molray without the looks' options, nor --fit, draws without --fit and
# refuses the looks.
rm -f "$NOTES"/*
stand_in in.pdb x.tga >/dev/null 2>&1
check "no --fit: drawn without it" [ "$(molray_got)" = "/IT/in.mol /Tx.tga --atoms --elements --antialias=2" ]
for look in shadows soft outline; do
    rm -f "$NOTES"/*
    stand_in --look=$look in.pdb x.tga >out 2>err
    status=$?
    check "look $look without its option: status 2, nothing run" eval '[ $status -eq 2 ] && [ ! -e "$NOTES/molconv" ]'
    check "look $look without its option: says which" grep -q "^molray-figure: --look=$look needs molray's --" err
done

# 5. A signal while molray draws: passed on to molray, the folder gone, and
#    the script ends by the same signal.
rm -f "$NOTES"/*
# The script itself in the background, not a shell around it.
(SLOW=1 MOLRAY="$scratch/stand-ins/molray" MOLCONV="$scratch/stand-ins/molconv" exec "$figure" in.pdb x.png \
    >/dev/null 2>&1) &
pid=$!
for _ in $(seq 100); do [ -s "$NOTES/molray.pid" ] && break; sleep 0.1; done
kill -TERM "$pid"
wait "$pid"
check "TERM: the script ends by it" [ $? -eq 143 ]
check "TERM: the temporary folder is gone" left_nothing
check "TERM: molray was ended too" eval '! kill -0 "$(cat "$NOTES/molray.pid")" 2>/dev/null'
finish
