#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The calculator built for another machine prints exactly what this machine's
# build prints: standard output, standard error and exit code, byte for byte,
# for a table of designs (shown, below the guard, fitted rods, faults, both
# separators, the table in inches and JSON).
#   same_output_test.sh REFERENCE_CALC OTHER_CALC [EMULATOR ARGS...]
set -uo pipefail
reference=$1 other=$2
shift 2
emulator=("$@")

designs=(
  "" "435 8 19.05 9.52" "144 1 25 6" "1296 20 12 6" "50 0.5 40 20" "28 0.05 100 12"
  "20 8 19.05 9.52" "20.000001 8 19.05 9.52" "0.5" "435 8 10 12" "435 8 2 5" "435 8 1 5"
  "435 400 19.05 9.52" "435 100 19.05 9.52" "435 1E4930 19.05 9.52" "1E5000" "435 8 19.05 0.001"
  "10368 30 8 3" "2400.123456789 12.5 15.5 7.25" "1E3 1E1 2E1 1E1" "99999 9999 300 299.5"
)
# A fixed pseudo-random spread over every input's range (the same on every run).
seed=12345
next() { seed=$(((seed * 1103515245 + 12345) % 2147483648)); }
for _ in $(seq 30); do
  next; f=$((21 + seed % 20000)).$((seed % 1000))
  next; b=$((seed % 200)).$((seed % 97 + 1))
  next; h=$((1 + seed % 80)).$((seed % 100))
  next; d=$((1 + seed % 60)).$((seed % 10))
  designs+=("$f $b $h $d")
done

passed=0 failed=0
run() {  # run LABEL ARGS...
  local label=$1; shift
  local a b
  a=$("$reference" "$@" 2>&1; echo "exit $?")
  b=$("${emulator[@]}" "$other" "$@" 2>&1; echo "exit $?")
  if [ "$a" == "$b" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "DIFFERS: farrowick-calc $label"
    diff <(echo "$a") <(echo "$b") | head -10
  fi
}
for design in "${designs[@]}"; do
  # shellcheck disable=SC2086  # the design is its words
  for options in "" "--decimal-separator ," "--json" "--units in"; do
    run "$options $design" $options $design
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
