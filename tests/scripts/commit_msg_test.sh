#!/usr/bin/env bash
# The repository's commit-msg hook: a subject of 72 characters passes, one
# of 73 is refused with the count, comment lines before it do not count, and
# a body line may be longer. Usage: commit_msg_test.sh SOURCE_DIR.
source_dir=$1
hook="$source_dir/.githooks/commit-msg"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
expect() {  # expect STATUS MESSAGE-TEXT WHAT
    printf '%b' "$2" >"$scratch/message"
    "$hook" "$scratch/message" 2>"$scratch/err"
    local status=$?
    if [ "$status" -ne "$1" ]; then
        echo "FAIL: $3 (status $status, not $1)"
        failures=$((failures + 1))
    fi
}
seventy_two=$(printf 'a%.0s' $(seq 72))
expect 0 "$seventy_two\n" "a subject of 72 characters"
expect 1 "${seventy_two}b\n" "a subject of 73 characters"
grep -q "73 characters" "$scratch/err" || { echo "FAIL: the refusal names the count"; failures=$((failures + 1)); }
expect 0 "# Please enter the commit message ${seventy_two}\nShort subject\n\n${seventy_two}${seventy_two}\n" \
    "comments and a long body line"
# Characters, not bytes: 72 letters with accents pass.
expect 0 "$(printf 'é%.0s' $(seq 72))\n" "72 characters of two bytes each"
[ "$failures" -eq 0 ] && echo "commit-msg hook: all cases pass"
exit $((failures > 0))
