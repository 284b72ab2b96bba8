#!/usr/bin/env bash
# Runs every fuzz target for a set time: run.sh BUILD_FOLDER SECONDS_PER_TARGET.
# New inputs go to BUILD_FOLDER/fuzz-corpus/<target> (the seeds in fuzz/seeds stay as they are);
# a crash, leak or failed check is saved under BUILD_FOLDER/fuzz-crashes/<target>/. Exits 1 when
# any target found one.
set -uo pipefail
build=${1:?build folder}
seconds=${2:?seconds per target}
here="$(cd "$(dirname "$0")" && pwd)"
targets=(xml_read xml_round_trip package_description pro_line pro_interpreter image_lines frame_header
  identity_answers plain_file_name datalogger_read)
failed=()
for target in "${targets[@]}"; do
  seeds="$here/seeds/$target"
  [ -d "$seeds" ] || seeds="$here/seeds/xml"
  corpus="$build/fuzz-corpus/$target"
  crashes="$build/fuzz-crashes/$target"
  mkdir -p "$corpus" "$crashes"
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "$seeds" \
    >"$build/fuzz-crashes/$target.log" 2>&1; then
    failed+=("$target")
    tail -40 "$build/fuzz-crashes/$target.log"
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz-crashes/$target.log" |
    sed "s/^/   /"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz findings in: ${failed[*]} (inputs under $build/fuzz-crashes/)"
  exit 1
fi
