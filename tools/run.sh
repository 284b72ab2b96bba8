#!/usr/bin/env bash
# Starts the desktop program from the build folder. Without an instrument (no USB serial device
# and no VELMORA3_PORTS) a simulated instrument is started first and the program pointed at it,
# so that Detect finds something out of the box.
set -euo pipefail
build=${1:-build}
program="$build/src/app/velmora3"
simulator="$build/tests/support/velmora3-sim"

# Instruments plug in through USB; a motherboard UART (ttyS*) alone does not count as one.
has_serial_device() {
    compgen -G '/dev/ttyUSB*' >/dev/null || compgen -G '/dev/ttyACM*' >/dev/null
}

if [ -n "${VELMORA3_PORTS:-}" ] || has_serial_device || [ ! -x "$simulator" ]; then
    exec "$program" "${@:2}"
fi

coproc SIM { exec "$simulator" VARDEX-II 2>/dev/null; }
sim_pid=$SIM_PID
program_pid=
# The program and its simulator end together, also when this script is stopped by a signal.
trap 'kill $program_pid "$sim_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
read -r port <&"${SIM[0]}"
echo "No instrument connected: using a simulated VARDEX-II on $port (velmora3-sim)."
VELMORA3_PORTS="$port" "$program" "${@:2}" &
program_pid=$!
wait "$program_pid"
