#!/usr/bin/env bash
# Installs a build into a temporary prefix and starts the installed program through its link in
# bin/: the link must stay inside the prefix and lead to the program, and the program must find
# its template and program folder in the install tree.
# With TARGETS, whatever the install takes from the build folder (its programs and generated
# folders) is removed and built again from those targets alone, so the check fails when they miss
# something the install needs.
# Usage: tools/install-check.sh BUILD_FOLDER [TARGETS]
set -euo pipefail
build=${1:?usage: tools/install-check.sh BUILD_FOLDER [TARGETS]}
targets=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "install check: FAILED: $*" >&2
    exit 1
}

if [ -n "$targets" ]; then
    build_path=$(cd "$build" && pwd)
    mapfile -t built < <(grep -rhoE --include=cmake_install.cmake \
        'TYPE (EXECUTABLE|DIRECTORY) FILES "[^"]+"' "$build_path" |
        sed -E 's/.*FILES "(.*)"/\1/' | grep -F "$build_path/")
    rm -rf "${built[@]}"
    # shellcheck disable=SC2086 # one target a word
    cmake --build "$build" --target $targets
fi

if ! installed=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
    echo "$installed" >&2
    fail "cmake --install $build --prefix $prefix failed"
fi

link="$prefix/bin/velmora3"
[ -L "$link" ] || fail "no link $link"
target=$(readlink "$link")
case "$target" in
/*) fail "$link points at the absolute path $target: it breaks when the tree moves" ;;
esac
[ -x "$link" ] || fail "$link points at $target, which is no program"
for file in "$prefix/share/ZORVIK/Velmora3/Client.xml" "$prefix/lib/velmora3/Language/English.xml" \
    "$prefix/lib/velmora3/Recovery/VARDEX-II/Package.INI" \
    "$prefix/lib/velmora3/Recovery/VARDEX-HD/Package.INI"; do
    [ -f "$file" ] || fail "the install has no $file"
done

# tovimar, started through its link, finds no driver-package installer (none is shipped): it says
# so and ends with 2 after Enter.
tovimar_output=$(printf '\n' | "$prefix/bin/tovimar") && tovimar_exit=0 || tovimar_exit=$?
if [ "$tovimar_exit" != 2 ] ||
    [[ "$tovimar_output" != *"ERROR: CreateProcess(): 0x2: "*"Hit enter to exit." ]]; then
    fail "$prefix/bin/tovimar ended with $tovimar_exit and printed: $tovimar_output"
fi

"$here/start-check.sh" "$link"
echo "install check: passed (installed under a temporary prefix, started through $link)"
