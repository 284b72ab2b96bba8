#!/usr/bin/env bash
# Runs every fuzz target for a set time: run.sh BUILD_FOLDER SECONDS_PER_TARGET [PARALLEL_RUNS].
# New inputs go to BUILD_FOLDER/fuzz-corpus/<target> (the seeds in fuzz/seeds stay as they are);
# a crash, leak or failed check is saved under BUILD_FOLDER/fuzz-crashes/<target>/. Exits 1 when
# any target found one.
set -uo pipefail
build=${1:?build folder}
seconds=${2:?seconds per target}
parallel=${3:-1}
here="$(cd "$(dirname "$0")" && pwd)"
targets=(xml_read xml_round_trip package_description pro_line pro_interpreter image_lines frame_header
  identity_answers plain_file_name can_round_trip ftp_listing receive_frame server_replies zip_unpack
  instrument_answers csv_fields smtp_replies datalogger_read simulator_lines)

# One target's run; its log and a "failed" mark stay under fuzz-crashes/.
run_target() {
  local target=$1
  local seeds="$here/seeds/$target"
  [ -d "$seeds" ] || seeds="$here/seeds/xml"
  local corpus="$build/fuzz-corpus/$target"
  local crashes="$build/fuzz-crashes/$target"
  mkdir -p "$corpus" "$crashes"
  rm -f "$crashes.failed"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "$seeds" \
    >"$crashes.log" 2>&1 || touch "$crashes.failed"
}

mkdir -p "$build/fuzz-crashes"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    wait -n
  done
  echo "== $target: ${seconds}s"
  run_target "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  log="$build/fuzz-crashes/$target.log"
  if [ -e "$build/fuzz-crashes/$target.failed" ]; then
    failed+=("$target")
    echo "== $target found something:"
    tail -40 "$log"
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/   $target /"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz findings in: ${failed[*]} (inputs under $build/fuzz-crashes/)"
  exit 1
fi
