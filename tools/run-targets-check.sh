#!/usr/bin/env bash
# `make run` builds what it runs: the program, the instrument simulator and the demo update
# server, never a test program. Reads the targets from the Makefile's recipe, then what the build
# folder (given as the argument) would make for them.
set -uo pipefail
project="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:?build folder}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

targets=$(make -s -n -C "$project" run BUILD="$build" JOBS=1 | sed -n 's/.*--target //p')
[ -n "$targets" ] || fail "make run builds every target of the build"
# shellcheck disable=SC2086 # one word per target
made=$(make -n -C "$build" $targets 2>/dev/null | grep -o 'CMakeFiles/[^ /]*\.dir/build\.make' |
    sed 's#CMakeFiles/##; s#\.dir/build\.make##' | sort -u)
for needed in velmora3 velmora3-sim velmora3-update-server; do
    grep -qx "$needed" <<<"$made" || fail "make run does not build $needed"
done
tests=$(grep -E '^(test_|bench_)|probe|answerer' <<<"$made")
[ -z "$tests" ] || fail "make run builds test programs:" $tests
echo "make run builds $(wc -l <<<"$made") targets, none of them a test program."
