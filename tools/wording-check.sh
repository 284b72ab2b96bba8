#!/usr/bin/env bash
# Comments and names say what this program does and why, in its own words: none points at
# another program or at a document it would follow. Lists every line of the tree that does.
set -uo pipefail
project="$(cd "$(dirname "$0")/.." && pwd)"
self="tools/$(basename "$0")"
patterns=(
    -e '\b(original|windows) program\b'
    -e '\bthe original (class|code|one)\b'
    -e '\bas specified\b'
    -e '\bspecified (values?|flags?|numbers?)\b'
    -e '\bspecified[A-Z]'
)
found=$(cd "$project" && git ls-files -z -- '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' \
    'CMakeLists.txt' '*/CMakeLists.txt' 'Makefile' 'README.md' '.ci/*' |
    grep -zv -x -F "$self" | xargs -0 grep -n -i -E "${patterns[@]}")
if [ -n "$found" ]; then
    echo "Wording that points at another program or at a document:" >&2
    echo "$found" >&2
    exit 1
fi
echo "No comment or name points at another program or at a document."
