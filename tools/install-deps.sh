#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
packages=(build-essential cmake ccache pkg-config qt6-base-dev libcurl4-openssl-dev libhpdf-dev
  libminizip-dev zlib1g-dev libssl-dev libgtest-dev libgmock-dev poppler-utils
  python3-pyftpdlib python3-aiosmtpd clang-format xvfb clang fonts-dejavu-core xdg-utils
  fonts-freefont-ttf libxcb1-dev libsm-dev libice-dev libfontconfig-dev fonts-liberation2
  fonts-urw-base35 fonts-crosextra-carlito)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
# shellcheck source=tools/apt-lock.sh
source "$(dirname "$0")/apt-lock.sh"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
wait_lock=(-o "DPkg::Lock::Timeout=$APT_LOCK_TIMEOUT")
wait_for_apt_lock /var/lib/apt/lists/lock
$sudo apt-get "${wait_lock[@]}" update
wait_for_apt_lock /var/lib/dpkg/lock-frontend
$sudo env DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y "${missing[@]}"
