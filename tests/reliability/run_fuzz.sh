#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang, replays every committed corpus
# input once, then runs each target for a fixed time on top of its corpus,
# JOBS at a time, one process each. Exits non-zero on any finding.
#
#   tests/reliability/run_fuzz.sh [-t SECONDS] [-j JOBS] [-b BUILD] [-o OUT] [TARGET...]
#
# Defaults: 30 seconds, 2 jobs, build-fuzz, OUT = BUILD/fuzz-runs, every target
# listed in fuzz/targets.txt.
# Inputs found go to OUT/TARGET/ (the committed corpus is only read); a
# finding is left as OUT/TARGET-crash-* (or -timeout-, -oom-, -leak-) with
# the run's log in OUT/TARGET.log.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=30
jobs=2
build=$here/build-fuzz
out=
while getopts "t:j:b:o:" option; do
  case $option in
  t) seconds=$OPTARG ;;
  j) jobs=$OPTARG ;;
  b) build=$OPTARG ;;
  o) out=$OPTARG ;;
  *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(grep -E '^[a-z0-9_]+$' "$here/fuzz/targets.txt")
out=${out:-$build/fuzz-runs}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DFARROWICK_WITH_GUI=OFF -DFARROWICK_BENCHMARKS=OFF -DFARROWICK_FUZZ=ON -DFARROWICK_WERROR=ON >/dev/null
cmake --build "$build" --target fuzz_all -j "$(nproc)"
ctest --test-dir "$build" -R '^reliability\.' --output-on-failure

# The targets' scratch files go to memory where there is some.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
rm -rf "$out"
mkdir -p "$out"

run() {  # run TARGET: one time-boxed run; its exit status goes to OUT/TARGET.rc
  local target=$1 status=0
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$out/$target-")
  case $target in
  parse_number | private_profile | probe_file | designer_store) options+=(-max_len=4096) ;;
  version_info) options+=(-max_len=8192) ;;
  esac
  mkdir -p "$out/$target"
  "$build/fuzz/fuzz_$target" "${options[@]}" "$out/$target" "$here/fuzz/corpus/$target" \
    >"$out/$target.log" 2>&1 || status=$?
  echo "$status" >"$out/$target.rc"
}

start=$SECONDS
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run "$target" &
  running=$((running + 1))
done
wait

failed=0
printf '%-16s %12s %10s %8s  %s\n' target executions exec/s corpus result
for target in "${targets[@]}"; do
  log=$out/$target.log
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  corpus=$(find "$out/$target" -type f | wc -l)
  status=$(cat "$out/$target.rc")
  result=ok
  if [ "$status" -ne 0 ] || compgen -G "$out/$target-*" >/dev/null; then
    result="FINDING (exit $status), see $log"
    failed=1
  fi
  printf '%-16s %12s %10s %8s  %s\n' "$target" "${executions:-?}" "${rate:-?}" "$corpus" "$result"
done
echo "fuzzing took $((SECONDS - start)) s"
if [ "$failed" -ne 0 ]; then
  for target in "${targets[@]}"; do
    grep -h -m1 -E 'FUZZ PROPERTY FAILED|ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error' \
      "$out/$target.log" || true
  done
  exit 1
fi
