#!/usr/bin/env bash
# Starts the desktop program from the build folder. Without an instrument (no USB serial device
# and no VELMORA3_PORTS) a simulated instrument is started first and the program pointed at it,
# so that Detect finds something out of the box, with a demo update server beside it (unless
# VELMORA3_SERVER names one), so that Automatic update has firmware to offer.
# VELMORA3_SIM_PROFILE names the simulated instrument (VARDEX-II by default; VARDEX-II-BOOT
# tries the BOOT-mode recovery). VELMORA3_OFFER_PROGRAM=1 makes that demo server offer a newer
# program at start-up. A demo FTP
# resource server (tests/support/ftp_server.py, with the accounts of the program's Server.xml) is
# started too unless VELMORA3_FTP_ADDRESS names one.
set -euo pipefail
build=${1:-build}
program="$build/src/app/velmora3"
simulator="$build/tests/support/velmora3-sim"
update_server="$build/tests/support/velmora3-update-server"
project="$(cd "$(dirname "$0")/.." && pwd)"

# Instruments plug in through USB; a motherboard UART (ttyS*) alone does not count as one.
has_serial_device() {
    compgen -G '/dev/ttyUSB*' >/dev/null || compgen -G '/dev/ttyACM*' >/dev/null
}

if [ -n "${VELMORA3_PORTS:-}" ] || has_serial_device || [ ! -x "$simulator" ]; then
    exec "$program" "${@:2}"
fi

sim_profile=${VELMORA3_SIM_PROFILE:-VARDEX-II}
coproc SIM { exec "$simulator" "$sim_profile" 2>/dev/null; }
sim_pid=$SIM_PID
program_pid=
server_pid=
ftp_pid=
ftp_root=
# The program, its simulator and the demo server end together, also when this script is stopped
# by a signal.
trap 'kill $program_pid "$sim_pid" $server_pid $ftp_pid 2>/dev/null || true; [ -z "$ftp_root" ] || rm -rf "$ftp_root"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
if ! read -r port <&"${SIM[0]}"; then
    echo "The simulator did not start with the profile $sim_profile (see velmora3-sim)." >&2
    exit 1
fi

# The first line a demo server prints (its address or port), waiting up to five seconds for it.
first_line_of() {
    for _ in $(seq 50); do
        [ -s "$1" ] && break
        sleep 0.1
    done
    head -n 1 "$1"
    rm -f "$1"
}

server_note=
if [ -z "${VELMORA3_SERVER:-}" ] && [ -x "$update_server" ]; then
    server_out=$(mktemp)
    "$update_server" ${VELMORA3_OFFER_PROGRAM:+--offer-program} >"$server_out" 2>/dev/null &
    server_pid=$!
    server_url=$(first_line_of "$server_out")
    if [ -n "${server_url:-}" ]; then
        export VELMORA3_SERVER="$server_url"
        server_note=" and a demo update server on $server_url (velmora3-update-server)"
    fi
fi
# A few files in the resource server's model folders, so the resource window has something to show.
seed_ftp_root() {
    mkdir -p "$1/VARDEX-II/Datalogger" "$1/VARDEX-II/Skins" "$1/VARDEX" "$1/VARDEX-HD"
    printf 'Demo datalogger file of the demo resource server\n' >"$1/VARDEX-II/Datalogger/DEMO.dl"
    printf 'Demo skin of the demo resource server\n' >"$1/VARDEX-II/Skins/DEMO.ski"
}

if [ -z "${VELMORA3_FTP_ADDRESS:-}" ] && /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null; then
    ftp_root=$(mktemp -d)
    seed_ftp_root "$ftp_root"
    ftp_out=$(mktemp)
    /usr/bin/python3 "$project/tests/support/ftp_server.py" "$ftp_root" 0 0 \
        --accounts-from "$build/src/app/Server.xml" >"$ftp_out" 2>/dev/null &
    ftp_pid=$!
    ftp_port=$(first_line_of "$ftp_out")
    if [ -n "${ftp_port:-}" ]; then
        export VELMORA3_FTP_ADDRESS="127.0.0.1:$ftp_port"
        server_note="$server_note, a demo FTP resource server on $VELMORA3_FTP_ADDRESS"
    fi
fi
echo "No instrument connected: using a simulated $sim_profile on $port (velmora3-sim)$server_note."
VELMORA3_PORTS="$port" "$program" "${@:2}" &
program_pid=$!
wait "$program_pid"
