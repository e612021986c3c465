#!/usr/bin/env bash
# The contact sheet of examples/render-library.sh in a real browser: headless
# Chromium loads index.html of a rendered batch, every picture on it decodes,
# the page has one figure per record drawn, and a screenshot shows the grid
# that the page's style sheet lays out. Usage: contact_sheet_test.sh
# SOURCE_DIR (MOLRAY and MOLCONV set); status 77 (skipped) without Chromium.
source "$(dirname "$0")/support.sh"
source_dir=$(cd "$1" && pwd)
script="$source_dir/examples/render-library.sh"
export_programs

browser=
for b in chromium chromium-browser; do has "$b" && { browser=$b; break; }; done
[ -n "$browser" ] || { echo "skip: Chromium is not installed"; exit 77; }
has_imagemagick || { echo "skip: ImageMagick is not installed"; exit 77; }
mkdir "$scratch/probe"
printf 'a\n  t\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    1.0000    0.0000    0.0000 C   0  0\nM  END\n$$$$\n' \
    >"$scratch/probe.sdf"
"$MOLCONV" --split "$scratch/probe" "$scratch/probe.sdf" >/dev/null 2>&1 ||
    { echo "skip: $MOLCONV does not split libraries"; exit 77; }

# The ten molecules of ligs3d.sdf and a lone atom of no radius at the
# origin, which molray cannot fit: ten pictures and one record not drawn.
{
    cat "$(dirname "$0")/ligs3d.sdf"
    printf 'ORIGIN\n  hand\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n'
    printf '    0.0000    0.0000    0.0000 Xe  0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n$$$$\n'
} >"$scratch/library.sdf"

# browse ARGS... URL: a fresh headless browser, with nothing of its own on the
# network and a profile of its own; the sandbox needs a user other than root.
browse() {
    local profile
    profile=$(mktemp -d "$scratch/profile-XXXXXX")
    local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
        --disable-component-update --disable-sync "--user-data-dir=$profile" --virtual-time-budget=10000)
    [ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
    timeout 120 "$browser" "${flags[@]}" "$@" 2>>"$scratch/browser.log"
}

# decoded DIR: the sheet of DIR with a script behind it that waits for every
# picture and then writes into the page what the browser made of each;
# prints those lines. Lazy pictures are asked for at once.
decoded() {
    cp "$1/index.html" "$1/check.html"
    cat >>"$1/check.html" <<'SCRIPT'
<script>
for (const img of document.images) img.loading = "eager";
window.addEventListener("load", () => {
  const lines = ["figures " + document.querySelectorAll("main figure").length];
  for (const img of document.images) {
    lines.push("img " + (img.complete && img.naturalWidth > 0 ? "decoded" : "broken") + " " +
               img.naturalWidth + "x" + img.naturalHeight + " " + img.getAttribute("src"));
  }
  const out = document.createElement("pre");
  out.id = "sheet-check";
  out.textContent = lines.join("\n");
  document.body.appendChild(out);
});
</script>
SCRIPT
    browse --dump-dom "file://$1/check.html" | sed -n '/<pre id="sheet-check">/,/<\/pre>/p' |
        sed -e 's/<pre id="sheet-check">//' -e 's/<\/pre>.*//'
    rm -f "$1/check.html"
}

PATH=$(without parallel) bash "$script" -s 64 "$scratch/library.sdf" "$scratch/sheet" >"$scratch/run.out" 2>"$scratch/run.err"
check "the batch ends with status 1 for the record not drawn" [ $? -eq 1 ]
drawn=$(sed -n 's/.*: \([0-9]*\) of \([0-9]*\) records drawn.*/\1/p' "$scratch/run.out")
check "it says ten of eleven were drawn" grep -q "10 of 11 records drawn" "$scratch/run.out"

decoded "$scratch/sheet" >"$scratch/dom.txt"
check "the browser ran the page's check" grep -q '^figures ' "$scratch/dom.txt"
check "one figure per record drawn" [ "$(sed -n 's/^figures //p' "$scratch/dom.txt")" = "$drawn" ]
check "one picture per figure" [ "$(grep -c '^img ' "$scratch/dom.txt")" -eq "$drawn" ]
check "every picture decodes, at its size" [ "$(grep -c '^img decoded 64x64 ' "$scratch/dom.txt")" -eq "$drawn" ]

# The check must see a picture the browser cannot show: one PNG swapped for
# Targa bytes, which no browser decodes.
cp -r "$scratch/sheet" "$scratch/spoilt"
first=$(sed -n 's/^img decoded [0-9x]* //p' "$scratch/dom.txt" | head -n 1)
"$MOLRAY" "/I$scratch/sheet/records/${first%.png}.mol" "/T$scratch/spoilt/$first" /W64 /H64 >/dev/null 2>&1
decoded "$scratch/spoilt" >"$scratch/spoilt.txt"
check "a Targa file named .png is seen as broken" grep -q "^img broken 0x0 $first$" "$scratch/spoilt.txt"

# Without a picture tool the sheet links the Targa files and shows no
# picture that would be broken.
PATH=$(without parallel convert magick gm ffmpeg) bash "$script" -s 64 "$scratch/library.sdf" "$scratch/bare" \
    >/dev/null 2>&1
decoded "$scratch/bare" >"$scratch/bare.txt"
check "Targa sheet: a figure per record drawn" [ "$(sed -n 's/^figures //p' "$scratch/bare.txt")" = "$drawn" ]
check "Targa sheet: no picture for the browser to decode" [ "$(grep -c '^img ' "$scratch/bare.txt")" -eq 0 ]

# spans SHOT x|y [CROP]: where the black of the pictures lies along x (the
# columns) or y (the rows) of a screenshot, as "first last" pixel lines. The
# page is #222 and its text light, so only the pictures' background is black.
spans() {
    local shot=$1 axis=$2 crop=${3:-} w h scale
    read -r w h < <(identify -format '%w %h' "$shot")
    if [ "$axis" = x ]; then scale="${w}x1!"; else scale="1x${h}!"; fi
    convert "$shot" ${crop:+-crop "$crop" +repage} -fill white +opaque black -negate -scale "$scale" -depth 8 txt:- |
        awk -F'[,:]' -v axis="$axis" 'NR > 1 { i = axis == "x" ? $1 : $2; black = $0 !~ /#000000/
            if (black && !inside) first = i; if (!black && inside) print first, i - 1; inside = black }
            END { if (inside) print first, i }'
}

# The style sheet's grid, worked out by hand for a window 1000 pixels wide:
# the body keeps 8 pixels either side, so the grid is 984 wide; columns of at
# least 12em (192 pixels) with gaps of 1em (16) fit four times, each (984 -
# 3 x 16) / 4 = 234 wide, and a picture fills its column and is as tall. Ten
# pictures make rows of 4, 4 and 2.
browse --hide-scrollbars --window-size=1000,1400 --screenshot="$scratch/shot.png" "file://$scratch/sheet/index.html" \
    >/dev/null
check "a screenshot" is_png "$scratch/shot.png"
spans "$scratch/shot.png" x >"$scratch/columns.txt"
check "four columns of 234 pixels, 16 apart" \
    [ "$(tr '\n' ' ' <"$scratch/columns.txt")" = "8 241 258 491 508 741 758 991 " ]
spans "$scratch/shot.png" y >"$scratch/rows.txt"
rows_ok() {
    local first last n=0
    while read -r first last; do
        [ $((last - first + 1)) -eq 234 ] || return 1
        n=$((n + 1))
    done <"$scratch/rows.txt"
    [ "$n" -eq 3 ]
}
check "three rows of pictures 234 pixels tall" rows_ok
read -r third_top third_bottom < <(sed -n 3p "$scratch/rows.txt")
spans "$scratch/shot.png" x "1000x$((third_bottom - third_top + 1))+0+$third_top" >"$scratch/last-row.txt"
check "the last row holds two pictures, in the first two columns" \
    [ "$(tr '\n' ' ' <"$scratch/last-row.txt")" = "8 241 258 491 " ]
finish
