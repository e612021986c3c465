#!/usr/bin/env bash
# Runs libFuzzer programs of the fuzz preset for a given time.
#   tests/fuzz/run.sh TARGET SECONDS    one of: molecule_file atomic_data attribute_data element_table argument
#   tests/fuzz/run.sh all SECONDS       all five at once
# MOLRAY_FUZZ_FORK=N runs N worker processes per target (libFuzzer's -fork).
# Builds the fuzz preset first. Starts from tests/fuzz/seeds/ (hand-made),
# tests/fuzz/corpus/ (a minimised corpus of earlier runs) and
# tests/fuzz/regressions/ (inputs that once failed), and examples/ for the
# molecule reader. The growing corpus and any failing input go to
# build/fuzz/work/; a failing input belongs in tests/fuzz/regressions/TARGET/
# once fixed, where the normal test suite replays it. To refresh the corpus:
#   build/fuzz/tests/fuzz/fuzz_TARGET -merge=1 tests/fuzz/corpus/TARGET build/fuzz/work/corpus/TARGET
set -euo pipefail
cd "$(dirname "$0")/../.."

targets=(molecule_file atomic_data attribute_data element_table argument)
if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 {${targets[*]// /|}|all} SECONDS" >&2
  exit 2
fi
if [ "$1" = all ]; then
  chosen=("${targets[@]}")
else
  [[ " ${targets[*]} " == *" $1 "* ]] || { echo "unknown target $1" >&2; exit 2; }
  chosen=("$1")
fi
seconds=$2

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

work=build/fuzz/work
# Every input is written to a scratch file; in memory that is twice as fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
run_one() {
  local t=$1
  local seeds=()
  for d in tests/fuzz/seeds/"$t" tests/fuzz/corpus/"$t" tests/fuzz/regressions/"$t"; do [ -d "$d" ] && seeds+=("$d"); done
  [ "$t" = molecule_file ] && seeds+=(examples)
  local extra=()
  [ -f tests/fuzz/"$t".dict ] && extra+=(-dict=tests/fuzz/"$t".dict)
  [ -n "${MOLRAY_FUZZ_FORK:-}" ] && extra+=(-fork="$MOLRAY_FUZZ_FORK")
  mkdir -p "$work/corpus/$t" "$work/artifacts/$t"
  # -timeout catches a hang; -rss_limit_mb a runaway allocation.
  build/fuzz/tests/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/$t/" "${extra[@]}" \
    "$work/corpus/$t" "${seeds[@]}" >"$work/$t.log" 2>&1
}

pids=()
for t in "${chosen[@]}"; do
  run_one "$t" </dev/null &
  pids+=($!)
done
failed=0
passed=0
for i in "${!chosen[@]}"; do
  t=${chosen[$i]}
  if wait "${pids[$i]}"; then
    # A single process reports its total at the end; -fork workers add up
    # into the last "#N:" line.
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' ||
           grep -o '^#[0-9]*:' "$work/$t.log" | tail -n 1 | tr -d '#:' || echo "?")
    echo "fuzz $t: ${seconds} s, $runs runs, no fault"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "fuzz $t: FAULT, see $work/$t.log and $work/artifacts/$t/"
    grep -E 'ERROR|fuzz check failed|runtime error|SUMMARY' "$work/$t.log" | head -5
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
