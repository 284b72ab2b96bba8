#!/usr/bin/env bash
# Checks the wait for another package manager's lock (apt-lock.sh) against a lock file of its own,
# held the way apt holds its locks (a POSIX record lock), so the real package locks stay untouched.
set -uo pipefail
# shellcheck source=tools/apt-lock.sh
source "$(dirname "$0")/apt-lock.sh"
work=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
lock="$work/lock"
touch "$lock"
passed=0
failed=0

# Counts a case: passed when its condition (the command after the description) succeeds.
check() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        return
    fi
    failed=$((failed + 1))
    echo "FAILED: $what" >&2
    echo "--- output:" >&2
    cat "$work/out" >&2
}

# Holds the lock for the given seconds in the background, once it is really held.
hold_lock() {
    python3 -c 'import fcntl, sys, time
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[1] + ".held", "w").close()
time.sleep(float(sys.argv[2]))' "$lock" "$1" &
    holder=$!
    until [ -e "$lock.held" ]; do sleep 0.05; done
    rm -f "$lock.held"
}

APT_LOCK_TIMEOUT=30
start=$SECONDS
wait_for_apt_lock "$lock" >"$work/out" 2>&1
status=$?
free_lock_taken() { [ $status -eq 0 ] && [ ! -s "$work/out" ] && [ $((SECONDS - start)) -le 1 ]; }
check "a free lock is taken at once, in silence" free_lock_taken

hold_lock 3
start=$SECONDS
wait_for_apt_lock "$lock" >"$work/out" 2>&1
status=$?
held_lock_awaited() {
    [ $status -eq 0 ] && [ $((SECONDS - start)) -ge 2 ] &&
        grep -q "Another package manager (process $holder python3) holds $lock: waiting up to 30 s" \
            "$work/out"
}
check "a held lock is awaited until its holder lets go, naming the holder" held_lock_awaited
wait "$holder"

hold_lock 20
APT_LOCK_TIMEOUT=2
wait_for_apt_lock "$lock" >"$work/out" 2>&1
status=$?
wait_given_up() { [ $status -ne 0 ] && grep -q "still held after 2 s: giving up" "$work/out"; }
check "a lock held past the time-out ends the wait with a failure that says so" wait_given_up
kill "$holder"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
