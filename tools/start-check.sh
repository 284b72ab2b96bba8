#!/usr/bin/env bash
# Starts the desktop program as a first-time user would, on a machine without an instrument, and
# checks that it found its template and its program folder by itself: it must create the data
# folder from the template (Client.xml) and write the start banner to its day log, which comes
# after the language file of the program folder has been read. The program has no quit option:
# once the banner is there it is ended with SIGTERM, and that end is accepted.
# Usage: tools/start-check.sh PROGRAM [SECONDS]
set -euo pipefail
program=$1
limit=${2:-60}
banner="Velmora3 Started"

work=$(mktemp -d)
data="$work/data"
log="$data/Log/Day.log"
output="$work/output.txt"
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "start check of $program: FAILED: $*" >&2
    if [ -s "$output" ]; then
        echo "--- what the program printed:" >&2
        cat "$output" >&2
    fi
    if [ -s "$log" ]; then
        echo "--- its day log $log:" >&2
        cat -v "$log" >&2
    fi
    exit 1
}

[ -x "$program" ] || fail "there is no such program"
mkdir -p "$work/home" "$work/elsewhere"

# From a folder that holds no template, with nothing that points at one.
cd "$work/elsewhere"
env -u VELMORA3_TEMPLATE HOME="$work/home" VELMORA3_DATA="$data" \
    VELMORA3_PORTS="$work/no-such-port" QT_QPA_PLATFORM=offscreen \
    timeout --kill-after=5 "$limit" "$program" >"$output" 2>&1 &
pid=$!

until grep -aqs "$banner" "$log"; do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        pid=
        if [ "$status" -eq 124 ]; then
            fail "no \"$banner\" in $log after $limit s (a box may be waiting for an answer)"
        fi
        fail "the program ended with status $status before \"$banner\" was in $log"
    fi
    sleep 0.2
done

[ -f "$data/Client.xml" ] ||
    fail "the data folder $data has no Client.xml: the program did not find its template"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
# SIGTERM ends the program by default (143); a program that handles it may end with 0.
case "$status" in
0 | 143) ;;
*) fail "the program ended with status $status on SIGTERM" ;;
esac
echo "start check of $program: passed (data folder made from the template, \"$banner\" logged)"
