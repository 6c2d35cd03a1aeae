#!/bin/sh
# Installs the built tree into a root-owned scratch prefix and tries it as an
# unprivileged user would: the launcher, the program without a display, a
# short offscreen start, and an upload through the installed transcode
# script. Afterwards nothing may have been written into the install tree,
# and in the user's home only the files the README names.
#
#   install-check.sh <build dir> <tst_installedupload>
#
# Runs inside tests/netns-run.sh, as root (exit 77 = skipped otherwise).
set -eu
build=$(cd "$1" && pwd)
helper=$2
uid=65534 # nobody
gid=65534 # nogroup

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if [ "$(id -u)" != 0 ] || ! setpriv --reuid=$uid --regid=$gid --clear-groups true 2>/dev/null; then
    echo "SKIP: needs root to install root-owned and to run as an unprivileged user"
    exit 77
fi

umask 022
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-install.XXXXXX")
chmod 755 "$scratch"
app=""
cleanup() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
# What was installed, as the README's uninstall reads it.
manifest="$scratch/install_manifest.txt"
cp "$build/install_manifest.txt" "$manifest"
# The upload helper runs from the program's own directory.
cp "$helper" "$prefix/lib/orvane/bin/"
chmod 755 "$prefix/lib/orvane/bin/$(basename "$helper")"

home="$scratch/home"
runtime="$scratch/runtime"
mkdir -m 700 "$home" "$runtime"
chown $uid:$gid "$home" "$runtime"
touch "$scratch/stamp"

# As the user, from their home directory, with a clean environment.
user() {
    (cd "$home" && exec env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" \
        TMPDIR="$runtime" setpriv --reuid=$uid --regid=$gid --clear-groups -- "$@")
}
launcher="$prefix/bin/orvane"

echo "== layout"
for f in bin/orvane bin/orvane-cli lib/orvane/bin/orvane lib/orvane/bin/orvane-cli \
    lib/orvane/ffmpeg/ffmpeg.sh; do
    [ -x "$prefix/$f" ] || fail "$f is not installed executable"
done
[ -z "$(find "$prefix" ! -user root)" ] || fail "install tree not all root-owned"

echo "== --version"
out=$(user "$launcher" --version) || fail "--version exited $?"
[ "$out" = "orvane 1.1.0" ] || fail "--version printed '$out'"

echo "== started by name from PATH, and by a relative path"
out=$(user env PATH="$prefix/bin:/usr/bin:/bin" orvane --version) || fail "by name: status $?"
[ "$out" = "orvane 1.1.0" ] || fail "by name: '$out'"
out=$(user sh -c "cd '$prefix' && exec bin/orvane --version") ||
    fail "by a relative path: status $?"
[ "$out" = "orvane 1.1.0" ] || fail "by a relative path: '$out'"

echo "== orvane-cli: help without a display, from PATH"
out=$(user env PATH="$prefix/bin:/usr/bin:/bin" orvane-cli --help) || fail "orvane-cli --help: status $?"
printf '%s\n' "$out" | grep -q "deploy PLAYLIST" || fail "orvane-cli --help printed '$out'"
out=$(user "$prefix/bin/orvane-cli" --version) || fail "orvane-cli --version: status $?"
[ "$out" = "orvane-cli 1.1.0" ] || fail "orvane-cli --version printed '$out'"
status=0
user "$prefix/bin/orvane-cli" frobnicate 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "orvane-cli usage error exited $status"

echo "== the working directory follows XDG_DATA_HOME when it is absolute"
# Started without a display, so it ends right after the directory is made.
user env XDG_DATA_HOME="$home/xdg" "$launcher" 2>/dev/null && fail "started without a display"
[ "$(stat -c %a "$home/xdg/orvane")" = 700 ] || fail "no private $home/xdg/orvane"
user env XDG_DATA_HOME=relative "$launcher" 2>/dev/null && fail "started without a display"
[ ! -e "$home/relative" ] || fail "a relative XDG_DATA_HOME was taken"
rm -rf "$home/xdg" "$home/.local"

echo "== help and version make nothing"
for option in --help -h --version -v; do
    user "$launcher" "$option" >/dev/null || fail "$option exited $?"
    made=$(cd "$home" && find . -mindepth 1)
    [ -z "$made" ] || fail "$option made: $made"
done

echo "== an unknown option is named, even without a display"
status=0
err=$(user "$launcher" --bogus 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] || fail "--bogus: exit status $status"
[ "$err" = "orvane: Unknown option 'bogus'." ] || fail "--bogus printed: $err"
rm -rf "$home/.local"

echo "== no display"
status=0
err=$(user "$launcher" 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] || fail "without a display the exit status is $status"
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "more than one line: $err"
case "$err" in
    "orvane: cannot open a window: no display"*) ;;
    *) fail "unexpected message: $err" ;;
esac

# Starts the program offscreen and waits until the line $1 is in its log,
# then ends it.
start_and_wait_for() {
    log="$scratch/log"
    : >"$log"
    # Every step execs the next, so that $! is the program itself.
    (cd "$home" && exec env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" \
        QT_QPA_PLATFORM=offscreen setpriv --reuid=$uid --regid=$gid --clear-groups -- \
        "$launcher") >"$log" 2>&1 &
    app=$!
    tries=0
    until grep -qF -- "$1" "$log"; do
        kill -0 "$app" 2>/dev/null || { cat "$log" >&2; fail "the program ended early"; }
        [ "$tries" -lt 300 ] || { cat "$log" >&2; fail "no '$1' within 30 s"; }
        tries=$((tries + 1))
        sleep 0.1
    done
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=""
}

echo "== offscreen start: creates its working directory"
start_and_wait_for "password open failed for reading"
data="$home/.local/share/orvane"
[ -d "$data" ] || fail "no $data"
[ "$(stat -c %a:%u "$data")" = "700:$uid" ] || fail "$data is $(stat -c %a:%u "$data")"

echo "== offscreen start: reads its files from there"
user sh -c "printf 'ORV_TEST_1,abcdefgh\n' > '$data/password.txt'"
start_and_wait_for "mPasswordMap: ORV_TEST_1"
! grep -q abcdefgh "$log" || fail "the log shows a password"

echo "== upload through the installed transcode script"
user env QT_QPA_PLATFORM=offscreen "$prefix/lib/orvane/bin/$(basename "$helper")" || fail "upload as an unprivileged user"

echo "== nothing written but the files the README names"
written=$(find "$prefix" -newer "$scratch/stamp")
[ -z "$written" ] || fail "written into the install tree: $written"
found=$(cd "$home" && find . -mindepth 1) || fail "cannot list $home"
# Data: the working directory with password.txt; cache: the converted files;
# configuration: the file dialog's history, which Qt keeps under its own name.
stray=$(printf '%s\n' "$found" |
    grep -vxE '\./\.local|\./\.local/share|\./\.local/share/orvane(/password\.txt)?' |
    grep -vxE '\./\.cache|\./\.cache/orvane|\./\.cache/orvane/transcode(/[^/]+\.mp4)?' |
    grep -vxE '\./\.config|\./\.config/QtProject\.conf' ||
    true)
[ -z "$stray" ] || fail "written into the home directory: $stray"
[ -d "$home/.cache/orvane/transcode" ] || fail "no transcode directory in the cache"
# Each run keeps its converted files in a folder of its own, gone with it.
[ -z "$(ls -A "$home/.cache/orvane/transcode")" ] || fail "converted files outlived their run"
[ -f "$home/.config/QtProject.conf" ] || fail "no file dialog history in .config/QtProject.conf"

echo "== the README's uninstall leaves only the shared directories"
rm -f "$prefix/lib/orvane/bin/$(basename "$helper")"
xargs rm -f <"$manifest"
rm -r "$prefix/lib/orvane" "$prefix/share/doc/orvane" "$prefix/share/orvane"
left=$(cd "$prefix" && find . -mindepth 1 ! -type d)
[ -z "$left" ] || fail "files left after the uninstall: $left"
empty=$(cd "$prefix" && find . -mindepth 1 -type d -empty)
own=$(printf '%s\n' "$empty" |
    grep -vxE '\./bin|\./lib|\./share/doc|\./share/(applications|metainfo|man/man1|lintian/overrides|icons/hicolor/[0-9]+x[0-9]+/apps)' ||
    true)
[ -z "$own" ] || fail "directories of Orvane's own left after the uninstall: $own"
echo "PASS"
