# Shared by the script tests: a scratch folder, a PATH without chosen tools,
# image sizes read from the files' headers, and a tally of failed checks.
# Sourced; MOLRAY names the program under test.

set -uo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/molray-script-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

check() {  # check DESCRIPTION COMMAND...: counts a failure when COMMAND fails
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures checks failed" >&2
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# without TOOL...: a PATH of links to everything on the PATH but the named
# programs, to show a script the machine it would find without them.
without() {
    local shim
    shim=$(mktemp -d "$scratch/path-XXXXXX")
    local dirs=() d
    IFS=: read -r -a dirs <<<"$PATH"
    # Later folders first, so that the first on the PATH wins, as in a lookup.
    for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
        d=${dirs[i]}
        [ -d "$d" ] || continue
        ln -sf "$d"/* "$shim"/ 2>/dev/null || true
    done
    for tool in "$@"; do rm -f "$shim/$tool"; done
    echo "$shim"
}

has() { command -v "$1" >/dev/null 2>&1; }
has_imagemagick() { has convert && convert -version 2>/dev/null | grep -q '^Version: ImageMagick'; }

# Width and height from the header of a PNG (big-endian, bytes 16-23) or a
# GIF (little-endian, bytes 6-9).
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'; }
gif_size() { od -An -tu1 -j6 -N4 "$1" | awk '{ print $1 + $2*256, $3 + $4*256 }'; }
is_png() { [ "$(od -An -tx1 -N8 "$1" | tr -d ' ')" = 89504e470d0a1a0a ]; }
is_gif() { [ "$(head -c 6 "$1")" = GIF89a ] || [ "$(head -c 6 "$1")" = GIF87a ]; }
file_size() { stat -c %s "$1"; }

# upright PNG: the picture of one atom above the origin has light in its top
# half and none in its bottom half, as drawn; read with ImageMagick.
upright() {
    local top bottom
    top=$(convert "$1" -gravity north -crop 100%x50%+0+0 +repage -format '%[fx:maxima]' info:)
    bottom=$(convert "$1" -gravity south -crop 100%x50%+0+0 +repage -format '%[fx:maxima]' info:)
    [ "$bottom" = 0 ] && [ "$top" != 0 ]
}

# The tests change folders: a program named by a relative path is made absolute.
absolute() { case $1 in /* | '') echo "$1" ;; */*) echo "$PWD/$1" ;; *) echo "$1" ;; esac; }

# molray and molconv as the environment must name them, in MOLRAY and
# MOLCONV, made absolute and exported, so that the scripts under test find
# them from any folder.
export_programs() {
    : "${MOLRAY:?}" "${MOLCONV:?}"
    MOLRAY=$(absolute "$MOLRAY") MOLCONV=$(absolute "$MOLCONV")
    export MOLRAY MOLCONV
}
