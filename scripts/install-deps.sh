#!/bin/sh
# Installs what building, running and testing Orvane need on Debian 12.
# Runs apt only when something is missing; uses sudo when not root.
set -eu

# Packaging and its checks: dpkg-dev (dpkg-shlibdeps for the dependencies),
# lintian, desktop-file-utils, appstream; fonts-urw-base35 provides the
# buttons' "Nimbus Sans L", fonts-open-sans the stand-in for "Ubuntu". The
# sanitizer and fuzz builds use clang and its runtimes (libclang-rt-14-dev)
# and llvm-symbolizer (llvm); CI checks the format (clang-format) and the
# scripts (shellcheck); ccache makes rebuilds cheap, ninja (ninja-build)
# and lld make builds faster. The fleet database needs Qt's SQLite driver,
# the Displays page's notifications a session bus for their tests (dbus),
# and the Ansible collection's test ansible-core; the simulated device
# hashes what it receives with libssl-dev's SHA-256.
PACKAGES="build-essential cmake ninja-build lld pkg-config qtbase5-dev qtbase5-dev-tools qtbase5-private-dev ffmpeg iproute2 util-linux xvfb xauth fonts-dejavu-core dpkg-dev lintian desktop-file-utils appstream fonts-urw-base35 fonts-open-sans clang libclang-rt-14-dev llvm clang-format shellcheck ccache libqt5sql5-sqlite dbus ansible-core libssl-dev"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = "0" ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
