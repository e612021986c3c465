# shellcheck shell=sh disable=SC2034,SC2154
# What the benchmark scripts share, sourced once the script has set `here`
# (this folder). The timing helpers write their scratch files into `out`,
# which bench_folders sets.

# bench_folders NAME: sets root (the source tree), out (the scratch folder
# build/bench-out/NAME, or build/bench-out itself for an empty NAME), mols
# (build/bench-molecules, the molecules written for every benchmark) and all
# (the cores this process may use), and makes the two folders.
bench_folders() {
    root=$(dirname "$here")
    out="$root/build/bench-out${1:+/$1}"
    mols="$root/build/bench-molecules"
    all=$(nproc)
    mkdir -p "$out" "$mols"
}

# take_options USAGE TABLE ARGUMENT...: reads the script's arguments by TABLE,
# words of two kinds: --NAME=VARIABLE, an option whose value, the next
# argument, the variable takes, and --NAME:VARIABLE=VALUE, a switch that sets
# the variable to VALUE. Any other argument, or an option without its value,
# prints "usage: USAGE" and ends the script with status 2.
take_options() {
    usage=$1 table=$2
    shift 2
    while [ $# -gt 0 ]; do
        taken=0
        for word in $table; do
            case $word in
                "$1="*) [ $# -ge 2 ] && eval "${word#*=}=\$2" && taken=2 ;;
                "$1:"*) eval "${word#*:}" && taken=1 ;;
            esac
            [ "$taken" = 0 ] || break
        done
        if [ "$taken" = 0 ]; then
            echo "usage: $usage" >&2
            exit 2
        fi
        shift "$taken"
    done
}

# packed_molecule N FILE: make_molecule.py's packed molecule of N atoms,
# written into FILE when it is missing or older than make_molecule.py.
packed_molecule() {
    if [ ! -s "$2" ] || [ "$here/make_molecule.py" -nt "$2" ]; then
        python3 "$here/make_molecule.py" "$1" "$2.part" && mv "$2.part" "$2"
    fi
}

# timed CMD: one run of the shell command CMD, after a `sync` so that no other
# program's write-back lands in this run's time, ended after BENCH_TIMEOUT
# seconds (default 600). Sets secs (wall time to the millisecond) and kb (peak
# memory, GNU time's %M, which covers the command's children); returns CMD's
# status, 124 when it ran out of time.
timed() {
    sync
    start=$(date +%s%N)
    run_status=0
    /usr/bin/time -o "$out/time.txt" -f "%M" timeout "${BENCH_TIMEOUT:-600}" sh -c "$1" \
        >"$out/run.log" 2>&1 </dev/null || run_status=$?
    end=$(date +%s%N)
    secs=$(awk "BEGIN { printf \"%.3f\", ($end - $start) / 1e9 }")
    kb=$(tail -n 1 "$out/time.txt")
    return "$run_status"
}

# failure STATUS: what the failed run was, with its last line of output.
failure() {
    if [ "$1" = 124 ]; then
        echo "over ${BENCH_TIMEOUT:-600} s"
    else
        echo "failed (status $1: $(grep -v '^ *$' "$out/run.log" | tail -n 1 | sed 's/^ *//; s/|/\\|/g' | cut -c1-60))"
    fi
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
ratio() { awk "BEGIN { if (\"$1\" != \"-\" && \"$2\" != \"-\" && $2 > 0) printf \"%.2f\", $1 / $2; else print \"-\" }"; }

# pairs RUNS A B: RUNS rounds of the shell command A and then B, taken in
# turn so that a load that comes and goes on the machine falls on both alike.
# Either may be empty (only the other is timed). Sets a_secs and b_secs (the
# medians), a_kb and b_kb (the peaks), pair_ratio (the median of A / B over
# the pairs) and inverse_ratio (that of B / A); a command that fails once gets "failed (status N: its last
# line)" or "over N s" and is not run again (its output is kept in failed-a.log or failed-b.log).
pairs() {
    runs=$1 cmd_a=$2 cmd_b=$3
    : >"$out/a.txt"
    : >"$out/b.txt"
    : >"$out/ab.txt"
    : >"$out/ba.txt"
    a_kb=0 b_kb=0 a_failed=0 b_failed=0
    round=0
    while [ "$round" -lt "$runs" ]; do
        sa=""
        if [ -n "$cmd_a" ] && [ "$a_failed" = 0 ]; then
            if timed "$cmd_a"; then
                sa=$secs
                echo "$sa" >>"$out/a.txt"
                [ "$kb" -gt "$a_kb" ] && a_kb=$kb
            else
                a_failed=$(failure "$run_status")
                cp "$out/run.log" "$out/failed-a.log"
            fi
        fi
        if [ -n "$cmd_b" ] && [ "$b_failed" = 0 ]; then
            if timed "$cmd_b"; then
                echo "$secs" >>"$out/b.txt"
                [ "$kb" -gt "$b_kb" ] && b_kb=$kb
                if [ -n "$sa" ]; then
                    ratio "$sa" "$secs" >>"$out/ab.txt" && echo >>"$out/ab.txt"
                    ratio "$secs" "$sa" >>"$out/ba.txt" && echo >>"$out/ba.txt"
                fi
            else
                b_failed=$(failure "$run_status")
                cp "$out/run.log" "$out/failed-b.log"
            fi
        fi
        round=$((round + 1))
    done
    a_secs=$(median "$out/a.txt")
    b_secs=$(median "$out/b.txt")
    pair_ratio=$(median "$out/ab.txt")
    inverse_ratio=$(median "$out/ba.txt")
    [ "$a_failed" != 0 ] && a_secs=$a_failed a_kb=-
    [ "$b_failed" != 0 ] && b_secs=$b_failed b_kb=-
    [ -z "$cmd_a" ] && a_secs=- a_kb=-
    [ -z "$cmd_b" ] && b_secs=- b_kb=-
    return 0
}

# pair NAME FIRST SECOND: `pairs` of the shell commands FIRST and SECOND,
# $runs rounds, printed as the row "| NAME | FIRST s | SECOND s | SECOND /
# FIRST |": the medians and the median of the rounds' ratios.
pair() {
    pairs "$runs" "$2" "$3"
    echo "| $1 | $a_secs | $b_secs | $inverse_ratio |"
}

# has_option PROGRAM OPTION...: whether PROGRAM takes the options, tried on a
# 4 x 4 picture of one atom (an option it does not know ends the run with
# status 1).
has_option() {
    program=$1
    shift
    "$program" "$@" "/I$here/one_atom.mol" /W4 /H4 "/T$out/probe.tga" >/dev/null 2>&1 </dev/null
}

# build_molray: the release program of this tree, as run.sh builds it, unless
# MOLRAY names another; sets molray.
build_molray() {
    if [ -n "${MOLRAY:-}" ]; then
        molray=$MOLRAY
        return
    fi
    cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DMOLRAY_TESTS=OFF >/dev/null
    cmake --build "$root/build/bench" -j4 >/dev/null
    molray="$root/build/bench/molray"
}
