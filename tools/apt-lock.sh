# shellcheck shell=bash
# Waiting for another package manager (an unattended upgrade, another build's install step)
# instead of failing at once. apt-get install waits for dpkg's lock by itself when given
# DPkg::Lock::Timeout, but apt-get update of apt 2.6 ignores that option for the lock of the package
# lists. apt's locks are POSIX record locks, listed in /proc/locks, so their holder can be named
# and awaited here. Sourced by install-deps.sh.

APT_LOCK_TIMEOUT=${APT_LOCK_TIMEOUT:-600}

# The process that holds a lock on the file, or nothing.
apt_lock_holder() {
    local inode
    inode=$(stat -c %i "$1" 2>/dev/null) || return 0
    # Lines of waiting processes have "->" in their second field.
    awk -v inode="$inode" \
        '$2 != "->" { n = split($6, id, ":"); if (id[n] == inode) { print $5; exit } }' /proc/locks
}

# Waits until no process holds the lock, saying once for whom it waits; fails after the time-out.
wait_for_apt_lock() {
    local lock=$1 holder deadline=$((SECONDS + APT_LOCK_TIMEOUT))
    holder=$(apt_lock_holder "$lock")
    [ -n "$holder" ] || return 0
    echo "Another package manager (process $holder $(cat "/proc/$holder/comm" 2>/dev/null)) holds" \
        "$lock: waiting up to $APT_LOCK_TIMEOUT s for it to finish."
    while [ -n "$(apt_lock_holder "$lock")" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "$lock is still held after $APT_LOCK_TIMEOUT s: giving up." >&2
            return 1
        fi
        sleep 1
    done
}
