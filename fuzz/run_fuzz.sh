#!/bin/sh
# Runs each fuzz target for a bounded time and says what each did.
#   run_fuzz.sh BUILD_DIR SECONDS TARGET...
# A target starts from its seeds in corpus/<target>/ and the inputs earlier
# runs kept in BUILD_DIR/corpus/<target>/, where it keeps new ones; what it
# finds goes to BUILD_DIR/findings/<target>/ and its log to
# BUILD_DIR/<target>.log. Exits 1 when any target found something.
set -u
build=$1
seconds=$2
shift 2
seeds=$(dirname "$0")/corpus
# Long enough to pass every parser's caps (the answer strings' 4 KiB, the
# KEYS message's 1,024 bytes, a telnet subnegotiation's 4 KiB).
max_len=8192

found=0
summary=""
for target in "$@"; do
  work=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/$target.log
  mkdir -p "$work" "$findings"
  echo "fuzzing $target for $seconds s"
  "$build/fuzz_$target" -max_total_time="$seconds" -max_len=$max_len -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "$seeds/$target" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -n 1)
  if [ "$status" -eq 0 ]; then
    line="$target: ${runs:-?} executions, ${coverage:-no coverage line}, no findings"
  else
    found=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    line="$target: FINDING after ${coverage:-no coverage line} (exit $status): ${artifact:-see $log}"
    grep -m 3 -E 'ERROR: |broken rule|runtime error' "$log" | sed 's/^/    /'
  fi
  summary="$summary$line
"
done
printf '\nFuzzing, %s s a target:\n%s' "$seconds" "$summary"
exit $found
