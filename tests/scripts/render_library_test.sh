#!/usr/bin/env bash
# examples/render-library.sh end to end on a real SDF with two bad records
# added: with GNU parallel and a picture tool, with neither (xargs -P, Targa
# files), with GraphicsMagick alone; and the recipes of docs/many-pictures.md for several
# machines (GNU parallel on the local host as its one login, a Slurm array
# task). Usage: render_library_test.sh SOURCE_DIR (MOLRAY and MOLCONV set).
source "$(dirname "$0")/support.sh"
source_dir=$(cd "$1" && pwd)
script="$source_dir/examples/render-library.sh"
export_programs

# Until molconv splits libraries there is nothing to test.
printf 'a\n  t\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    1.0000    0.0000    0.0000 C   0  0\nM  END\n$$$$\n' \
    >"$scratch/probe.sdf"
mkdir "$scratch/probe"
if [ ! -x "$MOLCONV" ] || ! "$MOLCONV" --split "$scratch/probe" "$scratch/probe.sdf" >/dev/null 2>&1; then
    echo "skip: $MOLCONV does not split libraries (molconv --split)"
    exit 77
fi
# The script centres every record as it splits.
rm -f "$scratch/probe"/*
centre_split() { "$MOLCONV" --centre --split "$scratch/probe" "$scratch/probe.sdf" >/dev/null 2>&1; }
check "molconv --centre --split" centre_split

# The library: the ten molecules of ligs3d.sdf, with a record whose atom
# block holds a word for a coordinate after the fifth, one of a lone atom of
# no radius at the origin (nothing molray can fit) after the tenth, and the
# first again under a title that cannot be a file name.
odd_title='aspirin/acetylsalicylic acid & <co>'
odd_caption='aspirin/acetylsalicylic acid &amp; &lt;co&gt;</figcaption>'

sdf="$(dirname "$0")/ligs3d.sdf"
mapfile -t titles < <(awk 'NR == 1 || after { print; after = 0 } /^\$\$\$\$/ { after = 1 }' "$sdf" | grep .)
[ ${#titles[@]} -eq 10 ] || { echo "expected 10 titles in $sdf" >&2; exit 1; }
{
    awk '{ print } /^\$\$\$\$/ && ++n == 5 { exit }' "$sdf"
    printf 'BROKEN\n  hand\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n'
    printf '    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n'
    printf '    1.5000    abcdef    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n$$$$\n'
    awk 'n >= 5 { print } /^\$\$\$\$/ { n++ }' "$sdf"
    printf 'ORIGIN\n  hand\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n'
    printf '    0.0000    0.0000    0.0000 Xe  0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n$$$$\n'
    # The first molecule again, under a title that is no file name.
    printf '%s\n' "$odd_title"
    awk 'NR > 1 { print } /^\$\$\$\$/ { exit }' "$sdf"
} >"$scratch/library.sdf"

# pictures DIR EXT SIZE: one picture of each of the ten, of SIZE x SIZE, named
# on the contact sheet; nothing else drawn.
pictures() {
    local dir=$1 ext=$2 size=$3 title n=0
    for title in "${titles[@]}"; do
        case $ext in
            png) is_png "$dir/$title.png" && [ "$(png_size "$dir/$title.png")" = "$size $size" ] || return 1 ;;
            tga) [ "$(file_size "$dir/$title.tga")" -eq $((18 + 3 * size * size)) ] || return 1 ;;
        esac
        grep -q "<figcaption>$title</figcaption>" "$dir/index.html" || return 1
        grep -q "=\"$title.$ext\"" "$dir/index.html" || return 1
        n=$((n + 1))
    done
    # The eleventh, named by its number, shows its title on the sheet.
    grep -q "$odd_caption" "$dir/index.html" || return 1
    [ "$(ls "$dir"/*."$ext" | wc -l)" -eq 11 ] && [ "$n" -eq 10 ]
}
targas() {  # targas DIR SIZE: the ten Targa files, SIZE x SIZE
    local title
    for title in "${titles[@]}"; do
        [ "$(file_size "$1/$title.tga")" -eq $((18 + 3 * $2 * $2)) ] || return 1
    done
}
# failures DIR ERR: the report and the sheet name the record molray could
# not draw, with molray's reason, and molconv's words on the broken one.
failures() {
    grep -q "^  ORIGIN: cannot fit .*ORIGIN.mol into the image: every atom centre lies at the origin$" "$2" &&
        grep -q "11 of 12 records drawn" "$2.out" &&
        grep -q "molconv said" "$2" &&
        grep -q "<li>ORIGIN: cannot fit" "$1/index.html" &&
        [ ! -e "$1/ORIGIN.png" ] && [ ! -e "$1/ORIGIN.tga" ] && [ -e "$1/ORIGIN.log" ]
}

run() {  # run PATH DIR ARGS...: the script with that PATH, its output in DIR.err(.out)
    local path=$1 dir=$2
    shift 2
    PATH=$path bash "$script" "$@" >"$dir.err.out" 2>"$dir.err"
}

if has parallel && has_imagemagick; then
    run "$PATH" "$scratch/full" -s 64 -j 4 "$scratch/library.sdf" "$scratch/full" /Y30
    check "parallel and ImageMagick: status 1 for the failed records" [ $? -eq 1 ]
    check "parallel and ImageMagick: ten PNG pictures on the sheet" pictures "$scratch/full" png 64
    check "parallel and ImageMagick: failures reported" failures "$scratch/full" "$scratch/full.err"
    check "parallel and ImageMagick: no Targa file kept" [ -z "$(ls "$scratch/full" | grep '\.tga$')" ]
    # Again into the same folder: what the first run made is replaced.
    run "$PATH" "$scratch/full" -k -s 32 "$scratch/library.sdf" "$scratch/full"
    check "a second run into the folder of the first" pictures "$scratch/full" png 32
    check "with -k the Targa files stay" targas "$scratch/full" 32
else
    echo "skip: GNU parallel or ImageMagick is not installed"
fi

path=$(without parallel convert magick gm ffmpeg)
run "$path" "$scratch/bare" -s 48 "$scratch/library.sdf" "$scratch/bare"
check "xargs and no picture tool: status 1" [ $? -eq 1 ]
check "xargs and no picture tool: ten Targa pictures on the sheet" pictures "$scratch/bare" tga 48
check "xargs and no picture tool: failures reported" failures "$scratch/bare" "$scratch/bare.err"
check "xargs and no picture tool: the sheet says why there is no PNG" grep -q "No PNG files" "$scratch/bare/index.html"

# molray's options reach every run: a good one draws, a bad one is the
# reason each record gives.
run "$path" "$scratch/options" -s 24 "$scratch/library.sdf" "$scratch/options" --elements /Y30
# The standard table gives the lone xenon its radius, which --fit fits.
check "an option after OUTDIR: the lone atom too" [ -e "$scratch/options/ORIGIN.tga" ]
rm -f "$scratch/options/ORIGIN.tga"
check "an option after OUTDIR: the pictures are drawn" pictures "$scratch/options" tga 24
rm -rf "$scratch/options"
run "$path" "$scratch/options" -s 24 "$scratch/library.sdf" "$scratch/options" --atoms=0
check "a bad option: every record says why" \
    [ "$(grep -c ": molray: --atoms takes a whole number from 1 to 2147483647, not '0'$" "$scratch/options.err")" -eq 12 ]

# With --png molray writes the PNG files itself, smoothed too: no picture
# tool is needed, and the sheet shows them.
run "$path" "$scratch/direct" -s 48 --molray "--antialias=2 --png" "$scratch/library.sdf" "$scratch/direct"
check "--png and no picture tool: status 1" [ $? -eq 1 ]
check "--png and no picture tool: ten PNG pictures on the sheet" pictures "$scratch/direct" png 48
check "--png and no picture tool: failures reported" failures "$scratch/direct" "$scratch/direct.err"
check "--png and no picture tool: no Targa file" [ -z "$(ls "$scratch/direct" | grep '\.tga$')" ]
check "--png and no picture tool: no note of missing PNG files" [ "$(grep -c "No PNG files" "$scratch/direct/index.html")" -eq 0 ]

if has gm; then
    path=$(without parallel convert magick ffmpeg)
    run "$path" "$scratch/gm" -s 40 "$scratch/library.sdf" "$scratch/gm"
    check "GraphicsMagick alone: ten PNG pictures" pictures "$scratch/gm" png 40
fi

# Options handed through: molconv's as it splits, molray's to every run
# (after -s, so that /W and /H there win), with the switches after OUTDIR.
bare=$(without parallel convert magick gm ffmpeg)
cp "$source_dir/examples/cpk.dat" "$scratch/cpk.dat"
run "$bare" "$scratch/through" -s 16 --molconv --no-hydrogens --molray "/W24 /H20" --molray=/F"$scratch/cpk.dat" \
    "$scratch/library.sdf" "$scratch/through" /X90
check "--molconv and --molray: status 1 for the failed records" [ $? -eq 1 ]
sizes() {  # sizes DIR BYTES: the ten Targa files hold BYTES each
    local title
    for title in "${titles[@]}"; do [ "$(file_size "$1/$title.tga")" -eq "$2" ] || return 1; done
}
check "--molray: /W24 /H20 over -s 16" sizes "$scratch/through" $((18 + 3 * 24 * 20))
no_hydrogen() { ! grep -q '^1 ' "$scratch/through/records/${titles[0]}.mol"; }
check "--molconv: records without hydrogen" no_hydrogen
# The same pictures as molray draws them with those switches by hand.
same_picture() {
    local first=${titles[0]}
    (cd "$scratch" && "$MOLRAY" "/Ithrough/records/$first.mol" /Tby-hand.tga /W16 /H16 --fit /W24 /H20 \
        "/F$scratch/cpk.dat" /X90 >/dev/null 2>&1) && cmp -s "$scratch/by-hand.tga" "$scratch/through/$first.tga"
}
check "--molray: the switches in order, the ones after OUTDIR last" same_picture

# A data file that cannot be read: nothing is drawn, and the run says why.
run "$bare" "$scratch/nodata" --molray /Fmissing.dat "$scratch/library.sdf" "$scratch/nodata"
check "a missing data file: status 1" [ $? -eq 1 ]
check "and named" grep -q "cannot read the data file 'missing.dat' of /Fmissing.dat" "$scratch/nodata.err"
check "and nothing drawn" [ ! -e "$scratch/nodata/records.txt" ]
run "$bare" "$scratch/nodata2" "$scratch/library.sdf" "$scratch/nodata2" /Cmissing.dat
check "a missing data file among the switches after OUTDIR: status 1" [ $? -eq 1 ]
check "and named" grep -q "cannot read the data file 'missing.dat' of /Cmissing.dat" "$scratch/nodata2.err"

# Drawn elsewhere, where the data file was missing: molray said so on
# standard error, and the sheet counts those records as not drawn.
PATH=$bare bash "$script" -S "$scratch/library.sdf" "$scratch/remote" >/dev/null 2>&1
(cd "$scratch/remote" && while IFS= read -r record; do
    name=$(basename "$record" .mol)
    "$MOLRAY" "/I$record" "/T$name.tga" /W8 /H8 /Fgone.dat >"$name.log" 2>&1
done <records.txt)
run "$bare" "$scratch/remote" -R "$scratch/remote"
check "drawn without the data file: status 1" [ $? -eq 1 ]
check "none of them counted as drawn" grep -q "0 of 12 records drawn" "$scratch/remote.err.out"
check "and molray's words given as the reason" \
    grep -q "^  ${titles[0]}: molray: cannot open gone.dat; the built-in values are used$" "$scratch/remote.err"
check "on the sheet too" grep -q "<li>${titles[0]}: molray: cannot open gone.dat" "$scratch/remote/index.html"

mkdir "$scratch/mine"
touch "$scratch/mine/thesis.tex"
run "$PATH" "$scratch/mine" "$scratch/library.sdf" "$scratch/mine"
check "a folder that holds other files is refused" [ $? -eq 2 ]
check "and left alone" [ "$(ls "$scratch/mine")" = thesis.tex ]

# The recipes of docs/many-pictures.md, as printed there, with the programs on the PATH as
# they would be on every machine of a cluster.
recipe() {  # recipe NAME: the code block after <!-- recipe: NAME --> in docs/many-pictures.md
    awk -v mark="<!-- recipe: $1 -->" '
        $0 == mark { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$source_dir/docs/many-pictures.md"
}
bin="$scratch/bin"
mkdir "$bin"
ln -s "$MOLRAY" "$bin/molray"
ln -s "$MOLCONV" "$bin/molconv"
ln -s "$script" "$bin/render-library.sh"
cp "$source_dir/examples/cpk.dat" "$scratch/cpk.dat"

if has parallel && parallel --version 2>/dev/null | grep -q 'GNU parallel'; then
    recipe parallel >"$scratch/parallel.sh"
    check "the GNU parallel recipe is there" grep -q -- '--sshlogin' "$scratch/parallel.sh"
    # The one login is this machine (":").
    sed -i 's|--sshlogin [^ ]*|--sshlogin :|' "$scratch/parallel.sh"
    (cd "$scratch" && PATH="$bin:$PATH" bash parallel.sh >parallel.out 2>parallel.err)
    check "parallel recipe: ten pictures" pictures "$scratch/pictures" png 200
    check "parallel recipe: the record that failed" grep -q "^  ORIGIN: cannot fit" "$scratch/parallel.err"
    rm -rf "$scratch/pictures"
else
    echo "skip: GNU parallel is not installed"
fi

# A warning that several records get is said once, with how many records
# and atoms: here the two records with halogens, three times over (3 atoms
# of Cl and 9 of F in all); with --elements, which gives them a radius, not
# at all.
awk 'BEGIN { RS = "\\$\\$\\$\\$\n"; ORS = "$$$$\n" } / (Cl|F)  / { print; print; print }' "$sdf" >"$scratch/halogens.sdf"
count_ok() {  # count_ok ERR HTML: each warning in one line, with its count
    local line
    for line in "in 3 records: 3 atoms of Cl (17): molray has no radius" "in 3 records: 9 atoms of F (9): molray has no radius"; do
        [ "$(grep -c "^  molconv: warning $line" "$1")" -eq 1 ] && [ "$(grep -c "<li>molconv: warning $line" "$2")" -eq 1 ] ||
            return 1
    done
    [ "$(grep -c 'warning' "$1")" -eq 2 ]
}
path=$(without parallel convert magick gm ffmpeg)
PATH=$path bash "$script" -s 20 "$scratch/halogens.sdf" "$scratch/halogens" >/dev/null 2>"$scratch/halogens.err"
check "a warning of six records: once, with its counts" count_ok "$scratch/halogens.err" "$scratch/halogens/index.html"
PATH=$path bash "$script" -s 20 "$scratch/halogens.sdf" "$scratch/halogens-e" --elements >/dev/null 2>"$scratch/e.err"
check "with --elements: no warning of a radius" eval '[ "$(grep -c "warning" "$scratch/e.err")" -eq 0 ] &&
    [ "$(grep -c "warning" "$scratch/halogens-e/index.html")" -eq 0 ]'

recipe slurm-task >"$scratch/draw.sbatch"
check "the Slurm array task is there" grep -q 'SLURM_ARRAY_TASK_ID' "$scratch/draw.sbatch"
(cd "$scratch" && PATH="$bin:$PATH" bash render-library.sh -S library.sdf pictures >/dev/null 2>&1)
for task in 3 11; do
    (cd "$scratch" && SLURM_ARRAY_TASK_ID=$task PER_TASK=1 PATH="$bin:$PATH" bash draw.sbatch >"task$task.out" 2>&1)
    echo $? >"$scratch/task$task.status"
done
third=$(basename "$(sed -n 3p "$scratch/pictures/records.txt")" .mol)
check "Slurm task 3 draws record 3" is_png "$scratch/pictures/$third.png"
check "and only it" [ "$(ls "$scratch/pictures" | grep -c '\.png$')" -eq 1 ]
check "task 3 ends with status 0" [ "$(cat "$scratch/task3.status")" = 0 ]
check "task 11, the lone atom, ends with status 1 and says why" \
    grep -q "ORIGIN: cannot fit" "$scratch/task11.out"
(cd "$scratch" && SLURM_ARRAY_TASK_ID=2 PER_TASK=4 PATH="$bin:$PATH" bash draw.sbatch >/dev/null 2>&1)
check "with 4 records a task, task 2 draws records 5 to 8" \
    [ "$(ls "$scratch/pictures" | grep -c '\.png$')" -eq 5 ]
finish
