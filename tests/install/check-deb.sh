#!/bin/sh
# Builds the Debian package from the build directory into <build>/package
# and checks it: the files it installs, its dependencies, its desktop entry,
# metainfo and icons, the launcher finding the program, and lintian.
#
#   check-deb.sh <build dir>
set -eu
build=$(cd "$1" && pwd)
out="$build/package"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
set -- "$out"/orvane_*.deb
if [ $# != 1 ] || [ ! -f "$1" ]; then fail "no single package in $out"; fi
deb=$1
echo "== $deb"

echo "== files"
id=org.orvane.Orvane
expected="./usr/bin/orvane
./usr/bin/orvane-cli
./usr/lib/orvane/bin/orvane
./usr/lib/orvane/bin/orvane-cli
./usr/lib/orvane/ffmpeg/ffmpeg.sh
./usr/share/applications/$id.desktop
./usr/share/doc/orvane/changelog.gz
./usr/share/doc/orvane/copyright
./usr/share/lintian/overrides/orvane
./usr/share/man/man1/orvane.1.gz
./usr/share/man/man1/orvane-cli.1.gz
./usr/share/metainfo/$id.metainfo.xml"
collection=./usr/share/orvane/ansible/ansible_collections/orvane/display
for f in galaxy.yml meta/runtime.yml playbooks/sample.yml plugins/inventory/fleet.py \
    plugins/doc_fragments/common.py plugins/module_utils/orvane_cli.py plugins/modules/orvane_deploy.py \
    plugins/modules/orvane_settings.py plugins/modules/orvane_status.py; do
    expected="$expected
$collection/$f"
done
for size in 16 22 24 32 48 64 128 256; do
    expected="$expected
./usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
done
listing=$(dpkg-deb -c "$deb")
actual=$(printf '%s\n' "$listing" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' "$expected" | sort)
[ "$actual" = "$expected" ] || fail "package files differ:
$(printf '%s\n' "$expected" >"$out/expected"; printf '%s\n' "$actual" | diff "$out/expected" - || true)"
for f in ./usr/bin/orvane ./usr/bin/orvane-cli ./usr/lib/orvane/bin/orvane \
    ./usr/lib/orvane/bin/orvane-cli ./usr/lib/orvane/ffmpeg/ffmpeg.sh; do
    printf '%s\n' "$listing" | grep -qE "^-rwxr-xr-x root/root .* $f\$" ||
        fail "$f is not root's 0755"
done

echo "== dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in ffmpeg fonts-urw-base35 fonts-open-sans libqt5core5a libqt5gui5 libqt5widgets5 libqt5network5 \
           libqt5sql5 libqt5sql5-sqlite; do
    printf '%s\n' "$depends" | tr ',' '\n' | grep -qE "^ *$dep( |\$)" || fail "no dependency on $dep: $depends"
done

root="$out/root"
dpkg-deb -x "$deb" "$root"

echo "== desktop entry, metainfo, icons"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
grep -qx "Exec=orvane" "$root/usr/share/applications/$id.desktop" || fail "Exec is not orvane"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "Icon is not $id"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
for size in 16 22 24 32 48 64 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    # PNG header: width and height, big-endian, at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done
zcat "$root/usr/share/man/man1/orvane.1.gz" | grep -q '^\.TH ORVANE 1' || fail "manual page"
zcat "$root/usr/share/man/man1/orvane-cli.1.gz" | grep -q '^\.TH ORVANE-CLI 1' ||
    fail "orvane-cli manual page"
grep -q "Copyright (c) 2026 The Orvane developers" "$root/usr/share/doc/orvane/copyright" ||
    fail "copyright"

echo "== the launcher finds the program beside it"
home=$(mktemp -d)
version=$(cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home" \
    "$root/usr/bin/orvane" --version)
rm -rf "$home"
[ "$version" = "orvane 1.1.0" ] || fail "--version printed '$version'"
help=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/orvane-cli" --help) ||
    fail "orvane-cli --help exited $?"
printf '%s\n' "$help" | grep -q "deploy PLAYLIST" || fail "orvane-cli --help printed '$help'"

echo "== lintian overrides: each with its reason"
# Every override line follows a comment that says why.
awk '/^#/ { reason = 1; next }
     /^[^#]/ { if (!reason) { print; bad = 1 } }
     /^$/ { reason = 0 }
     END { exit bad }' "$root/usr/share/lintian/overrides/orvane" ||
    fail "override without a reason (above)"

echo "== lintian, pedantic, with informational and experimental tags"
# Anything reported that is not overridden fails the package, and so does an
# override that no longer matches a tag.
status=0
report=$(lintian --pedantic -I -E --fail-on error,warning,info,pedantic,experimental \
    "$deb" 2>&1) || status=$?
report=$(printf '%s\n' "$report" | grep -v "running with root privileges" || true)
[ -z "$report" ] || fail "lintian reports:
$report"
[ "$status" = 0 ] || fail "lintian exited $status"
echo "PASS"
