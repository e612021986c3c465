#!/usr/bin/env bash
# Draws every record of a compound library (an SDF of many records, a PDB or
# mmCIF of many models, an XYZ trajectory) and makes a contact sheet of them.
#
#   render-library.sh [-j JOBS] [-s SIZE] [-k] [--molconv ARGS] [--molray ARGS]
#                     LIBRARY OUTDIR [molray switches...]
#   render-library.sh -S [--molconv ARGS] LIBRARY OUTDIR
#   render-library.sh -r N [-c COUNT] [-s SIZE] [-k] [--molray ARGS] OUTDIR [molray switches...]
#   render-library.sh -R [-k] OUTDIR
#
#   --molconv ARGS  given to molconv as it splits the library, ARGS split at
#             blanks ("--no-hydrogens --select /*/A"); may be repeated
#   --molray ARGS   given to every molray run, before the switches after
#             OUTDIR ("/Fcpk.dat /Cstudio.dat", "--antialias=3 --png": with
#             --png molray writes the PNG files itself); may be repeated
#   -j JOBS   records drawn at the same time (default: the number of CPUs)
#   -s SIZE   width and height of each picture in pixels (default 200)
#   -k        keep the Targa files beside the PNG files made of them
#   -S        only split LIBRARY into OUTDIR/records/ and list the records in
#             OUTDIR/records.txt, to draw them elsewhere
#   -r N      only draw record N of OUTDIR/records.txt (from 1), or with
#             -c COUNT the COUNT records from (N - 1) * COUNT + 1 on: one task
#             of an array job
#   -R        only make the PNG files, index.html and the report of what is
#             in OUTDIR, after the records were drawn elsewhere
#
# Without -S, -r or -R it does all three: molconv --split writes every record
# to OUTDIR/records/, each is drawn to OUTDIR/NAME.tga by molray (with GNU
# parallel when installed, else xargs -P), turned into OUTDIR/NAME.png when
# ImageMagick, GraphicsMagick or ffmpeg is installed, and OUTDIR/index.html
# shows them all with their names. A record that cannot be converted or drawn
# does not stop the others; the end of the run says which failed and why, and
# the status is then 1. Each warning molconv gave is said once, with how many
# records it was about (those of elements without a radius not at all when
# --elements goes to molray, which gives them one).
#
# Every record is drawn with --fit, so that its spheres fill its tile
# (--zoom=P makes them smaller or larger; --transparent gives the sheet's
# page behind them). Switches and options after OUTDIR go to every molray
# run (/Fcpk.dat /Cstudio.dat /X90 --elements).
# A data file that cannot be read ends the run before anything is drawn,
# and a picture drawn without its data file counts as not drawn: molray
# would draw it with other values than were asked for.
# The programs are $MOLRAY and $MOLCONV if set, else those of build/default
# of the source tree this script is in, if built, else those on the PATH.
set -euo pipefail

me=render-library.sh

usage() {
    if [ "$1" -eq 0 ]; then
        sed -n '5,26p' "$0" | sed 's/^# \{0,1\}//'
    else
        sed -n '5,26p' "$0" | sed 's/^# \{0,1\}//' >&2
    fi
    exit "$1"
}
fail() {
    echo "$me: $2" >&2
    exit "$1"
}

# program NAME: $NAME's variable, else the build's, else the PATH's; made
# absolute, because the renders may run in another folder.
program() {
    local name=$1 var here
    var=${name^^}
    here=$(cd "$(dirname "$0")/.." && pwd)
    if [ -n "${!var:-}" ]; then
        case ${!var} in
            */*) echo "$(cd "$(dirname "${!var}")" && pwd)/$(basename "${!var}")" ;;
            *) command -v "${!var}" || echo "${!var}" ;;
        esac
    elif [ -x "$here/build/default/$name" ]; then
        echo "$here/build/default/$name"
    else
        command -v "$name" || echo "$name"
    fi
}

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

# to_png TOOL TGA PNG: the Targa rows run from the bottom; ImageMagick needs
# -auto-orient to see that, the others read it as it is.
to_png() {
    case $1 in
        convert) convert "$2" -auto-orient "$3" ;;
        magick) magick "$2" -auto-orient "$3" ;;
        gm) gm convert "$2" "$3" ;;
        ffmpeg) ffmpeg -nostdin -loglevel error -y -i "$2" "$3" ;;
    esac
}

# What molray says on standard error of a data file it could not open,
# after which it draws with other values than were asked for.
unopened='^molray: .*; the \(built-in values\|values read from .*\) are used$'

# check_data_files SWITCHES...: every data file that a /F or /C switch names
# can be read, before thousands of pictures are drawn without it.
check_data_files() {
    local arg file
    for arg in "$@"; do
        case $arg in
            /[FfCc]*)
                file=${arg:2}
                [ -r "$file" ] && [ ! -d "$file" ] ||
                    fail 1 "cannot read the data file '$file' of $arg: every picture would be drawn without it"
                ;;
        esac
    done
}

# draw RECORD SWITCHES...: one record (a path relative to OUTDIR, as in
# records.txt) to OUTDIR/NAME.tga and, when a tool is there, NAME.png; with
# --png among the switches molray writes NAME.png itself.
# Always status 0: a failure is left in NAME.log for the report, so that
# the runs around it go on.
draw() {
    local record=$1 name log mol ext=tga arg
    shift
    for arg in "$@"; do [ "$arg" != --png ] || ext=png; done
    name=$(basename "$record" .mol)
    log="$outdir/$name.log"
    case $record in /*) mol=$record ;; *) mol="$outdir/$record" ;; esac
    rm -f "$outdir/$name.tga" "$outdir/$name.png"
    if ! "$molray" "/I$mol" "/T$outdir/$name.$ext" "/W$size" "/H$size" --fit "$@" >"$log" 2>&1; then
        return 0
    fi
    if grep -q "$unopened" "$log"; then
        rm -f "$outdir/$name.$ext"
        return 0
    fi
    rm -f "$log"
    [ "$tool" = none ] || [ "$ext" = png ] || turn "$name"
}

# turn NAME: OUTDIR/NAME.tga to NAME.png, the Targa file removed unless -k;
# on failure the converter's words are left in NAME.log.
turn() {
    local tga="$outdir/$1.tga" png="$outdir/$1.png"
    if to_png "$tool" "$tga" "$png" >"$outdir/$1.log" 2>&1; then
        rm -f "$outdir/$1.log"
        [ "$keep" = yes ] || rm -f "$tga"
    else
        rm -f "$png"
        echo "no PNG: $tool could not convert $1.tga" >>"$outdir/$1.log"
    fi
}

# run_each OPTION NAMES...: this script once per name (-D draws a record,
# -P turns a picture into PNG), on every CPU: with GNU parallel when it is
# installed, else with xargs -P. Each run is told what this one was told.
run_each() {
    local option=$1 self
    shift
    self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
    local child=(-s "$size" -j 1)
    [ "$keep" = no ] || child+=(-k)
    # "--": the switches may hold options of molray's that begin with a dash.
    child+=("$option" "$outdir" --)
    if command -v parallel >/dev/null 2>&1 && parallel --version 2>/dev/null | grep -q 'GNU parallel'; then
        parallel -q -j "$jobs" "$BASH" "$self" "${child[@]}" "$@"
    else
        tr '\n' '\0' | xargs -0 -P "$jobs" -n 1 "$BASH" "$self" "${child[@]}" "$@"
    fi
}

# html VAR TEXT and url VAR TEXT set VAR to TEXT escaped for the page, in
# the shell itself: a library has thousands of names.
# The replacements are quoted: an unquoted & in one stands for the match.
html() {
    local t=$2 amp='&amp;' lt='&lt;' gt='&gt;' quot='&quot;' apos='&#39;'
    t=${t//&/"$amp"} t=${t//</"$lt"} t=${t//>/"$gt"} t=${t//\"/"$quot"} t=${t//\'/"$apos"}
    printf -v "$1" '%s' "$t"
}
url() {
    local t=$2
    t=${t//%/"%25"} t=${t// /"%20"} t=${t//#/"%23"} t=${t//\?/"%3F"}
    html "$1" "$t"
}

# Why a record has no picture: the last thing molray said before it
# stopped (after the row of progress marks), or the converter's complaint.
reason() {
    local log="$outdir/$1.log"
    if [ ! -s "$log" ]; then
        echo "not drawn (no picture and no log)"
        return
    fi
    if grep -q "$unopened" "$log"; then
        grep -m 1 "$unopened" "$log"
        return
    fi
    local said
    said=$(grep -v '^usage: \|^molray: ' "$log" | sed 's/^\.*//' | grep -v '^[[:space:]]*$' | tail -n 1)
    # An option with a bad value ends the run before it prints anything but
    # its one line of advice.
    [ -n "$said" ] || said=$(grep '^molray: ' "$log" | tail -n 1)
    echo "$said"
}

split_library() {
    [ -r "$library" ] || fail 1 "cannot read $library"
    mkdir -p "$outdir"
    # A folder of an earlier run is cleared of what that run made; any other
    # folder must be empty, so that nothing of the user's is taken for ours.
    if [ -f "$outdir/records.txt" ]; then
        while IFS= read -r record; do
            name=$(basename "$record" .mol)
            rm -f "$outdir/$name.tga" "$outdir/$name.png" "$outdir/$name.log"
        done <"$outdir/records.txt"
        rm -rf "$outdir/records" "$outdir/records.txt" "$outdir/split.log" "$outdir/split.status" \
            "$outdir/titles.txt" "$outdir/index.html"
    elif [ -n "$(ls -A "$outdir")" ]; then
        fail 2 "$outdir is not empty and not the folder of an earlier run"
    fi
    mkdir "$outdir/records"
    local status=0
    "$molconv" --centre "${molconv_args[@]}" --split "$outdir/records" "$library" >"$outdir/records.list" 2>"$outdir/split.log" || status=$?
    # molconv names every file it wrote; records.txt holds them relative to
    # OUTDIR, so that the folder can be moved or copied to other machines.
    prefix="$outdir/" awk 'index($0, ENVIRON["prefix"]) == 1 { $0 = substr($0, length(ENVIRON["prefix"]) + 1) } { print }' \
        "$outdir/records.list" >"$outdir/records.txt"
    rm -f "$outdir/records.list"
    split_status=$status
    # A record whose title is no safe file name is named by its number; the
    # sheet shows the title beside it. Titles are the first line of each
    # record of an SDF.
    case ${library,,} in
        *.sdf | *.sd | *.mol) awk 'NR == 1 || after { sub(/\r$/, ""); print ++n "\t" $0 } { after = /^\$\$\$\$/ }' "$library" \
            >"$outdir/titles.txt" ;;
        *.sdf.gz | *.sd.gz) gzip -dc "$library" | awk 'NR == 1 || after { sub(/\r$/, ""); print ++n "\t" $0 } { after = /^\$\$\$\$/ }' \
            >"$outdir/titles.txt" ;;
    esac
    echo "$status" >"$outdir/split.status"
    local count
    count=$(wc -l <"$outdir/records.txt")
    echo "$me: $count records in $outdir/records/"
    if [ "$status" -ne 0 ]; then
        [ "$count" -gt 0 ] || { cat "$outdir/split.log" >&2; fail 1 "molconv wrote no record of $library"; }
        echo "$me: molconv could not convert every record of $library" >&2
    fi
}

draw_all() { run_each -D "$@" <"$outdir/records.txt"; }

# What molconv said as it split the library, each warning once: a warning
# that several records got stands once, without the record's name and with
# how many records (and atoms) it was about. Warnings of elements without a
# radius go when the molray runs were given --elements, which gives them one.
split_said() {
    local elements=no arg
    for arg in "${molray_given[@]}"; do
        case $arg in --elements | --elements=*) elements=yes ;; esac
    done
    prefix="molconv: warning: $outdir/records/" elements=$elements awk '
        {
            line = $0; key = line; n = 0
            p = ENVIRON["prefix"]
            if (index(line, p) == 1 && (c = index(substr(line, length(p) + 1), ".mol: ")) > 0) {
                key = "molconv: warning: " substr(line, length(p) + c + 6)
            }
            if (ENVIRON["elements"] == "yes" && key ~ /molray --elements gives it one\)$/) next
            if (match(key, /^molconv: warning: [0-9]+ atoms? of /)) {
                n = substr(key, 19) + 0
                key = "molconv: warning: of " substr(key, RLENGTH + 1)
            }
            if (!(key in count)) { order[++keys] = key; first[key] = line }
            count[key]++; atoms[key] += n
        }
        END {
            for (i = 1; i <= keys; i++) {
                key = order[i]
                if (count[key] == 1) { print first[key]; continue }
                text = substr(key, 19)
                if (atoms[key] > 0) text = atoms[key] " atoms " text
                print "molconv: warning in " count[key] " records: " text
            }
        }' "$outdir/split.log"
}

sheet() {
    [ -f "$outdir/records.txt" ] || fail 1 "$outdir/records.txt is missing: split the library first (-S)"
    local total=0 drawn=0 failed=() record name names=() todo=() n t
    local -A unread=()
    local said=
    [ ! -s "$outdir/split.log" ] || said=$(split_said)
    while IFS= read -r record; do
        [ -n "$record" ] || continue
        name=${record##*/}
        name=${name%.mol}
        names+=("$name")
        # Drawn elsewhere without its data file: not the picture asked for.
        if [ -f "$outdir/$name.log" ] && grep -q "$unopened" "$outdir/$name.log"; then
            unread[$name]=1
            continue
        fi
        # Drawn elsewhere: the Targa files come back and are turned here.
        if [ "$tool" != none ] && [ ! -f "$outdir/$name.png" ] && [ -f "$outdir/$name.tga" ]; then
            todo+=("$name")
        fi
    done <"$outdir/records.txt"
    [ ${#todo[@]} -eq 0 ] || printf '%s\n' "${todo[@]}" | run_each -P
    local -A titles=()
    if [ -f "$outdir/titles.txt" ]; then
        while IFS=$'\t' read -r n t; do titles[$n]=$t; done <"$outdir/titles.txt"
    fi
    {
        cat <<'HEAD'
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>molray contact sheet</title>
<style>
body { font-family: sans-serif; background: #222; color: #eee; }
main { display: grid; grid-template-columns: repeat(auto-fill, minmax(12em, 1fr)); gap: 1em; }
figure { margin: 0; text-align: center; }
figure img { width: 100%; height: auto; image-rendering: auto; }
figcaption { word-break: break-all; font-size: 0.9em; }
.failed { color: #f88; }
</style>
</head>
<body>
HEAD
        local heading caption src title targa_links=no
        html heading "${outdir##*/}"
        printf '<h1>%s</h1>\n<main>\n' "$heading"
        for name in "${names[@]}"; do
            total=$((total + 1))
            title=
            case $name in
                *[!0-9]* | '') ;;
                *) title=${titles[$((10#$name))]:-} ;;
            esac
            if [ -n "$title" ] && [ "$title" != "$name" ]; then
                html caption "$name: $title"
            else
                html caption "$name"
            fi
            if [ -n "${unread[$name]:-}" ]; then
                failed+=("$name: $(reason "$name")")
                continue
            elif [ -f "$outdir/$name.png" ]; then
                url src "$name.png"
                printf '<figure><img src="%s" alt="%s" loading="lazy"><figcaption>%s</figcaption></figure>\n' \
                    "$src" "$caption" "$caption"
            elif [ -f "$outdir/$name.tga" ] && [ "$tool" = none ]; then
                targa_links=yes
                url src "$name.tga"
                printf '<figure><a href="%s">%s.tga</a><figcaption>%s</figcaption></figure>\n' \
                    "$src" "$caption" "$caption"
            else
                failed+=("$name: $(reason "$name")")
                continue
            fi
            drawn=$((drawn + 1))
            # The log of a run elsewhere that drew its picture says nothing new.
            [ ! -e "$outdir/$name.log" ] || rm -f "$outdir/$name.log"
        done
        printf '</main>\n'
        if [ "$targa_links" = yes ]; then
            printf '<p>No PNG files: none of ImageMagick, GraphicsMagick and ffmpeg is installed; the links are the Targa files, which browsers do not show.</p>\n'
        fi
        if [ ${#failed[@]} -gt 0 ]; then
            printf '<h2 class="failed">Not drawn</h2>\n<ul class="failed">\n'
            for line in "${failed[@]}"; do
                html line "$line"
                printf '<li>%s</li>\n' "$line"
            done
            printf '</ul>\n'
        fi
        if [ -n "$said" ]; then
            printf '<h2>What molconv said when it split the library</h2>\n<ul>\n'
            while IFS= read -r line; do
                html line "$line"
                printf '<li>%s</li>\n' "$line"
            done <<<"$said"
            printf '</ul>\n'
        fi
        printf '</body>\n</html>\n'
    } >"$outdir/index.html"

    echo "$me: $drawn of $total records drawn; contact sheet in $outdir/index.html"
    local status=0
    if [ ${#failed[@]} -gt 0 ]; then
        echo "$me: ${#failed[@]} of $total records not drawn:" >&2
        printf '  %s\n' "${failed[@]}" >&2
        status=1
    fi
    # molconv's own words on the records it could not convert (and any
    # warnings about those it could), from the split.
    if [ -n "$said" ]; then
        echo "$me: molconv said, when it split the library:" >&2
        sed 's/^/  /' <<<"$said" >&2
    fi
    if [ "$(cat "$outdir/split.status" 2>/dev/null || echo 0)" != 0 ]; then
        echo "$me: some records of the library were not converted, so they are not on the sheet" >&2
        status=1
    fi
    return "$status"
}

# --molconv and --molray, wherever they stand: neither program has an
# option of those names, and getopts below knows only single letters.
molconv_args=() molray_args=() rest=() molray_given=()
while [ $# -gt 0 ]; do
    case $1 in
        --molconv | --molray)
            [ $# -ge 2 ] || fail 2 "$1 needs its arguments"
            option=${1#--} value=$2
            shift
            ;;
        --molconv=* | --molray=*)
            option=${1%%=*} option=${option#--} value=${1#*=}
            ;;
        *)
            rest+=("$1")
            shift
            continue
            ;;
    esac
    shift
    words=()
    read -r -d '' -a words <<<"$value" || true
    if [ "$option" = molconv ]; then molconv_args+=("${words[@]}"); else molray_args+=("${words[@]}"); fi
done
set -- "${rest[@]}"

mode=all
jobs=
size=200
keep=no
task=
count=1
outdir=
while getopts "j:s:kSr:c:RD:P:h" opt; do
    case $opt in
        j) jobs=$OPTARG ;;
        s) size=$OPTARG ;;
        k) keep=yes ;;
        S) mode='split' ;;
        r) mode=task task=$OPTARG ;;
        c) count=$OPTARG ;;
        R) mode=sheet ;;
        D) mode=draw outdir=$OPTARG ;;  # one record, for the parallel runs of this script
        P) mode=turn outdir=$OPTARG ;;  # one picture to PNG, the same
        h) usage 0 ;;
        *) usage 2 ;;
    esac
done
shift $((OPTIND - 1))
for n in ${jobs:+"$jobs"} "$size" "$count" ${task:+"$task"}; do
    case $n in '' | *[!0-9]*) fail 2 "not a whole number: '$n'" ;; esac
done

if [ "$mode" = draw ] || [ "$mode" = turn ]; then
    # A run for one record of a run that has looked for everything: a
    # library has thousands of records, and each of these runs counts.
    molray=$MOLRAY tool=$RENDER_LIBRARY_TOOL
else
    [ -n "$jobs" ] || jobs=$(nproc 2>/dev/null || echo 2)
    molray=$(program molray)
    molconv=$(program molconv)
    tool=$(image_tool)
    export MOLRAY=$molray MOLCONV=$molconv RENDER_LIBRARY_TOOL=$tool
    # Records are drawn side by side on every CPU, so each run takes one
    # thread unless MOLRAY_THREADS says otherwise.
    export MOLRAY_THREADS=${MOLRAY_THREADS:-1}
fi

case $mode in
    draw)
        # The record comes last, after the switches.
        [ $# -ge 1 ] || usage 2
        record=${*: -1}
        draw "$record" "${@:1:$#-1}"
        ;;
    turn)
        [ $# -eq 1 ] || usage 2
        turn "$1"
        ;;
    split)
        [ $# -eq 2 ] || usage 2
        library=$1 outdir=${2%/}
        split_library
        [ "$split_status" -eq 0 ] || { sed 's/^/  /' "$outdir/split.log" >&2; exit 1; }
        ;;
    task)
        [ $# -ge 1 ] || usage 2
        outdir=${1%/}
        shift
        [ -f "$outdir/records.txt" ] || fail 1 "$outdir/records.txt is missing: split the library first (-S)"
        if [ "$task" -lt 1 ] || [ "$count" -lt 1 ]; then fail 2 "N and COUNT count from 1"; fi
        set -- "${molray_args[@]}" "$@"
        check_data_files "$@"
        first=$(((task - 1) * count + 1))
        last=$((task * count))
        status=0
        while IFS= read -r record; do
            draw "$record" "$@"
            name=$(basename "$record" .mol)
            if [ -s "$outdir/$name.log" ]; then
                echo "$me: $name: $(reason "$name")" >&2
                status=1
            fi
        done < <(sed -n "${first},${last}p" "$outdir/records.txt")
        exit "$status"
        ;;
    sheet)
        [ $# -eq 1 ] || usage 2
        outdir=${1%/}
        sheet
        ;;
    all)
        [ $# -ge 2 ] || usage 2
        library=$1 outdir=${2%/}
        shift 2
        set -- "${molray_args[@]}" "$@"
        molray_given=("$@")
        check_data_files "$@"
        split_library
        draw_all "$@"
        sheet
        ;;
esac
