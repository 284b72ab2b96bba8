#!/usr/bin/env bash
# Starts the desktop program from the build folder.
set -euo pipefail
build=${1:-build}
exec "$build/src/app/velmora3" "${@:2}"
